// Stand-in for patchdvi: repairs a DVI file written with CCT's fonts.
// A pass-through copy (see copy_tool.h); it is not the real tool.
#include "copy_tool.h"

int main(int argc, char** argv) {
    return standin::copy_tool_main("patchdvi", argc, argv);
}
