// MD5 through libcrypto's MD5 routines, the ones its default provider wraps. ruvo starts once
// per build and takes a few digests of small files: the EVP interface would first set up the
// library context, its providers and name tables (about a third of a millisecond at every
// start, more than the digests) and would link the provider loader and the network code into
// the static program. Deprecated since OpenSSL 3.0, the routines are still part of it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include "ruvo/platform/md5.h"

namespace ruvo {

struct md5_hasher::state {
    MD5_CTX ctx;
    bool failed;
};

md5_hasher::md5_hasher() : state_(new state{}) {
    if (MD5_Init(&state_->ctx) != 1) {
        delete state_;
        state_ = nullptr;
    }
}

md5_hasher::~md5_hasher() {
    delete state_;
}

void md5_hasher::update(const void* data, std::size_t size) {
    if (state_ == nullptr || state_->failed || size == 0) return;
    if (MD5_Update(&state_->ctx, data, size) != 1) state_->failed = true;
}

bool md5_hasher::finish(unsigned char digest[md5_digest_size]) {
    if (state_ == nullptr || state_->failed) return false;
    state_->failed = true;  // spent from here on
    return MD5_Final(digest, &state_->ctx) == 1;
}

}  // namespace ruvo
