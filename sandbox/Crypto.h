// Hashing and random tokens (OpenSSL libcrypto).
#pragma once

#include <string>
#include <string_view>

namespace lxsb {

// Lower-case hex SHA-256 digest.
std::string sha256Hex(std::string_view bytes);
// `bytes` random bytes from the system generator, hex encoded.
std::string randomHex(std::size_t bytes);

// A password stored as PBKDF2-HMAC-SHA256 with a per-user random salt.
struct PasswordHash {
    std::string saltHex;
    std::string hashHex;
    int iterations = 0;
};

PasswordHash hashPassword(std::string_view password, int iterations);
// Recomputes the hash with the stored salt and iterations and compares in constant time.
bool verifyPassword(std::string_view password, const PasswordHash& stored);

} // namespace lxsb
