// Importing a registration file, and removing what it marks with "--uninstall".
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korvane/platform/system.h"
#include "korvane/registry/reg_line_reader.h"
#include "korvane/registry/reg_parser.h"
#include "korvane/registry/registry.h"
#include "korvane/registry/utf16_text.h"

namespace korvane {

namespace {

constexpr const char* removal_marker = "--uninstall";
constexpr const char* section_removal_marker = "]--uninstall";

// "dword:" and up to 8 hexadecimal digits (blanks before them passed over, as a scan
// of %x does); false when no digit follows.
bool parse_dword(const char* text, std::uint32_t& value) {
    const char* p = text + 6;
    while (*p == ' ' || *p == '\t') ++p;
    value = 0;
    int digits = 0;
    for (; digits < 8; ++digits, ++p) {
        const char c = *p;
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0) break;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return digits > 0;
}

bool is_regedit4_header(const std::string& line) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text == "REGEDIT4";
}

// A hex value's type: "hex:" is REG_BINARY, "hex(N):" type N (hexadecimal); the data
// begin at *data. False for any other text.
bool parse_hex_type(const char* text, unsigned long& type, const char*& data) {
    if (std::strncmp(text, "hex:", 4) == 0) {
        type = reg_binary;
        data = text + 4;
        return true;
    }
    if (std::strncmp(text, "hex(", 4) != 0) return false;
    const char* p = text + 4;
    unsigned long value = 0;
    int digits = 0;
    for (; digits < 8 && std::isxdigit(static_cast<unsigned char>(*p)); ++digits, ++p) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        value = value * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (digits == 0 || p[0] != ')' || p[1] != ':') return false;
    type = value;
    data = p + 2;
    return true;
}

bool is_text_type(unsigned long type) {
    return type == reg_sz || type == reg_expand_sz || type == reg_multi_sz;
}

// The keys of an import's sections, opened (and made when missing) by the pass that weighs
// the file, so that a key the registry refuses fails the import before any value is
// written; the writing pass takes them in the same order. After a section that deletes a
// tree, keys are opened by the writing pass again (they may be gone by then).
struct section_keys {
    std::vector<reg_key> keys;
    std::size_t next = 0;
    bool all = true;  // every section's key is among them
};

class reg_file_reader {
  public:
    // check: read and weigh every line, write nothing (the pass before the writing one).
    // keys: the sections' keys, opened by the pass that weighs, for the writing one.
    reg_file_reader(std::FILE* file, reg_file_mode mode, bool check, section_keys* keys = nullptr)
        : file_(file), mode_(mode), check_(check), keys_(keys) {}

    // false, with the line and the reason in problem, at the first line that cannot be
    // applied whole; nothing more is applied then.
    bool run(reg_file_problem& problem) {
        reg_input input(file_, false);
        input.take_byte_order_mark();
        utf16_ = input.utf16();
        form_ = utf16_ ? text_form::utf8 : text_form::code_page;
        input_ = &input;
        std::string line;
        bool first = true;
        for (;;) {
            const reg_line_status status = read_reg_line(line, reg_line_limit, input);
            ++line_;
            if (status == reg_line_status::none) break;
            if (status == reg_line_status::too_long) {
                fail("the line is longer than " + std::to_string(reg_line_limit - 1) +
                     (utf16_ ? " characters" : " bytes"));
            } else if (status == reg_line_status::bad) {
                fail("the line is not UTF-16 text");
            } else {
                // Files of the older format hold text in hex data as code-page bytes.
                if (first) code_page_strings_ = !utf16_ && is_regedit4_header(line);
                first = false;
                handle_line(line.c_str());
            }
            if (failed_) break;
        }
        if (!failed_ && std::ferror(file_)) {
            fail("the file cannot be read");
            problem_.line = 0;
        }
        key_.close();
        if (failed_) problem = problem_;
        return !failed_;
    }

  private:
    void fail(const std::string& reason) {
        if (failed_) return;
        failed_ = true;
        problem_.line = line_;
        problem_.reason = reason;
    }

    void handle_line(const char* line) {
        if (line[0] == '[') {
            section(line);
        } else if (line[0] == '"' || line[0] == '@') {
            value_line(line);
        }
    }

