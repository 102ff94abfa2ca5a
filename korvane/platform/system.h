// System services of Korvane: the least the logic needs from the operating system.
// Implemented by system_posix.cpp and system_win32.cpp; no system header appears here.
#pragma once

#include <string>

namespace korvane {

// The folder that holds the embedded registry, drive_c/ and broadcasts.log on POSIX:
// $KORVANE_HOME, else $XDG_DATA_HOME/korvane, else ~/.local/share/korvane; created on
// first use (with drive_c/ beside the database). Empty on Windows, where the real
// registry and drives are used.
std::string korvane_home();

}  // namespace korvane
