// HMAC over the digests of openssl/evp.h (browser build).
#pragma once

#include <openssl/evp.h>

unsigned char* HMAC(const EVP_MD* type, const void* key, int keyLength, const unsigned char* data,
                    std::size_t count, unsigned char* digest, unsigned int* size);