    void section(const char* line) {
        key_.close();
        section_open_ = false;
        const char* close = std::strchr(line, ']');
        if (!close) return;
        if (mode_ == reg_file_mode::remove) {
            section_marked_ = std::strstr(close, section_removal_marker) != nullptr;
        }
        const std::string path(line + 1, close);
        section_deleted_ = false;
        // [-KEY] deletes KEY with everything below it on import; a removal passes over it.
        if (path[0] == '-') {
            if (mode_ == reg_file_mode::import && !check_) delete_path_key(path.c_str() + 1, form_);
            if (keys_) keys_->all = false;
            return;
        }
        if (mode_ == reg_file_mode::remove && section_marked_) {
            section_deleted_ = !check_ && delete_path_key(path.c_str(), form_) == reg_result_ok;
            return;
        }
        std::string subkey;
        if (!split_key_path(path.c_str(), subkey)) return;  // not a key path: values ignored
        if (check_) {
            section_open_ = true;
            if (keys_) {
                reg_key key;
                if (keys_->all) {
                    key = open_path_key(path.c_str(), false, form_);
                    if (!key) fail("the key cannot be opened or created");
                }
                keys_->keys.push_back(std::move(key));
            }
            return;
        }
        if (keys_ && keys_->next < keys_->keys.size()) key_ = std::move(keys_->keys[keys_->next++]);
        // A removal only ever opens keys that exist.
        if (!key_) {
            key_ = mode_ == reg_file_mode::import ? open_path_key(path.c_str(), false, form_)
                                                  : open_existing_path_key(path.c_str(), form_);
        }
        section_open_ = static_cast<bool>(key_);
        if (!key_ && mode_ == reg_file_mode::import) fail("the key cannot be opened or created");
    }

    // The length of a text as the registry counts it: bytes of the code page, or UTF-16
    // units of a UTF-16 file's text.
    std::size_t text_length(const std::string& text) const {
        if (!utf16_) return text.size();
        std::u16string units;
        if (!utf8_to_utf16(text.data(), text.size(), units)) return SIZE_MAX;
        return units.size();
    }

    // The bytes the registry takes for a string of that length with its terminator.
    std::size_t stored_text_size(const std::string& text) const {
        const std::size_t n = text_length(text);
        if (n == SIZE_MAX) return SIZE_MAX;
        return (n + 1) * (utf16_ ? 2 : 1);
    }

    // "-" and nothing but blanks after it.
    static bool is_value_deletion(const char* text) {
        if (text[0] != '-') return false;
        for (const char* p = text + 1; *p; ++p) {
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
        }
        return true;
    }

