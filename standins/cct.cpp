// Stand-in for cct: converts a CCT document (.ctx) into LaTeX.
// A pass-through copy (see copy_tool.h); it is not the real tool.
#include "copy_tool.h"

int main(int argc, char** argv) {
    return standin::copy_tool_main("cct", argc, argv);
}
