#include "korvane/environment/registry_text.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"

namespace korvane {

int read_string_value(std::string& text, unsigned long& type, root_key root, const char* subkey,
                      const char* value_name) {
    text.clear();
    type = reg_none;
    std::vector<char> buffer(registry_value_buffer_size);
    value_info info;
    int r = read_key_value(buffer.data(), buffer.size(), root, subkey, value_name, &info);
    if (r != reg_result_ok) return r;
    // A number or bytes edited as a list of paths would be written back as garbage.
    if (info.type != reg_sz && info.type != reg_expand_sz) return reg_result_value_failed;
    text.assign(buffer.data());
    type = info.type;
    return reg_result_ok;
}

namespace {

int refuse(std::string* why, const std::string& subject, const std::string& reason) {
    if (why) *why = subject + ": " + reason;
    return 1;
}

}  // namespace

int read_string_state(string_value& value, root_key root, const char* subkey,
                      const char* value_name, const std::string& subject, std::string* why) {
    value = {};
    reg_key key;
    const long opened = backend_open(root, subkey, key_access::read, key);
    if (opened == error_file_not_found) return 0;
    if (opened != error_success) return refuse(why, subject, "cannot be read");
    // The limit counts characters as the system does; the program's text of as many may take
    // up to three bytes for each (UTF-8 on Windows).
    constexpr std::size_t bytes_per_character = 3;
    std::vector<char> buffer(bytes_per_character * registry_value_limit + 1, '\0');
    std::size_t size = buffer.size() - 1;
    unsigned long type = reg_none;
    const long rc = backend_query_value(key, value_name, &type, buffer.data(), &size);
    if (rc == error_file_not_found) return 0;
    const std::string too_long = "longer than " + std::to_string(registry_value_limit) + " bytes";
    if (rc == error_more_data) return refuse(why, subject, too_long);
    if (rc != error_success) return refuse(why, subject, "cannot be read");
    if (program_text_length(std::string_view(buffer.data(), std::strlen(buffer.data()))) >
        registry_value_limit)
        return refuse(why, subject, too_long);
    // A number or bytes edited as a list of paths would be written back as garbage.
    if (type != reg_sz && type != reg_expand_sz) return refuse(why, subject, "holds no text");
    value.exists = true;
    value.type = type;
    value.text.assign(buffer.data());
    return 0;
}

int edit_string_value(root_key root, const char* subkey, const char* value_name,
                      const std::function<int(std::string& text)>& edit,
                      const edit_options& options) {
    string_value old;
    if (read_string_state(old, root, subkey, value_name, options.subject, options.why) != 0)
        return 1;
    if (!old.exists && !options.create_missing) {
        refuse(options.why, options.subject, options.missing_reason);
        return 1;
    }
    // A list made here is expandable, as the system's own Path is.
    const unsigned long type = old.exists ? old.type : reg_expand_sz;
    std::string buffer = old.text;
    if (edit(buffer) != 0) return 2;
    if (program_text_length(buffer) >= edit_buffer_size) {
        refuse(options.why, options.subject,
               "would be longer than " + std::to_string(edit_buffer_size - 1) + " characters");
        return 2;
    }
    if (options.before_write) {
        const int kept = options.before_write(old);
        if (kept != 0) return kept;
    }
    const int r = write_key_string(buffer.c_str(), root, subkey, value_name, type);
    if (r != 0) refuse(options.why, options.subject, "cannot be written");
    return r;
}

}  // namespace korvane
