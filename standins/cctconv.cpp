// Stand-in for cctconv: converts the Chinese characters of a TeX source for TeX.
// A pass-through copy (see copy_tool.h); it is not the real tool.
#include "copy_tool.h"

int main(int argc, char** argv) {
    return standin::copy_tool_main("cctconv", argc, argv);
}
