/*
 * Loads or makes an Ed25519 key from a small hex file and signs messages with it. Opening reads
 * the seed text, decodes it and builds an OpenSSL key. When an existing file yields no key, it
 * must first be copied aside; then, as for a missing file, a random seed goes through the same
 * key-building step and is saved before the object is made. The public half is derived from the
 * key at each start, so the file needs to hold just the seed. Each failure that ends the opening
 * is logged and gives null.
 */
#include "platform/identity/FilePlayerKey.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/core/Log.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

// Owns the OpenSSL key, so the early returns in Open release it. EVP_PKEY_free accepts null, so an
// unfilled Pkey can be destroyed too.
struct FilePlayerKey::Pkey {
  EVP_PKEY* key = nullptr;
  ~Pkey() { EVP_PKEY_free(key); }
};

namespace {

constexpr std::size_t kSeedBytes = 32;
// The file holds the seed's 64 hex digits and a newline; anything larger is
// not ours.
constexpr std::size_t kMaxFileBytes = 256;

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Reads two digits per byte: "1f" gives 1 * 16 + 15 = 31. An odd length or a character outside 0-9
// and a-f, upper case included, gives nullopt. Empty text decodes to an empty string, which the
// size check in Open turns away.
std::optional<std::string> Unhex(std::string_view text) {
  if (text.size() % 2 != 0)
    return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9')
        return c - '0';
      if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
      return -1;
    };
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// The caller owns the result, which is null when OpenSSL refuses the seed. For Ed25519 the raw
// private key is the 32-byte seed itself.
EVP_PKEY* KeyFromSeed(const std::string& seed) {
  return EVP_PKEY_new_raw_private_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
}

// Written so that the key never sits in a file others may read, not even
// for a moment: a new file made 0600, flushed, then renamed into place.
std::optional<std::string> WritePrivate(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  ::unlink(temporary.c_str());
  // The mode counts only when open creates the file, so O_EXCL matters: it fails if something
  // already has this name, rather than reusing a file with looser permissions.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return "cannot create " + temporary + ": " + std::strerror(errno);
  // A short write counts as a failure. The fsync comes before the rename, so the final name does
  // not point to text still waiting to reach the disk.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot write " + path + ": " + why;
  }
  return std::nullopt;
}

}  // namespace

FilePlayerKey::FilePlayerKey(std::unique_ptr<Pkey> key, std::string publicHex)
    : key_(std::move(key)), publicHex_(std::move(publicHex)) {}

// Defaulted here because unique_ptr can delete Pkey only where the type is complete.
FilePlayerKey::~FilePlayerKey() = default;

std::unique_ptr<FilePlayerKey> FilePlayerKey::Open(const std::string& path, Log& log) {
  auto pkey = std::make_unique<Pkey>();
  if (FileSystem::FileExists(path)) {
    std::string text;
    std::optional<std::string> problem = FileSystem::ReadFile(path, text, kMaxFileBytes);
    if (!problem) {
      // Without this the saved newline would make 65 characters, an odd length that Unhex refuses.
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
      std::optional<std::string> seed = Unhex(text);
      if (seed && seed->size() == kSeedBytes)
        pkey->key = KeyFromSeed(*seed);
      if (!pkey->key)
        problem = "it does not hold a key";
    }
    if (pkey->key) {
      struct stat info {};
      // The mask picks the group and other bits: 0644 & 077 is 044, so the file is tightened,
      // while 0600 gives 0.
      if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
        ::chmod(path.c_str(), 0600);
        log.Warning("The player key file " + path +
                    " could be read by others; it is now readable by this user alone");
      }
    } else {
      // The problem text is set whenever this branch runs, by the failed read or by the missing
      // key. Returning here keeps the code below from replacing a file that has no copy.
      std::string keptAt;
      if (auto error = FileSystem::KeepCopyBeside(path, "damaged", 5, keptAt)) {
        log.Error("The player key file " + path + " is unreadable (" + *problem +
                  ") and could not be kept aside (" + *error +
                  "); it is left as it is and this game signs nothing");
        return nullptr;
      }
      log.Error("The player key file " + path + " is unreadable (" + *problem +
                "); it is kept as " + keptAt +
                " and a new key is made: the game server refuses it for an id the old key "
                "registered until its operator resets that id's key");
    }
  }
  // Reached without a key when the file was missing or its damaged text is now kept aside.
  if (!pkey->key) {
    unsigned char seed[kSeedBytes];
    if (RAND_bytes(seed, sizeof seed) != 1) {
      log.Error("No random bytes for a player key; this game signs nothing");
      return nullptr;
    }
    const std::string bytes(reinterpret_cast<const char*>(seed), sizeof seed);
    pkey->key = KeyFromSeed(bytes);
    if (!pkey->key) {
      log.Error("A player key could not be made; this game signs nothing");
      return nullptr;
    }
    // On a first start the data folder may not be there yet: the key is
    // made before anything else is saved.
    const std::size_t slash = path.rfind('/');
    // A path with no slash, or with its one slash at the start, has no folder to create.
    std::optional<std::string> error;
    if (slash != std::string::npos && slash > 0)
      error = FileSystem::CreateDirectory(path.substr(0, slash));
    if (!error)
      error = WritePrivate(path, Hex(seed, sizeof seed) + "\n");
    if (error) {
      // An unsaved key is dropped: the next start could not load it and would sign with a
      // different one.
      log.Error("The player key is not kept (" + *error + "); this game signs nothing");
      return nullptr;
    }
    log.Info("A player key was made and kept in " + path);
  }
  unsigned char publicKey[32];
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  std::size_t length = sizeof publicKey;
  if (EVP_PKEY_get_raw_public_key(pkey->key, publicKey, &length) != 1 || length != 32) {
    log.Error("The player key has no public half; this game signs nothing");
    return nullptr;
  }
  return std::unique_ptr<FilePlayerKey>(new FilePlayerKey(std::move(pkey), Hex(publicKey, 32)));
}

// Ed25519 takes the whole message in one call and no separate digest, hence the null digest type.
// The 64 signature bytes become 128 hex digits.
std::string FilePlayerKey::SignHex(std::string_view message) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context)
    return {};
  unsigned char signature[64];
  std::size_t length = sizeof signature;
  const bool signedOk =
      EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->key) == 1 &&
      EVP_DigestSign(context, signature, &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  return signedOk && length == 64 ? Hex(signature, 64) : std::string();
}

}  // namespace eggfall
