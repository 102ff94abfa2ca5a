// How a child built with the Microsoft C runtime (msvcrt) splits its command line.
#include "ruvo/platform/command_line.h"

namespace ruvo {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Argument zero: up to the next quote when it starts with one, else up to a blank;
// backslashes are ordinary here.
std::size_t split_program_name(const std::string& line, std::string& name) {
    std::size_t i = 0;
    if (i < line.size() && line[i] == '"') {
        for (++i; i < line.size() && line[i] != '"'; ++i) name += line[i];
        if (i < line.size()) ++i;
    } else {
        for (; i < line.size() && !is_blank(line[i]); ++i) name += line[i];
    }
    return i;
}

// One later argument starting at i; returns the position after it.
std::size_t split_argument(const std::string& line, std::size_t i, std::string& arg) {
    bool in_quote = false;
    while (i < line.size()) {
        if (!in_quote && is_blank(line[i])) break;
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') {
            ++slashes;
            ++i;
        }
        bool copy = true;
        if (i < line.size() && line[i] == '"') {
            if (slashes % 2 == 0) {
                if (in_quote && i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;  // "" inside quotes: one literal quote, and the quote ends
                } else {
                    copy = false;
                }
                in_quote = !in_quote;
            }
            slashes /= 2;
        }
        arg.append(slashes, '\\');
        if (i >= line.size() || (!in_quote && is_blank(line[i]))) break;
        if (copy) arg += line[i];
        ++i;
    }
    return i;
}

}  // namespace

std::vector<std::string> split_windows_command_line(const std::string& line) {
    std::vector<std::string> args;
    std::string name;
    std::size_t i = split_program_name(line, name);
    args.push_back(name);
    for (;;) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string arg;
        i = split_argument(line, i, arg);
        args.push_back(arg);
    }
    return args;
}

}  // namespace ruvo
