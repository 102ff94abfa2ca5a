// MD5 through the system's BCrypt provider.
// windows.h first: bcrypt.h relies on its types.
#include <windows.h>

#include <bcrypt.h>

#include "ruvo/platform/md5.h"

namespace ruvo {

struct md5_hasher::state {
    BCRYPT_HASH_HANDLE hash;
    bool failed;
};

namespace {
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// The provider is opened at the first digest and kept for the process: opening it costs far
// more than a hash of a small file.
BCRYPT_ALG_HANDLE md5_provider() {
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE a = nullptr;
        if (!succeeded(BCryptOpenAlgorithmProvider(&a, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
            return BCRYPT_ALG_HANDLE{nullptr};
        return a;
    }();
    return algorithm;
}
}  // namespace

md5_hasher::md5_hasher() : state_(nullptr) {
    BCRYPT_ALG_HANDLE algorithm = md5_provider();
    if (algorithm == nullptr) return;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // With a null object buffer the provider allocates the hash object itself (Windows 7+).
    if (!succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) return;
    state_ = new state{hash, false};
}

md5_hasher::~md5_hasher() {
    if (state_ == nullptr) return;
    BCryptDestroyHash(state_->hash);
    delete state_;
}

void md5_hasher::update(const void* data, std::size_t size) {
    if (state_ == nullptr || state_->failed) return;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    while (size > 0) {
        ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        if (!succeeded(BCryptHashData(state_->hash, bytes, piece, 0))) {
            state_->failed = true;
            return;
        }
        bytes += piece;
        size -= piece;
    }
}

bool md5_hasher::finish(unsigned char digest[md5_digest_size]) {
    if (state_ == nullptr || state_->failed) return false;
    state_->failed = true;  // spent from here on
    return succeeded(BCryptFinishHash(state_->hash, digest, md5_digest_size, 0));
}

}  // namespace ruvo
