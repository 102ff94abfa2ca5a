/*
 * Gives Windows builds an empty home path and creates no folder.
 */
#include <string>

#include "korvane/platform/system.h"

namespace korvane {

std::string korvane_home() {
    return std::string();
}

}  // namespace korvane
