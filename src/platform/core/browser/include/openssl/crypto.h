// The constant-time comparison of OpenSSL (browser build).
#pragma once

#include <cstddef>

int CRYPTO_memcmp(const void* a, const void* b, std::size_t count);
