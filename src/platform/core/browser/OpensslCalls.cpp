// The OpenSSL calls of the protocol and identity code, for the browser: the
// digests on libmd, random bytes from the browser.

#include <md5.h>
#include <sha1.h>
#include <sha2.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <cstring>
#include <new>

// A digest as data: output and block sizes in bytes, plus three functions that take the running
// state as an untyped pointer. Each function casts that pointer back to its own libmd context, so
// a table entry must only ever meet a state that its own init set up.
struct evp_md_st {
  int size;
  int block;
  void (*init)(void* state);
  void (*update)(void* state, const unsigned char* data, std::size_t count);
  void (*final)(unsigned char* digest, void* state);
};

// The type stays null until EVP_DigestInit_ex sets it, which is how update and final recognise a
// context that was never started. It also tells which union member is in use, since the three
// states share the same storage.
struct evp_md_ctx_st {
  const EVP_MD* type = nullptr;
  union {
    MD5_CTX md5;
    SHA1_CTX sha1;
    SHA2_CTX sha2;
  } state;
};

namespace {
const EVP_MD kMd5{MD5_DIGEST_LENGTH, MD5_BLOCK_LENGTH,
                  [](void* s) { MD5Init(static_cast<MD5_CTX*>(s)); },
                  [](void* s, const unsigned char* d, std::size_t n) {
                    MD5Update(static_cast<MD5_CTX*>(s), d, n);
                  },
                  [](unsigned char* out, void* s) { MD5Final(out, static_cast<MD5_CTX*>(s)); }};
const EVP_MD kSha1{SHA1_DIGEST_LENGTH, SHA1_BLOCK_LENGTH,
                   [](void* s) { SHA1Init(static_cast<SHA1_CTX*>(s)); },
                   [](void* s, const unsigned char* d, std::size_t n) {
                     SHA1Update(static_cast<SHA1_CTX*>(s), d, n);
                   },
                   [](unsigned char* out, void* s) { SHA1Final(out, static_cast<SHA1_CTX*>(s)); }};
const EVP_MD kSha256{
    SHA256_DIGEST_LENGTH, SHA256_BLOCK_LENGTH,
    [](void* s) { SHA256Init(static_cast<SHA2_CTX*>(s)); },
    [](void* s, const unsigned char* d, std::size_t n) {
      SHA256Update(static_cast<SHA2_CTX*>(s), d, n);
    },
    [](unsigned char* out, void* s) { SHA256Final(out, static_cast<SHA2_CTX*>(s)); }};
}  // namespace

const EVP_MD* EVP_md5() {
  return &kMd5;
}
const EVP_MD* EVP_sha1() {
  return &kSha1;
}
const EVP_MD* EVP_sha256() {
  return &kSha256;
}
EVP_MD* EVP_MD_fetch(OSSL_LIB_CTX*, const char*, const char*) {
  return nullptr;
}
int EVP_MD_size(const EVP_MD* type) {
  return type ? type->size : -1;
}

EVP_MD_CTX* EVP_MD_CTX_new() {
  return new (std::nothrow) EVP_MD_CTX();
}
void EVP_MD_CTX_free(EVP_MD_CTX* context) {
  delete context;
}
// Sets the type and its state together, so the two always match. It may be called again on a used
// context, even with another digest: the old state is simply overwritten, and HMAC relies on this.
int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE*) {
  if (!context || !type)
    return 0;
  context->type = type;
  type->init(&context->state);
  return 1;
}
int EVP_DigestInit_ex2(EVP_MD_CTX* context, const EVP_MD* type, const OSSL_PARAM*) {
  return EVP_DigestInit_ex(context, type, nullptr);
}
int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, std::size_t count) {
  if (!context || !context->type)
    return 0;
  context->type->update(&context->state, static_cast<const unsigned char*>(data), count);
  return 1;
}
// The type remains set afterwards, so a context must go through init again before it takes the
// next message. The size pointer may be null when the caller already knows the length.
int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size) {
  if (!context || !context->type)
    return 0;
  context->type->final(digest, &context->state);
  if (size)
    *size = static_cast<unsigned int>(context->type->size);
  return 1;
}
// Keeps the context on the stack, so nothing is allocated. The chain stops at the first step that
// fails: a null type gives 0 and leaves digest and size untouched.
int EVP_Digest(const void* data, std::size_t count, unsigned char* digest, unsigned int* size,
               const EVP_MD* type, ENGINE*) {
  EVP_MD_CTX context;
  return EVP_DigestInit_ex(&context, type, nullptr) && EVP_DigestUpdate(&context, data, count) &&
         EVP_DigestFinal_ex(&context, digest, size);
}

