// The scratch embedded registry of the Korvane targets (KORVANE_HOME is a scratch folder):
// emptied before each input and given the two environment keys, so that every input starts
// from the same registry and a crash replays alone.
#pragma once

#include <string>

#include "korvane/registry/backend.h"
#include "korvane/registry/registry.h"

namespace fuzz {

inline void reset_registry() {
    korvane::registry_transaction transaction;
    for (int r = 0; r <= static_cast<int>(korvane::root_key::dyn_data); ++r) {
        auto root = static_cast<korvane::root_key>(r);
        korvane::reg_key key;
        if (korvane::backend_open(root, "", korvane::key_access::read, key) != 0) continue;
        unsigned long index = 0;
        for (;;) {
            char name[korvane::subkey_name_size * 4];
            std::size_t name_size = sizeof name;
            if (korvane::backend_enum_key(key, index, name, &name_size) != 0) break;
            // A key that cannot be deleted is passed over, so the walk always ends.
            if (korvane::backend_delete_tree(root, std::string(name, name_size).c_str()) != 0)
                ++index;
        }
    }
    korvane::write_key_string("%SystemRoot%\\system32;%SystemRoot%;C:\\texlive\\bin",
                              korvane::root_key::local_machine, korvane::system_environment_key,
                              "Path", korvane::reg_expand_sz);
    korvane::write_key_string("C:\\Users\\me\\bin", korvane::root_key::current_user,
                              korvane::user_environment_key, "Path");
}

}  // namespace fuzz
