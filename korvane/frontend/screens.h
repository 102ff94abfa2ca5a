// The fixed texts of Korvane: banner, help screen, examples screen, syntax error.
#pragma once

namespace korvane {

// The three banner lines (name and version, where to send reports, usage).
void print_banner();

// The banner and the help screen.
void print_help();

// The banner and the examples screen.
void print_examples();

// "Syntax error occurs!", then the help screen.
void report_syntax_error();

}  // namespace korvane
