// Sets up and reads back registry state for the scenario runners, through the same backend
// Korvane uses (the embedded registry natively, the real one on Windows), independently of
// Korvane's own operations. Commands, one a line on standard input, fields separated by tabs:
//   key KEYPATH                      create the key (all levels)
//   set KEYPATH NAME TYPE HEX        write a value: NAME empty for the default value, TYPE
//                                    the number (1 REG_SZ, 2 REG_EXPAND_SZ, ...), HEX its bytes
//   del KEYPATH                      delete the key with everything below it (absent is fine)
//   unset KEYPATH NAME               delete one value (absent is fine)
//   get KEYPATH NAME                 print "TYPE HEX", or "absent"
//   has KEYPATH                      print "present" or "absent"
//   raw KEYPATH NAME                 print "TYPE HEX" of the bytes as the registry stores
//                                    them (text as UTF-16LE), or "absent"
// A line that cannot be done prints "error ..." and makes the status 1.
#include <clocale>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "korvane/registry/backend.h"
#include "korvane/registry/registry.h"

namespace {

using namespace korvane;

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool from_hex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(hex.c_str() + i, "%2x", &v) != 1) return false;
        bytes.push_back(static_cast<char>(v));
    }
    return true;
}

std::string to_hex(const char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

bool open_key(const std::string& path, bool create, reg_key& key) {
    std::string subkey;
    std::optional<root_key> root = split_key_path(path.c_str(), subkey);
    if (!root) return false;
    long rc = create ? backend_create(*root, subkey.c_str(), key_access::all, key)
                     : backend_open(*root, subkey.c_str(), key_access::read, key);
    return rc == error_success;
}

// Gives the answer to print, or an empty text when the line failed.
std::string run_line(const std::vector<std::string>& f) {
    const std::string& op = f[0];
    reg_key key;
    if (op == "key" && f.size() == 2) return open_key(f[1], true, key) ? "ok" : "";
    if (op == "set" && f.size() == 5) {
        std::string bytes;
        if (!from_hex(f[4], bytes) || !open_key(f[1], true, key)) return "";
        long rc =
            backend_set_value(key, f[2].c_str(), std::stoul(f[3]), bytes.data(), bytes.size());
        return rc == error_success ? "ok" : "";
    }
    if (op == "del" && f.size() == 2) {
        std::string subkey;
        std::optional<root_key> root = split_key_path(f[1].c_str(), subkey);
        if (!root) return "";
        backend_delete_tree(*root, subkey.c_str());
        return "ok";
    }
    if (op == "unset" && f.size() == 3) {
        if (open_key(f[1], false, key)) {
            reg_key writable;
            if (!open_key(f[1], true, writable)) return "";
            backend_delete_value(writable, f[2].c_str());
        }
        return "ok";
    }
    if (op == "raw" && f.size() == 3) {
        if (!open_key(f[1], false, key)) return "absent";
        std::string data;
        unsigned long type = 0;
        if (backend_query_raw_value(key, f[2].c_str(), &type, data) != error_success)
            return "absent";
        return std::to_string(type) + " " + to_hex(data.data(), data.size());
    }
    if (op == "has" && f.size() == 2) return open_key(f[1], false, key) ? "present" : "absent";
    if (op == "get" && f.size() == 3) {
        if (!open_key(f[1], false, key)) return "absent";
        std::vector<char> data(1 << 20);
        std::size_t size = data.size();
        unsigned long type = 0;
        if (backend_query_value(key, f[2].c_str(), &type, data.data(), &size) != error_success)
            return "absent";
        return std::to_string(type) + " " + to_hex(data.data(), size);
    }
    return "";
}

}  // namespace

int main() {
    // Text the registry keeps as UTF-16 is shown in UTF-8 where the runtime has it.
    std::setlocale(LC_ALL, "C.UTF-8");
    int status = 0;
    backend_begin_transaction();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string answer = run_line(split_tabs(line));
        if (answer.empty()) {
            answer = "error " + line;
            status = 1;
        }
        std::cout << answer << '\n';
    }
    backend_end_transaction();
    return status;
}
