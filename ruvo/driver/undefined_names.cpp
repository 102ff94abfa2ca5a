// Naming the undefined references and citations of a log.
#include "ruvo/driver/undefined_names.h"

namespace ruvo {
namespace {

constexpr std::string_view input_line = " undefined on input line ";

// Reads at most nine digits, so the value stays within a 32-bit long; with no digit at pos it
// returns 0, which the report treats as no line known.
long line_after(const std::string& text, std::size_t pos) {
    long n = 0;
    std::size_t digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 9; ++pos, ++digits)
        n = n * 10 + (text[pos] - '0');
    return n;
}

}  // namespace

void undefined_keys_seen::take(const std::string& line, std::string_view what,
                               const std::string& file) {
    if (line.find("undefined") == std::string::npos) return;
    for (std::size_t pos = line.find(what); pos != std::string::npos;
         pos = line.find(what, pos + 1)) {
        std::size_t open = pos + what.size();
        if (open >= line.size() || (line[open] != '`' && line[open] != '\'')) continue;
        std::size_t close = line.find("' on page", open + 1);
        if (close == std::string::npos) continue;
        std::string key = line.substr(open + 1, close - open - 1);
        // The limit is tested before the insert, so a full set grows no further; a repeated key
        // stops here, which keeps its first use.
        if (keys.size() >= undefined_key_limit || !keys.insert(key).second) continue;
        undefined_use use{key, file, 0};
        std::size_t at = line.find(input_line, close);
        if (at != std::string::npos) use.line = line_after(line, at + input_line.size());
        uses.push_back(use);
    }
}

void write_undefined_uses(std::FILE* out, const std::vector<undefined_use>& uses, const char* what,
                          const char* plural, const std::string& main_file) {
    std::size_t shown = 0;
    for (const undefined_use& u : uses) {
        if (shown++ == named_undefined_limit) break;
        const std::string& file = u.file.empty() ? main_file : u.file;
        if (u.line > 0)
            std::fprintf(out, "%s:%ld: %s `%s' undefined.\n", file.c_str(), u.line, what,
                         u.key.c_str());
        else
            std::fprintf(out, "%s: %s `%s' undefined.\n", file.c_str(), what, u.key.c_str());
    }
    // With 12 uses the loop names ten and this line counts the other 2.
    if (uses.size() > named_undefined_limit) {
        std::size_t more = uses.size() - named_undefined_limit;
        std::fprintf(out, "... and %zu more undefined %s.\n", more, plural);
    }
}

}  // namespace ruvo
