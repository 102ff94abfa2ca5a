// Stand-in for uncct: turns CCT's coding of Chinese characters in an index or glossary back into GB
// bytes. A pass-through copy (see copy_tool.h); it is not the real tool.
#include "copy_tool.h"

int main(int argc, char** argv) {
    return standin::copy_tool_main("uncct", argc, argv);
}
