// Test support of the registry, beside the test home and scratch folders of test_scratch.h: a
// scratch key under HKEY_CURRENT_USER\Software\KorvaneTest, deleted after each test, and raw
// reads of what a key holds. Uses the neutral interface only, so the same tests run against
// the embedded registry and against the real one.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "korvane/platform/test_scratch.h"
#include "korvane/registry/backend.h"
#include "korvane/registry/registry.h"

namespace korvane::test {

constexpr const char* scratch_parent = "Software\\KorvaneTest";

struct stored_value {
    unsigned long type = reg_none;
    std::string bytes;
    bool operator==(const stored_value&) const = default;
};

inline void PrintTo(const stored_value& v, std::ostream* os) {
    *os << "type " << v.type << ", " << v.bytes.size() << " bytes: ";
    for (unsigned char c : v.bytes) {
        if (c >= 0x20 && c < 0x7f) {
            *os << c;
        } else {
            static const char* digits = "0123456789abcdef";
            *os << "\\x" << digits[c >> 4] << digits[c & 15];
        }
    }
}

inline stored_value sz(const std::string& text, unsigned long type = reg_sz) {
    return {type, text + std::string(1, '\0')};
}

class scratch_key_test : public ::testing::Test {
  protected:
    void SetUp() override {
        subkey_ = std::string(scratch_parent) + "\\" + std::to_string(random_number());
        path_ = "HKEY_CURRENT_USER\\" + subkey_;
    }

    void TearDown() override {
        delete_path_key(path_.c_str());
        // The shared parent goes when the last test's key has gone.
        reg_key parent;
        if (backend_open(root_key::current_user, scratch_parent, key_access::read, parent) ==
            error_success) {
            char name[subkey_name_size];
            std::size_t size = sizeof name;
            const bool empty = backend_enum_key(parent, 0, name, &size) == error_no_more_items;
            parent.close();
            if (empty) backend_delete_tree(root_key::current_user, scratch_parent);
        }
    }

    // The key path of the scratch key, or of a key below it.
    std::string key(const std::string& below = "") const {
        return below.empty() ? path_ : path_ + "\\" + below;
    }
    std::string subkey(const std::string& below = "") const {
        return below.empty() ? subkey_ : subkey_ + "\\" + below;
    }

    static bool key_exists(const std::string& key_path) {
        return static_cast<bool>(open_path_key(key_path.c_str(), true));
    }

    // What the value holds, type and bytes, whatever its size; none when it is missing.
    static std::optional<stored_value> stored(const std::string& key_path, const char* name) {
        reg_key k = open_path_key(key_path.c_str(), true);
        if (!k) return std::nullopt;
        std::size_t size = 0;
        unsigned long type = reg_none;
        if (backend_query_value(k, name, &type, nullptr, &size) != error_success) {
            return std::nullopt;
        }
        std::vector<char> data(size + 1);
        size = data.size();
        if (backend_query_value(k, name, &type, data.data(), &size) != error_success) {
            return std::nullopt;
        }
        return stored_value{type, std::string(data.data(), size)};
    }

    std::string path_;
    std::string subkey_;
};

}  // namespace korvane::test
