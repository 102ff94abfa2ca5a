#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ruvo/platform/md5.h"

namespace ruvo {
namespace {

std::string hex(const unsigned char* d, std::size_t n) {
    std::string s;
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", d[i]);
        s += two;
    }
    return s;
}

// The digests decide whether TeX runs again; they are no security measure, so a system
// configuration of libcrypto that allows only FIPS algorithms must not take them away.
// (Each test runs in a process of its own: the configuration would be read at the first
// digest.)
TEST(md5_hasher, the_system_configuration_of_libcrypto_is_not_read) {
    std::string conf = testing::TempDir() + "ruvo_md5_openssl.cnf";
    std::FILE* f = std::fopen(conf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "openssl_conf = init\n[init]\nalg_section = algs\n[algs]\n"
        "default_properties = fips=yes\n",
        f);
    std::fclose(f);
    ASSERT_EQ(setenv("OPENSSL_CONF", conf.c_str(), 1), 0);

    md5_hasher h;
    ASSERT_TRUE(h.ok());
    h.update("abc", 3);
    unsigned char digest[md5_digest_size];
    ASSERT_TRUE(h.finish(digest));
    EXPECT_EQ(hex(digest, sizeof digest), "900150983cd24fb0d6963f7d28e17f72");
    std::remove(conf.c_str());
}

}  // namespace
}  // namespace ruvo
