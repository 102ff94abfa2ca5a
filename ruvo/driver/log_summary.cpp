// Reading a TeX log for the end of the build: errors with their places, undefined labels.
#include "ruvo/driver/log_summary.h"

#include <cctype>
#include <set>

#include "ruvo/machinery/text.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The log's lines with TeX's wrapping undone: a line of exactly the wrapping width goes on
// in the next one.
std::vector<std::string> logical_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool continued = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(pos, end - pos);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        if (!continued) current.clear();
        current.append(piece);
        continued = piece.size() == tex_log_line_width;
        if (!continued) lines.push_back(current);
        pos = end + 1;
    }
    if (continued) lines.push_back(current);
    return lines;
}

// A name TeX opened, as opposed to a parenthesis of some message: a path, or a name
// with an extension.
bool looks_like_file(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\' || name.starts_with("./") || name.starts_with("../"))
        return true;
    if (name.size() > 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return true;
    std::size_t dot = name.find_last_of('.');
    std::size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
    if (slash != std::string::npos && dot < slash) return false;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// "file:line: message" of -file-line-error; the name must look like a file.
bool file_line_error(const std::string& line, tex_error& error) {
    for (std::size_t colon = line.find(':'); colon != std::string::npos;
         colon = line.find(':', colon + 1)) {
        std::size_t p = colon + 1;
        while (p < line.size() && is_digit(line[p])) ++p;
        if (p == colon + 1 || p >= line.size() || line[p] != ':') continue;
        std::string name = line.substr(0, colon);
        if (name.find(": ") != std::string::npos || !looks_like_file(name) || is_space(name[0]))
            return false;
        error.file = name;
        error.line = std::stol(line.substr(colon + 1, p - colon - 1).substr(0, 9));
        std::size_t text = line.find_first_not_of(' ', p + 1);
        error.message = text == std::string::npos ? "" : line.substr(text);
        return true;
    }
    return false;
}

// "l.13 ..." of an error's context: the line number, or 0.
long context_line(const std::string& line) {
    if (!line.starts_with("l.")) return 0;
    std::size_t p = 2;
    while (p < line.size() && is_digit(line[p])) ++p;
    if (p == 2 || (p < line.size() && line[p] != ' ')) return 0;
    return std::stol(line.substr(2, std::min<std::size_t>(p - 2, 9)));
}

class log_reader {
  public:
    void line(const std::string& text) {
        tex_error error;
        if (text.starts_with("!")) {
            std::size_t start = text.find_first_not_of(' ', 1);
            std::string message = start == std::string::npos ? "" : text.substr(start);
            // pdfTeX's closing note on a fatal error is no error of its own.
            if (message.starts_with("==>")) return;
            // The stop that follows an error still waiting for its place (LaTeX's
            // "Enter file name:" prompt) shows that error's place.
            if (message == "Emergency stop." && waiting_) return;
            error.file = current_file();
            error.message = message;
            open_error(error, true);
            return;
        }
        if (file_line_error(text, error)) {
            open_error(error, false);
            return;
        }
        if (in_block_) {
            // An error's context and help, or a box display: document text, whose
            // parentheses say nothing of files.
            if (long n = waiting_ ? context_line(text) : 0) {
                summary_.errors.back().line = n;
                waiting_ = false;
            }
            // A LaTeX or package error puts blank lines and its help before the place;
            // TeX's own errors give the place first.
            if (waiting_ && ++lines_waited_ >= max_lines_before_place) waiting_ = false;
            if ((text.empty() && !waiting_) || (box_lines_ > 0 && --box_lines_ == 0)) end_block();
            return;
        }
        // The box's text, or the text of a runaway argument, follows.
        if (text.starts_with("Overfull \\") || text.starts_with("Underfull \\") ||
            text.starts_with("Runaway ")) {
            in_block_ = true;
            box_lines_ = 3;
            return;
        }
        references_.take(text, "Reference ", current_file());
        citations_.take(text, "Citation ", current_file());
        scan_parentheses(text);
    }

    log_summary finish() {
        // TeX's stop after an error adds nothing to the errors before it.
        std::vector<tex_error> kept;
        for (tex_error& e : summary_.errors)
            if (e.message != "Emergency stop.") kept.push_back(e);
        if (!kept.empty()) summary_.errors.swap(kept);
        summary_.undefined_references = references_.keys.size();
        summary_.undefined_citations = citations_.keys.size();
        summary_.reference_uses = std::move(references_.uses);
        summary_.citation_uses = std::move(citations_.uses);
        return summary_;
    }

  private:
    void open_error(const tex_error& error, bool wait_for_line) {
        summary_.errors.push_back(error);
        in_block_ = true;
        waiting_ = wait_for_line;
        lines_waited_ = 0;
        box_lines_ = 0;
    }
    void end_block() {
        in_block_ = false;
        waiting_ = false;
        box_lines_ = 0;
    }

    // TeX writes "(name" when it opens a file and ")" when it closes it.
    void scan_parentheses(const std::string& text) {
        for (std::size_t p = 0; p < text.size(); ++p) {
            if (text[p] == ')') {
                if (!open_.empty()) open_.pop_back();
            } else if (text[p] == '(') {
                std::size_t start = p + 1;
                std::size_t end;
                if (start < text.size() && text[start] == '"') {
                    end = text.find('"', start + 1);
                    if (end == std::string::npos) end = text.size();
                    open_.push_back(text.substr(start + 1, end - start - 1));
                } else {
                    end = text.find_first_of(" \t()", start);
                    if (end == std::string::npos) end = text.size();
                    open_.push_back(text.substr(start, end - start));
                    --end;  // a parenthesis right after the name is read next
                }
                p = end;
            }
        }
    }

    std::string current_file() const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (looks_like_file(*it)) return *it;
        return std::string();
    }

    log_summary summary_;
    std::vector<std::string> open_;
    undefined_keys_seen references_, citations_;
    bool in_block_ = false;
    bool waiting_ = false;
    int lines_waited_ = 0;
    int box_lines_ = 0;
    // A package's help text is a few lines; past these the error has no place.
    static constexpr int max_lines_before_place = 16;
};

}  // namespace

