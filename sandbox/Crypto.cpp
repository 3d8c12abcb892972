/*
 * Wraps OpenSSL libcrypto for SHA-256 digests, random hex tokens and PBKDF2-HMAC-SHA256 password
 * hashes. hashPassword draws a 16-byte salt, derives a 32-byte key, and stores both hex-encoded
 * together with the iteration count. verifyPassword decodes them, derives the key again with the
 * same salt and iterations, and compares the results. Any OpenSSL failure throws
 * std::runtime_error.
 */
#include "Crypto.h"

#include "Text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace lxsb {

namespace {

constexpr int kHashBytes = 32;
constexpr std::size_t kSaltBytes = 16;

// Throws when RAND_bytes reports failure instead of returning unfilled bytes.
std::string randomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("random generator failed");
    return out;
}

// Returns an empty string for an odd length or any non-hex character, which callers treat as
// invalid; "0aFf" gives the bytes 0x0a and 0xff.
std::string hexDecode(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    if (hex.size() % 2) return out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Always yields kHashBytes (32) raw bytes, not hex.
std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hexEncode(std::string_view(reinterpret_cast<const char*>(digest), size));
}

std::string randomHex(std::size_t bytes) {
    return hexEncode(randomBytes(bytes));
}

PasswordHash hashPassword(std::string_view password, int iterations) {
    const std::string salt = randomBytes(kSaltBytes);
    return {hexEncode(salt), hexEncode(pbkdf2(password, salt, iterations)), iterations};
}

bool verifyPassword(std::string_view password, const PasswordHash& stored) {
    const std::string salt = hexDecode(stored.saltHex);
    const std::string expected = hexDecode(stored.hashHex);
    // Malformed stored values fail before PBKDF2 runs: an empty salt, a hash that is not 32 bytes,
    // or fewer than one iteration.
    if (salt.empty() || expected.size() != kHashBytes || stored.iterations < 1) return false;
    const std::string actual = pbkdf2(password, salt, stored.iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ; both buffers are 32 bytes
    // because of the check above.
    return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

} // namespace lxsb
