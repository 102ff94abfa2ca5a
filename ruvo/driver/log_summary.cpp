// Reading a TeX log for the end of the build: errors with their places, undefined labels.
#include "ruvo/driver/log_summary.h"

#include <cctype>
#include <set>

#include "ruvo/machinery/text.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

// Bounds that keep the reading of a runaway log in memory of its own size: a logical line
// is kept up to this length (TeX wraps at 79, a message is far shorter), the files open at
// once up to this depth (undefined labels are bounded where they are kept).
constexpr std::size_t logical_line_limit = 1 << 16;
constexpr std::size_t open_file_limit = 1024;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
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
                current_->line = n;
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
        log_summary summary;
        errors& shown = errors_.count > 0 ? errors_ : stops_;
        summary.errors = std::move(shown.first);
        summary.more_errors = shown.count - summary.errors.size();
        summary.undefined_references = references_.keys.size();
        summary.undefined_citations = citations_.keys.size();
        summary.reference_uses = std::move(references_.uses);
        summary.citation_uses = std::move(citations_.uses);
        return summary;
    }

  private:
    // The first errors as they are and how many there were: what the report shows.
    struct errors {
        std::vector<tex_error> first;
        std::size_t count = 0;
    };

    void open_error(const tex_error& error, bool wait_for_line) {
        errors& kind = error.message == "Emergency stop." ? stops_ : errors_;
        ++kind.count;
        if (kind.first.size() < reported_error_limit) {
            kind.first.push_back(error);
            current_ = &kind.first.back();
        } else {
            current_ = &dropped_;
        }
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

    // TeX writes "(name" when it opens a file and ")" when it closes it. Past a depth no
    // document reaches, only the depth is counted.
    void scan_parentheses(const std::string& text) {
        for (std::size_t p = 0; p < text.size(); ++p) {
            if (text[p] == ')') {
                if (deeper_ > 0)
                    --deeper_;
                else if (!open_.empty())
                    open_.pop_back();
            } else if (text[p] == '(') {
                std::size_t start = p + 1;
                std::size_t end;
                std::string name;
                if (start < text.size() && text[start] == '"') {
                    end = text.find('"', start + 1);
                    if (end == std::string::npos) end = text.size();
                    name = text.substr(start + 1, end - start - 1);
                } else {
                    end = text.find_first_of(" \t()", start);
                    if (end == std::string::npos) end = text.size();
                    name = text.substr(start, end - start);
                    --end;  // a parenthesis right after the name is read next
                }
                if (open_.size() < open_file_limit)
                    open_.push_back(std::move(name));
                else
                    ++deeper_;
                p = end;
            }
        }
    }

    std::string current_file() const {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it)
            if (looks_like_file(*it)) return *it;
        return std::string();
    }

    errors errors_, stops_;
    tex_error dropped_;  // the context of an error past those kept
    tex_error* current_ = &dropped_;
    std::vector<std::string> open_;
    std::size_t deeper_ = 0;
    undefined_keys_seen references_, citations_;
    bool in_block_ = false;
    bool waiting_ = false;
    int lines_waited_ = 0;
    int box_lines_ = 0;
    // A package's help text is a few lines; past these the error has no place.
    static constexpr int max_lines_before_place = 16;
};

}  // namespace

namespace {

// The log's lines with TeX's wrapping undone, handed to the reader as bytes come: a line of
// exactly the wrapping width goes on in the next one. A logical line keeps its first
// logical_line_limit bytes.
class line_joiner {
  public:
    explicit line_joiner(log_reader& reader) : reader_(reader) {}

    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            std::size_t nl = bytes.find('\n');
            add(bytes.substr(0, nl));
            if (nl == std::string_view::npos) return;
            end_piece();
            bytes.remove_prefix(nl + 1);
        }
    }
    void finish() {
        if (piece_length_ > 0) end_piece();
        if (continued_) reader_.line(current_);
    }

  private:
    void add(std::string_view part) {
        if (part.empty()) return;
        if (!continued_ && piece_length_ == 0) current_.clear();
        piece_length_ += part.size();
        if (current_.size() < logical_line_limit)
            current_.append(part.substr(0, logical_line_limit - current_.size()));
        last_ = part.back();
    }
    void end_piece() {
        if (!continued_ && piece_length_ == 0) current_.clear();
        std::size_t length = piece_length_;
        if (length > 0 && last_ == '\r') {
            --length;
            if (!current_.empty() && current_.size() <= logical_line_limit &&
                current_.back() == '\r')
                current_.pop_back();
        }
        continued_ = length == tex_log_line_width;
        if (!continued_) reader_.line(current_);
        piece_length_ = 0;
    }

    log_reader& reader_;
    std::string current_;
    std::size_t piece_length_ = 0;
    char last_ = 0;
    bool continued_ = false;
};

}  // namespace

log_summary summarize_log(std::string_view text) {
    log_reader reader;
    line_joiner joiner(reader);
    joiner.feed(text);
    joiner.finish();
    return reader.finish();
}

log_summary summarize_log_file(build_world& world, const std::string& path) {
    log_reader reader;
    line_joiner joiner(reader);
    // What could be read counts; a missing log reads as empty and gives an empty summary.
    if (std::FILE* file = world.open_file(path, "rb")) {
        char block[1 << 16];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            joiner.feed(std::string_view(block, got));
        std::fclose(file);
    }
    joiner.finish();
    return reader.finish();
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
    std::size_t all = summary.errors.size() + summary.more_errors;
    if (all > reported_error_limit) {
        std::size_t more = all - reported_error_limit;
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
