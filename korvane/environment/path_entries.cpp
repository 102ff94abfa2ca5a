// The entries of a path list with their state, for "-show".
#include <string>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/environment/variable_support.h"
#include "korvane/platform/system.h"

namespace korvane {

namespace {

// %NAME% references replaced by the program's own environment, as programs started now
// would see them; an unknown one stays as written.
std::string expanded(const std::string& entry) {
    std::string out;
    std::size_t pos = 0;
    while (pos < entry.size()) {
        const std::size_t open = entry.find('%', pos);
        const std::size_t close =
            open == std::string::npos ? std::string::npos : entry.find('%', open + 1);
        if (close == std::string::npos) break;
        std::string value;
        const std::string name = entry.substr(open + 1, close - open - 1);
        out += entry.substr(pos, open - pos);
        if (!name.empty() && get_env_var(name.c_str(), value)) {
            out += value;
        } else {
            out += entry.substr(open, close - open + 1);
        }
        pos = close + 1;
    }
    return out + entry.substr(pos);
}

// One spelling for entries that name the same folder.
std::string comparison_form(const std::string& entry) {
    std::string text = to_lower_copy(folder_form(expanded(entry)).c_str());
    const std::size_t n = text.size();
    if (n >= 2 && text[n - 1] == '\\' && text[n - 2] != ':') text.pop_back();
    return text;
}

// The folder that an entry typed with a final backslash names is looked up without it.
bool folder_exists(const std::string& entry) {
    std::string text = folder_form(expanded(entry));
    const std::size_t n = text.size();
    if (n >= 2 && text[n - 1] == '\\' && text[n - 2] != ':' && text[n - 2] != '\\') text.pop_back();
    // A drive root finds no entry of its own; its "." entry tells whether it is there.
    if (text.size() == 3 && text[1] == ':' && text[2] == '\\') return is_directory(text + ".");
    return is_directory(text);
}

}  // namespace

int list_path_entries(const char* name, bool user_scope, std::vector<path_entry>& entries,
                      std::string* why) {
    entries.clear();
    const scope_key k = scope_of(user_scope);
    const std::string subject = variable_subject(name, user_scope);
    string_value value;
    if (read_string_state(value, k.root, k.subkey, name, subject, why) != 0) return 1;
    if (!value.exists) {
        if (why) *why = subject + ": no such variable";
        return 1;
    }
    std::vector<std::string> seen;
    std::size_t pos = 0;
    const std::string& list = value.text;
    while (pos <= list.size()) {
        std::size_t semi = list.find(';', pos);
        if (semi == std::string::npos) semi = list.size();
        path_entry entry;
        entry.text = list.substr(pos, semi - pos);
        const bool last = semi == list.size();
        pos = semi + 1;
        if (entry.text.empty()) {
            if (last) break;  // the ';' that ends a list is no entry
            entry.what = path_entry::state::empty;
            seen.emplace_back();
            entries.push_back(entry);
            continue;
        }
        const std::string form = comparison_form(entry.text);
        entry.what =
            folder_exists(entry.text) ? path_entry::state::exists : path_entry::state::missing;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == form) {
                entry.what = path_entry::state::duplicate;
                entry.first = i + 1;
                break;
            }
        }
        seen.push_back(form);
        entries.push_back(entry);
    }
    return 0;
}

}  // namespace korvane