// RFC 2104: H((K ^ opad) || H((K ^ ipad) || message)), a key longer than a
// block hashed first.
unsigned char* HMAC(const EVP_MD* type, const void* key, int keyLength, const unsigned char* data,
                    std::size_t count, unsigned char* digest, unsigned int* size) {
  // The limit of 128 is the size of the two block buffers below; a digest with a larger block
  // would overrun them.
  if (!type || keyLength < 0 || type->block > 128)
    return nullptr;
  // Starts as zeros because HMAC pads a short key with zeros to a full block: with a 64-byte
  // block, a 20-byte key leaves 44 of them.
  unsigned char block[128] = {};
  // Strictly longer: with SHA-256, a 64-byte key is used as it is, while a 65-byte key becomes its
  // 32-byte digest followed by 32 zeros.
  if (keyLength > type->block) {
    unsigned int n = 0;
    EVP_Digest(key, static_cast<std::size_t>(keyLength), block, &n, type, nullptr);
  } else if (keyLength > 0) {
    std::memcpy(block, key, static_cast<std::size_t>(keyLength));
  }
  unsigned char pad[128];
  unsigned char inner[EVP_MAX_MD_SIZE];
  unsigned int innerSize = 0;
  EVP_MD_CTX context;
  for (int i = 0; i < type->block; ++i)
    pad[i] = block[i] ^ 0x36;
  EVP_DigestInit_ex(&context, type, nullptr);
  EVP_DigestUpdate(&context, pad, static_cast<std::size_t>(type->block));
  EVP_DigestUpdate(&context, data, count);
  EVP_DigestFinal_ex(&context, inner, &innerSize);
  for (int i = 0; i < type->block; ++i)
    pad[i] = block[i] ^ 0x5c;
  // The inner digest already sits in its own buffer, so the same context can start over for the
  // outer hash.
  EVP_DigestInit_ex(&context, type, nullptr);
  EVP_DigestUpdate(&context, pad, static_cast<std::size_t>(type->block));
  EVP_DigestUpdate(&context, inner, innerSize);
  EVP_DigestFinal_ex(&context, digest, size);
  return digest;
}

// Collects the differences of all bytes instead of stopping at the first, and reads through
// volatile so the loop is not cut short; the time then does not tell where the inputs differ. The
// result is only zero or nonzero, not an order: 0x41 against 0x43 gives 2.
int CRYPTO_memcmp(const void* a, const void* b, std::size_t count) {
  const auto* x = static_cast<const volatile unsigned char*>(a);
  const auto* y = static_cast<const volatile unsigned char*>(b);
  unsigned char differ = 0;
  for (std::size_t i = 0; i < count; ++i)
    differ |= x[i] ^ y[i];
  return differ;
}

EVP_PKEY* EVP_PKEY_new_raw_private_key(int, ENGINE*, const unsigned char*, std::size_t) {
  return nullptr;
}
EVP_PKEY* EVP_PKEY_new_raw_public_key(int, ENGINE*, const unsigned char*, std::size_t) {
  return nullptr;
}
int EVP_PKEY_get_raw_public_key(const EVP_PKEY*, unsigned char*, std::size_t*) {
  return 0;
}
// Nothing to release, as neither key function above ever makes a key.
void EVP_PKEY_free(EVP_PKEY*) {}
int EVP_DigestSignInit(EVP_MD_CTX*, EVP_PKEY_CTX**, const EVP_MD*, ENGINE*, EVP_PKEY*) {
  return 0;
}
int EVP_DigestSign(EVP_MD_CTX*, unsigned char*, std::size_t*, const unsigned char*, std::size_t) {
  return 0;
}
int EVP_DigestVerifyInit(EVP_MD_CTX*, EVP_PKEY_CTX**, const EVP_MD*, ENGINE*, EVP_PKEY*) {
  return 0;
}
int EVP_DigestVerify(EVP_MD_CTX*, const unsigned char*, std::size_t, const unsigned char*,
                     std::size_t) {
  return 0;
}

// Returns 1 only when the whole buffer is filled. On 0, earlier chunks may already be written, so
// the buffer must not be used.
int RAND_bytes(unsigned char* out, int count) {
  // getentropy gives at most 256 bytes a call.
  for (int done = 0; done < count;) {
    // A request for 600 bytes goes out as 256, 256 and 88.
    const int chunk = count - done < 256 ? count - done : 256;
    if (getentropy(out + done, static_cast<std::size_t>(chunk)) != 0)
      return 0;
    done += chunk;
  }
  return 1;
}
