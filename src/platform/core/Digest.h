#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace eggfall {

/// SHA-256 of `bytes`, for checksums and state digests in game code (which
/// never reaches the crypto library itself).
std::array<std::uint8_t, 32> Sha256(std::string_view bytes);
// (The hex form of one buffer is the protocol library's Sha256Hex; a second
// definition here would clash with it in every program that links both.)

/// Feeds bytes into one SHA-256 in pieces (a state digest made of many
/// values without building one string first).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void Add(std::string_view bytes);
  /// Ends the stream; 64 lower-case hexadecimal digits.
  std::string FinishHex();

 private:
  void* context_;
};

}  // namespace eggfall
