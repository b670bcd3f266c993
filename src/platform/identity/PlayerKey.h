#pragma once

#include <string>
#include <string_view>

namespace eggfall {

/// The player's own key pair, made on the device. The game server registers
/// its public half with the first run ticket for the player's id and from
/// then on takes tickets, run uploads and name changes for that id only when
/// this key signed them, so the id is the player's and nobody else's
/// (whoever holds the game's shared key). Ed25519: the public key is 64
/// lower-case hex digits, a signature 128.
class PlayerKey {
 public:
  virtual ~PlayerKey() = default;
  virtual const std::string& publicKeyHex() const = 0;
  /// The signature of `message`, or empty when signing failed.
  virtual std::string SignHex(std::string_view message) const = 0;
};

}  // namespace eggfall
