// Why an operation of the registry words failed, in words for the user, and the line on
// standard error that says so.
#pragma once

#include <string>

namespace korvane {

// Writes the reason as one line on standard error.
void report_reason(const std::string& reason);

// The reasons of the registry operations' result codes; each looks at the registry again
// to tell a key or value that does not exist from one that the registry refused.
std::string write_value_reason(int result, const char* key_path, const char* value_name);
std::string delete_value_reason(int result, const char* key_path, const char* value_name);
std::string create_key_reason(const char* key_path);
std::string delete_key_reason(const char* key_path);
std::string read_value_reason(int result, const char* key_path, const char* value_name);
std::string read_latest_reason(int result, const char* key_path, const std::string& subkey,
                               const char* value_name);
std::string reg_file_reason(const char* file_name);

}  // namespace korvane
