// MD5 digests (RFC 1321) from the system's library: libcrypto on POSIX, BCrypt on Windows.
#pragma once

#include <cstddef>

namespace ruvo {

inline constexpr std::size_t md5_digest_size = 16;

// One running digest. ok() is false when the library could not set it up; update and
// finish then do nothing and finish reports failure.
class md5_hasher {
  public:
    md5_hasher();
    ~md5_hasher();
    md5_hasher(const md5_hasher&) = delete;
    md5_hasher& operator=(const md5_hasher&) = delete;

    bool ok() const { return state_ != nullptr; }
    void update(const void* data, std::size_t size);
    // Writes the digest; returns false when the library failed. The hasher is spent.
    bool finish(unsigned char digest[md5_digest_size]);

  private:
    struct state;
    state* state_;
};

}  // namespace ruvo
