#include <sys/stat.h>

#include <cstdio>

#include "ruvo/machinery/replacement.h"
#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

class replacement_rights_test : public testing_support::scratch_folder_test {};

mode_t rights_of(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? st.st_mode & 0777 : 01000;
}

// A user's chmod 600 log stays private when the build replaces it.
TEST_F(replacement_rights_test, keeps_the_access_rights_of_the_replaced_file) {
    for (mode_t rights : {0600, 0640, 0604, 0755}) {
        // Both paths: a stream of our own, and a name reserved for a writer of its own.
        for (bool reserved : {false, true}) {
            write("kept.txt", "old\n");
            ASSERT_EQ(chmod("kept.txt", rights), 0);
            file_replacement r(system_world(), "kept.txt");
            ASSERT_EQ(reserved ? r.reserve() : (r.open("wb") ? 0 : 1), 0);
            ASSERT_EQ(r.commit(), 0);
            EXPECT_EQ(rights_of("kept.txt"), rights) << std::oct << rights << " " << reserved;
        }
    }
}

}  // namespace
}  // namespace ruvo