log_summary summarize_log(std::string_view text) {
    log_reader reader;
    for (const std::string& line : logical_lines(text)) reader.line(line);
    return reader.finish();
}

log_summary summarize_log_file(build_world& world, const std::string& path) {
    std::string text;
    // What could be read counts; a missing log reads as empty and gives an empty summary.
    read_whole_file(world, path, text);
    return summarize_log(text);
}

void write_log_summary(std::FILE* out, const log_summary& summary, const std::string& main_file,
                       bool bibtex_on, const char* bibliography_program) {
    if (summary.empty()) return;
    std::fprintf(out, "\n");
    std::size_t shown = 0;
    for (const tex_error& e : summary.errors) {
        if (shown++ == reported_error_limit) break;
        const std::string& file = e.file.empty() ? main_file : e.file;
        if (e.line > 0)
            std::fprintf(out, "%s:%ld: %s\n", file.c_str(), e.line, e.message.c_str());
        else
            std::fprintf(out, "%s: %s\n", file.c_str(), e.message.c_str());
    }
    if (summary.errors.size() > reported_error_limit) {
        std::size_t more = summary.errors.size() - reported_error_limit;
        std::fprintf(out, "... and %zu more error%s.\n", more, more == 1 ? "" : "s");
    }
    write_undefined_uses(out, summary.reference_uses, "Reference", "references", main_file);
    write_undefined_uses(out, summary.citation_uses, "Citation", "citations", main_file);
    if (summary.undefined_references > 0 || summary.undefined_citations > 0) {
        std::fprintf(out, "Undefined references: %zu, undefined citations: %zu.\n",
                     summary.undefined_references, summary.undefined_citations);
    }
    if (summary.undefined_citations > 0 && !bibtex_on) {
        std::fprintf(out,
                     "Option -bibtex (or a line %%&-bibtex at the top of the document) runs "
                     "%s for the citations.\n",
                     bibliography_program);
    }
}

}  // namespace ruvo
