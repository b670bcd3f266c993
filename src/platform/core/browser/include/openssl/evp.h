// The part of OpenSSL's digest interface the game's protocol code calls,
// for the browser build, where OpenSSL is not there: MD5, SHA-1 and SHA-256
// come from libmd, built from its Debian source with emcc.
#pragma once

#include <cstddef>

#define EVP_MAX_MD_SIZE 64

struct evp_md_st;
struct evp_md_ctx_st;
typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;
struct ossl_lib_ctx_st;
typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
struct engine_st;
typedef struct engine_st ENGINE;
struct ossl_param_st;
typedef struct ossl_param_st OSSL_PARAM;

const EVP_MD* EVP_md5();
const EVP_MD* EVP_sha1();
const EVP_MD* EVP_sha256();
/// No provider to fetch from: always null, so callers take the built-in one.
EVP_MD* EVP_MD_fetch(OSSL_LIB_CTX* context, const char* name, const char* properties);
int EVP_MD_size(const EVP_MD* type);

EVP_MD_CTX* EVP_MD_CTX_new();
void EVP_MD_CTX_free(EVP_MD_CTX* context);
int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine);
int EVP_DigestInit_ex2(EVP_MD_CTX* context, const EVP_MD* type, const OSSL_PARAM* params);
int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, std::size_t count);
int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size);
int EVP_Digest(const void* data, std::size_t count, unsigned char* digest, unsigned int* size,
               const EVP_MD* type, ENGINE* engine);

// Keys. The browser build has no Ed25519 yet: no key is ever made from
// bytes (null), so no signature is made and every verification fails
// closed; the game then plays without the player's own key, as an id
// without a registered key does.
struct evp_pkey_st;
typedef struct evp_pkey_st EVP_PKEY;
struct evp_pkey_ctx_st;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;
#define EVP_PKEY_ED25519 1087

EVP_PKEY* EVP_PKEY_new_raw_private_key(int type, ENGINE* engine, const unsigned char* key,
                                       std::size_t length);
EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* engine, const unsigned char* key,
                                      std::size_t length);
int EVP_PKEY_get_raw_public_key(const EVP_PKEY* key, unsigned char* out, std::size_t* length);
void EVP_PKEY_free(EVP_PKEY* key);
int EVP_DigestSignInit(EVP_MD_CTX* context, EVP_PKEY_CTX** keyContext, const EVP_MD* type,
                       ENGINE* engine, EVP_PKEY* key);
int EVP_DigestSign(EVP_MD_CTX* context, unsigned char* signature, std::size_t* length,
                   const unsigned char* message, std::size_t count);
int EVP_DigestVerifyInit(EVP_MD_CTX* context, EVP_PKEY_CTX** keyContext, const EVP_MD* type,
                         ENGINE* engine, EVP_PKEY* key);
int EVP_DigestVerify(EVP_MD_CTX* context, const unsigned char* signature, std::size_t length,
                     const unsigned char* message, std::size_t count);
