// How a child built with the Microsoft C runtime splits its command line: text rules only,
// no call of the system. The POSIX spawn hands its children their arguments by them, and the
// driver checks by them what a tool will receive.
#pragma once

#include <string>
#include <vector>

namespace ruvo {

// Splits a command line the way a child built with the Microsoft C runtime does
// (argument zero by its own rule, then backslashes and double quotes).
std::vector<std::string> split_windows_command_line(const std::string& line);

}  // namespace ruvo
