// Stand-in for cctspace: puts the spacing between Chinese and Western text into a TeX source.
// A pass-through copy (see copy_tool.h); it is not the real tool.
#include "copy_tool.h"

int main(int argc, char** argv) {
    return standin::copy_tool_main("cctspace", argc, argv);
}
