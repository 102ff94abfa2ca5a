// MD5 through libcrypto's EVP interface.
#include <cstdint>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "ruvo/platform/md5.h"

namespace ruvo {
namespace {

// The MD5 method, fetched at the first digest and kept for the process. Only the default
// provider's MD5 is wanted: the system's configuration file and the tables of every legacy
// cipher and digest are not loaded, and nothing is torn down at exit, which makes libcrypto's
// set-up a fraction of what the defaults cost at every start of ruvo.
const EVP_MD* md5() {
    static EVP_MD* const method = [] {
        constexpr std::uint64_t lean = OPENSSL_INIT_NO_LOAD_CONFIG |
                                       OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                       OPENSSL_INIT_NO_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_ATEXIT;
        return OPENSSL_init_crypto(lean, nullptr) == 1 ? EVP_MD_fetch(nullptr, "MD5", nullptr)
                                                       : nullptr;
    }();
    return method;
}

}  // namespace

struct md5_hasher::state {
    EVP_MD_CTX* ctx;
    bool failed;
};

md5_hasher::md5_hasher() : state_(nullptr) {
    const EVP_MD* md = md5();
    if (md == nullptr) return;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr) return;
    if (EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return;
    }
    state_ = new state{ctx, false};
}

md5_hasher::~md5_hasher() {
    if (state_ == nullptr) return;
    EVP_MD_CTX_free(state_->ctx);
    delete state_;
}

void md5_hasher::update(const void* data, std::size_t size) {
    if (state_ == nullptr || state_->failed || size == 0) return;
    if (EVP_DigestUpdate(state_->ctx, data, size) != 1) state_->failed = true;
}

bool md5_hasher::finish(unsigned char digest[md5_digest_size]) {
    if (state_ == nullptr || state_->failed) return false;
    unsigned int length = 0;
    state_->failed = true;  // spent from here on
    return EVP_DigestFinal_ex(state_->ctx, digest, &length) == 1 && length == md5_digest_size;
}

}  // namespace ruvo