    // The value's name for a message: a long one is cut, never inside a character of
    // the UTF-8 form.
    std::string quoted_name() const {
        constexpr std::size_t shown = 40;
        std::string name = name_.empty() ? "@" : name_;
        if (name.size() > shown) {
            std::size_t cut = shown;
            while (utf16_ && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
                --cut;
            name = name.substr(0, cut) + "...";
        }
        return "value \"" + name + "\"";
    }

    void value_line(const char* line) {
        if (!section_open_) return;
        if (mode_ == reg_file_mode::remove && section_deleted_) return;
        const char* text = nullptr;
        if (line[0] == '@') {
            if (line[1] != '=') return;
            name_.clear();
            text = line + 2;
        } else {
            const char* end = parse_quoted(name_, line);
            if (!end || *end != '=') return;
            text = end + 1;
        }
        if (text_length(name_) > reg_name_limit) {
            fail("the name of " + quoted_name() + " is longer than " +
                 std::to_string(reg_name_limit) + " characters");
            return;
        }
        if (mode_ == reg_file_mode::import) {
            import_value(text);
        } else {
            remove_value(text);
        }
    }

    void too_large(std::size_t size) {
        fail(quoted_name() + " is larger than the " + std::to_string(reg_value_size_limit) +
             " bytes a value may take" +
             (size == SIZE_MAX ? std::string() : " (" + std::to_string(size) + " bytes)"));
    }

    // A write that the registry refused fails the import.
    void written(int result) {
        if (result != 0) fail(quoted_name() + " cannot be written");
    }

    void import_value(const char* text) {
        const char* name = name_.c_str();
        unsigned long type = reg_none;
        const char* data = nullptr;
        if (text[0] == '"') {
            parse_quoted(data_, text);
            const std::size_t size = stored_text_size(data_);
            if (size > reg_value_size_limit) return too_large(size);
            if (!check_) written(set_string_value(data_.c_str(), key_, name, form_));
        } else if (is_value_deletion(text)) {
            if (!check_) delete_value(key_, name, form_);  // a missing value is no fault
        } else if (text[0] == 'd') {
            std::uint32_t value = 0;
            if (std::strncmp(text, "dword:", 6) != 0 || !parse_dword(text, value)) return;
            if (!check_) written(set_dword_value(value, key_, name, form_));
        } else if (parse_hex_type(text, type, data)) {
            const int rc = parse_hex_bytes(bytes_, data, *input_, &line_);
            if (rc == hex_too_many) return too_large(SIZE_MAX);
            if (rc != hex_ok) return;  // not a value: the line is passed over
            if (check_) return;
            // Text in hex data of the older format is code-page bytes; everywhere else the
            // bytes are stored as they stand (text as UTF-16), as the registry holds them.
            if (code_page_strings_ && is_text_type(type)) {
                written(set_typed_value(type, bytes_.data(), bytes_.size(), key_, name,
                                        text_form::code_page));
            } else {
                written(set_raw_value(type, bytes_.data(), bytes_.size(), key_, name, form_));
            }
        }
    }

    // A string is removed when the marker follows its closing quote; a dword or hex
    // value when the marker stands anywhere in its text, the continuation lines of a hex
    // value included (the marker is put at the end of the last one).
    void remove_value(const char* text) {
        bool marked = false;
        if (text[0] == '"') {
            const char* end = parse_quoted(data_, text);
            marked = std::strstr(end, removal_marker) != nullptr;
        } else if (text[0] == 'd') {
            marked = std::strstr(text, removal_marker) != nullptr;
        } else if (text[0] == 'h') {
            marked = hex_value_marked(text);
        }
        if (marked && !check_) delete_value(key_, name_.c_str(), form_);
    }

    bool hex_value_marked(const char* text) {
        std::string line = text;
        for (;;) {
            if (line.find(removal_marker) != std::string::npos) return true;
            const std::size_t last = line.find_last_not_of(" \t\r\n");
            if (last == std::string::npos || line[last] != '\\') return false;
            if (read_reg_line(line, reg_line_limit, *input_) != reg_line_status::line) return false;
            ++line_;
        }
    }

    std::FILE* file_;
    reg_input* input_ = nullptr;
    reg_file_mode mode_;
    bool check_;
    section_keys* keys_;
    bool utf16_ = false;
    text_form form_ = text_form::code_page;
    bool code_page_strings_ = false;
    bool section_open_ = false;
    bool section_marked_ = false;
    bool section_deleted_ = false;
    bool failed_ = false;
    long line_ = 0;
    reg_file_problem problem_;
    reg_key key_;
    std::string name_;
    std::string data_;
    std::vector<unsigned char> bytes_;
};

}  // namespace

int apply_reg_file(const char* file_name, reg_file_mode mode, reg_file_problem* problem) {
    reg_file_problem found;
    reg_file_problem& report = problem ? *problem : found;
    report = {};
    file_ptr file(file_name ? open_file(file_name, "rb") : nullptr);
    if (!file) return 1;
    // A file with a line that cannot be applied whole changes nothing: the transaction is
    // abandoned. Where that cannot undo everything, every line is weighed and every
    // section's key opened first; a value written after that is refused only in want of
    // room, and then the transaction undoes what it can.
    section_keys keys;
    const bool weigh = !backend_undoes_whole_transactions();
    section_keys* opened = weigh && mode == reg_file_mode::import ? &keys : nullptr;
    if (weigh) {
        const bool whole = reg_file_reader(file.get(), mode, true, opened).run(report);
        if (!whole) backend_abandon_transaction();  // the keys it made go again
        if (!whole || std::fseek(file.get(), 0, SEEK_SET) != 0) return 1;
    }
    // With every key open before the first write, the former values need not be kept:
    // an import over values that are there costs no read of each.
    if (opened && keys.all) backend_keep_former_values(false);
    const bool applied = reg_file_reader(file.get(), mode, false, opened).run(report);
    backend_keep_former_values(true);
    if (!applied) {
        // What the registry refused undoes what went before it.
        backend_abandon_transaction();
        return 1;
    }
    return 0;
}

}  // namespace korvane
