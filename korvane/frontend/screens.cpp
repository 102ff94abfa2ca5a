/*
 * Prints the program's fixed screens on standard output from two tables of lines, one for the
 * options and one for the examples. Both screens begin with the banner, and a syntax error prints
 * its own line and then the whole help screen. The tables follow different rules: help lines pass
 * through print_format_line, which halves a doubled percent sign, while example lines are written
 * exactly as they stand.
 */
#include "korvane/frontend/screens.h"

#include <cstdio>

namespace korvane {

namespace {

// Used by the banner alone. The tables and the rest of the banner spell the name out, so a change
// here does not reach them.
constexpr const char* program_name = "Korvane";

// Each line is a printf format: "%%" prints a single '%'.
constexpr const char* help_lines[] = {
    "Common Options/Switches:\n",
    "\t-help\t\tDisplay this help screen\n",
    "\t-examples\tDisplay some examples\n",
    "\t-sys\t\tProcess system environment variables (default)\n",
    "\t-user\t\tProcess the current user's environment variables\n",
    "\t-start\t\tAdd the path at the beginning (default)\n",
    "\t-end\t\tAppend the path at the end\n",
    "\t-code-page\n",
    "\t-language\tSet the code page of your desired language [chs]\n",
    "\t-refresh\tForce to refresh the system environment\n",
    "\t-no-refresh\tDONNOT refresh the system environment even changed\n",
    "Options for Environment Variables (multiple relative paths are supported):\n",
    "\t+path path\tadd a path to the environment variable %%PATH%%\n",
    "\t-path path\tremove a path from the environment variable %%PATH%%\n",
    "\t+env  ENV path\tadd a path to the environment variable %%ENV%%\n",
    "\t-env  ENV path\tremove a path from the environment variable %%ENV%%\n",
    "\t=env  ENV value\tset the environment variable \"%%ENV%%=value\"\n",
    "\t-env  ENV\tremove the environment variable %%ENV%%\n",
    "\t-show ENV\tlist the paths in %%ENV%%: exists, missing or duplicate\n",
    "\t-revert ENV\tundo the last change Korvane made to %%ENV%%\n",
    "Options for Registry Table:\n",
    "\t+regp key [value] path\tadd a path to a REG_SZ registry value\n",
    "\t-regp key [value] path\tremove a path from a REG_SZ registry value\n",
    "\t=regv key [value] sz\n",
    "\t+regv key [value] sz\tset/add a registry value (REG_SZ only)\n",
    "\t-regv key [value]\tremove a registry value\n",
    "\t+regk key\t\tadd a registry key\n",
    "\t-regk key\t\tremove a registry key (all sub-keys and values)\n",
    "\t+regf regfile_path\tadd a registry file into the registry table\n",
    "\t-regf regfile_path\tremove a registry file from the registry table\n",
    "\t-regr key value\t\tread a value under the given key\n",
    "\t-regl key value\t\tread the latest value under a subkey\n",
    "Options for MiKTeX and Related Tools:\n",
    "\t-miktex\t\tdetect MiKTeX installation\n",
    "\t-WinEdt\t\tdetect WinEdt installation\n",
    "\t-gswin32c\tdetect the latest version of Ghostscript\n",
    "\t+gswin32c\tadd Ghostscript into PATH\n",
    "\t-javaw\t\tdetect the latest version of Java2RE\n",
    "\t+javaw [ENV]\tadd javaw.exe into the environment variable %%ENV%%\n",
};

// These lines go to fputs, so a percent sign is written once here, not doubled as in help_lines.
// Each line carries its own newline, since fputs adds none.
constexpr const char* example_lines[] = {
    "Some Examples:\n",
    "Korvane +path C:\\fennick\\bin\n",
    "Korvane -no-refresh -path .\\fennick\\..\\bin;..\\bin\n",
    "Korvane -user -start +env include C:\\fennick\\include\n",
    "Korvane -user -env include C:\\fennick\\include\n",
    "Korvane =env localtexmf C:\\MiKTeXDirect\n",
    "Korvane -env localtexmf\n",
    "Korvane +regp HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick path C:\\fennick\\bin\n",
    "Korvane -regp HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick C:\\fennick\\bin\n",
    "Korvane =regv HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick http://www.example.org/korvane/\n",
    "Korvane +regv HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick e-mail korvane@example.org\n",
    "Korvane -regv HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick e-mail\n",
    "Korvane -regv HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick\n",
    // The "\t" in the next two lines is a tab, as the screen has always shown it.
    "Korvane +regk HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick\test\n",
    "Korvane -regk HKEY_LOCAL_MACHINE\\SOFTWARE\\fennick\test\n",
    "Korvane +regf C:\\fennick\\Unicode.reg\n",
    "Korvane -regf C:\\fennick\\Non-Unicode.reg\n",
    "Korvane -regr \"HKEY_LOCAL_MACHINE\\SOFTWARE\\AFPL Ghostscript\\8.50\" GS_DLL\n",
    "Korvane -regl \"HKEY_LOCAL_MACHINE\\SOFTWARE\\AFPL Ghostscript\" GS_DLL\n",
    "Korvane -MiKTeX\n",
    "Korvane -WinEdt\n",
    "Korvane -gswin32c\n",
    "Korvane +gswin32c\n",
    "Korvane -javaw\n",
    "Korvane +javaw javacommand\n",
};

// Prints a help line as printf would print it: the lines hold no conversion but "%%".
void print_format_line(const char* line) {
    // The loop stops at the terminating NUL, so a line may have any length, and an empty one
    // prints nothing.
    for (const char* p = line; *p; ++p) {
        // Steps over the first of two percent signs and prints the second: "%%PATH%%" comes out as
        // %PATH%. Reading p[1] stays in bounds because *p is not the NUL, so at worst p[1] is. A
        // single percent sign prints as itself.
        if (p[0] == '%' && p[1] == '%') ++p;
        std::fputc(*p, stdout);
    }
}

}  // namespace

// Both screens call this first, so text added here appears above the help, the examples and the
// help that follows a syntax error.
void print_banner() {
    std::printf("%s v 1.0 (8 April 2005) by the Korvane developers\n", program_name);
    // This text is itself the printf format, without arguments, so a percent sign added to it
    // would have to be doubled.
    std::printf("Reports and comments are welcome at https://korvane.example.org/\n");
    std::printf("Usage:\t%s [options]\n", program_name);
}

void print_help() {
    print_banner();
    // The loop takes its length from the array, so a line can be added to the table without a
    // count to update. Lines print in table order, which matters where an option without a
    // description, such as -code-page, stands right above the one that has it.
    for (const char* line : help_lines) print_format_line(line);
}

void print_examples() {
    print_banner();
    // Not sent through print_format_line, so a doubled percent sign in an example would show as
    // two.
    for (const char* line : example_lines) std::fputs(line, stdout);
}

// Returns normally after printing; ending the program or choosing an exit status is left to the
// caller.
void report_syntax_error() {
    // Goes to the same stream as the help, so this line stays above the banner even when the
    // output is redirected to a file.
    std::fputs("Syntax error occurs!\n", stdout);
    print_help();
}

}  // namespace korvane
