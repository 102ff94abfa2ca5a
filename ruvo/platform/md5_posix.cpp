// MD5 through libcrypto's EVP interface.
#include <openssl/evp.h>

#include "ruvo/platform/md5.h"

namespace ruvo {

struct md5_hasher::state {
    EVP_MD_CTX* ctx;
    bool failed;
};

md5_hasher::md5_hasher() : state_(nullptr) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr) return;
    if (EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) {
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
