// Importing a registration file, and removing what it marks with "--uninstall".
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

class reg_file_reader {
  public:
    reg_file_reader(std::FILE* file, reg_file_mode mode) : file_(file), mode_(mode) {}

    void run() {
        reg_input input(file_, false);
        input.take_byte_order_mark();
        utf16_ = input.utf16();
        form_ = utf16_ ? text_form::utf8 : text_form::code_page;
        input_ = &input;
        std::string line;
        bool first = true;
        for (;;) {
            const reg_line_status status = read_reg_line(line, reg_line_limit, input);
            if (status != reg_line_status::line) break;  // lines_are_whole() checked the rest
            // Files of the older format hold hex(2) and hex(7) data as code-page bytes.
            if (first) code_page_strings_ = !utf16_ && is_regedit4_header(line);
            first = false;
            handle_line(line.c_str());
        }
        key_.close();
    }

  private:
    void handle_line(const char* line) {
        if (line[0] == '[') {
            section(line);
        } else if (line[0] == '"' || line[0] == '@') {
            value_line(line);
        }
    }

    void section(const char* line) {
        key_.close();
        const char* close = std::strchr(line, ']');
        if (!close) return;
        if (mode_ == reg_file_mode::remove) {
            section_marked_ = std::strstr(close, section_removal_marker) != nullptr;
        }
        const std::string path(line + 1, close);
        section_deleted_ = false;
        // [-KEY] deletes KEY with everything below it on import; a removal passes over it.
        if (path[0] == '-') {
            if (mode_ == reg_file_mode::import) delete_path_key(path.c_str() + 1, form_);
            return;
        }
        if (mode_ == reg_file_mode::remove && section_marked_) {
            section_deleted_ = delete_path_key(path.c_str(), form_) == reg_result_ok;
            return;
        }
        // A removal only ever opens keys that exist.
        key_ = mode_ == reg_file_mode::import ? open_path_key(path.c_str(), false, form_)
                                              : open_existing_path_key(path.c_str(), form_);
    }

    // The length of a text as the registry counts it: bytes of the code page, or UTF-16
    // units of a UTF-16 file's text.
    std::size_t text_length(const std::string& text) const {
        if (!utf16_) return text.size();
        std::u16string units;
        if (!utf8_to_utf16(text.data(), text.size(), units)) return SIZE_MAX;
        return units.size();
    }

    // "-" and nothing but blanks after it.
    static bool is_value_deletion(const char* text) {
        if (text[0] != '-') return false;
        for (const char* p = text + 1; *p; ++p) {
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
        }
        return true;
    }

    void value_line(const char* line) {
        if (!key_) return;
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
        if (text_length(name_) > reg_name_limit) return;
        if (mode_ == reg_file_mode::import) {
            import_value(text);
        } else {
            remove_value(text);
        }
    }

    void import_value(const char* text) {
        const char* name = name_.c_str();
        if (text[0] == '"') {
            parse_quoted(data_, text);
            if (text_length(data_) + 1 > reg_data_limit) return;
            set_string_value(data_.c_str(), key_, name, form_);
        } else if (is_value_deletion(text)) {
            delete_value(key_, name, form_);
        } else if (text[0] == 'd') {
            std::uint32_t value = 0;
            if (std::strncmp(text, "dword:", 6) != 0 || !parse_dword(text, value)) return;
            set_dword_value(value, key_, name, form_);
        } else if (text[0] == 'h') {
            if (std::strstr(text, "hex:")) {
                if (parse_hex_bytes(bytes_, text + 4, *input_) != hex_ok) return;
                set_binary_value(bytes_.data(), bytes_.size(), key_, name, form_);
            } else if (std::strstr(text, "hex(2):")) {
                if (parse_hex_bytes(bytes_, text + 7, *input_) != hex_ok) return;
                import_expand_string(name);
            } else if (std::strstr(text, "hex(7):")) {
                if (parse_hex_bytes(bytes_, text + 7, *input_) != hex_ok) return;
                import_multi_string(name);
            }
        }
    }

    // The text up to its first zero unit (or zero byte, in files of the older format);
    // without one, nothing is written.
    void import_expand_string(const char* name) {
        if (code_page_strings_) {
            if (bytes_.empty()) return;  // no data, so no terminator either
            const auto* bytes = reinterpret_cast<const char*>(bytes_.data());
            const void* zero = std::memchr(bytes, 0, bytes_.size());
            if (!zero) return;
            data_.assign(bytes, static_cast<const char*>(zero));
        } else {
            const std::u16string units = utf16le_units(bytes_.data(), bytes_.size());
            std::size_t end = 0;
            while (end < units.size() && units[end] != 0) ++end;
            if (end == units.size()) return;
            data_.clear();
            if (utf16_) {
                if (!utf16_to_utf8(units.data(), end, data_)) return;
            } else {
                if (!utf16_to_multibyte(units.data(), end, data_)) return;
                if (data_.size() + 1 > reg_conversion_limit) return;
            }
        }
        set_expand_string_value(data_.c_str(), key_, name, form_);
    }

    void import_multi_string(const char* name) {
        if (code_page_strings_) {
            for (std::size_t i = 0; i + 1 < bytes_.size(); ++i) {
                if (bytes_[i] == 0 && bytes_[i + 1] == 0) {
                    set_multi_string_value(reinterpret_cast<const char*>(bytes_.data()), i + 2,
                                           key_, name);
                    return;
                }
            }
            return;
        }
        const std::u16string units = utf16le_units(bytes_.data(), bytes_.size());
        if (utf16_) {
            // Up to and including the two closing zero units, as UTF-8 with its NULs.
            std::size_t end = 0;
            while (end + 1 < units.size() && !(units[end] == 0 && units[end + 1] == 0)) ++end;
            if (end + 1 >= units.size()) return;
            data_.clear();
            if (!utf16_to_utf8(units.data(), end + 2, data_)) return;
        } else {
            if (multi_string_to_multibyte(data_, units.data(), units.size()) != 0) return;
            if (data_.size() > reg_conversion_limit) return;
        }
        set_multi_string_value(data_.data(), data_.size(), key_, name_.c_str(), form_);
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
        if (marked) delete_value(key_, name_.c_str(), form_);
    }

    bool hex_value_marked(const char* text) {
        std::string line = text;
        for (;;) {
            if (line.find(removal_marker) != std::string::npos) return true;
            const std::size_t last = line.find_last_not_of(" \t\r\n");
            if (last == std::string::npos || line[last] != '\\') return false;
            if (read_reg_line(line, reg_line_limit, *input_) != reg_line_status::line) return false;
        }
    }

    std::FILE* file_;
    reg_input* input_ = nullptr;
    reg_file_mode mode_;
    bool utf16_ = false;
    text_form form_ = text_form::code_page;
    bool code_page_strings_ = false;
    bool section_marked_ = false;
    bool section_deleted_ = false;
    reg_key key_;
    std::string name_;
    std::string data_;
    std::vector<unsigned char> bytes_;
};

// Whether every line of the file can be read whole: a line over the limits, or a UTF-16
// line that cannot be decoded, would be dropped, so the file is refused before anything
// of it is applied.
bool lines_are_whole(std::FILE* file) {
    reg_input input(file, false);
    input.take_byte_order_mark();
    std::string line;
    for (;;) {
        switch (read_reg_line(line, reg_line_limit, input)) {
            case reg_line_status::line:
                break;
            case reg_line_status::none:
                return std::ferror(file) == 0;
            case reg_line_status::too_long:
            case reg_line_status::bad:
                return false;
        }
    }
}

}  // namespace

int apply_reg_file(const char* file_name, reg_file_mode mode) {
    file_ptr file(file_name ? open_file(file_name, "rb") : nullptr);
    if (!file) return 1;
    if (!lines_are_whole(file.get()) || std::fseek(file.get(), 0, SEEK_SET) != 0) return 1;
    reg_file_reader(file.get(), mode).run();
    return 0;
}

}  // namespace korvane
