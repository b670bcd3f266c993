#pragma once

#include <string>
#include <string_view>

namespace eggfall {

// A player's own key beside the game's shared one. The shared key ships in
// every copy of the game, so it proves only that a request has the game's
// form; the player's key (made on the device, registered with the first run
// ticket for the id: trust on first use) proves the request is that
// player's. Requests carry it in query keys of their own, which a server
// that speaks only the protocol ignores:
//   getRunTicket  &playerKey=<64 hex>&playerSig=<128 hex>
//   uploadRun     &playerSig=<128 hex>
//   login         &playerSig=<128 hex>
// Each signature is Ed25519 over the request's own values, length-framed
// (FramedText) behind a label, so no signature of one request serves for
// another.
inline constexpr std::string_view kPlayerKeyKey = "playerKey";
inline constexpr std::string_view kPlayerSigKey = "playerSig";

std::string PlayerTicketText(std::string_view userId, std::string_view playerKeyHex);
std::string PlayerUploadText(std::string_view userId, std::string_view nonce,
                             std::string_view bodyDigestHex);
std::string PlayerLoginText(std::string_view userId, std::string_view firstName,
                            std::string_view lastName);

bool IsPlayerKeyHex(std::string_view text);
bool IsPlayerSignatureHex(std::string_view text);

// Whether `signatureHex` is the signature of `message` by the key
// `publicKeyHex`. False for anything malformed.
bool VerifyPlayerSignature(std::string_view publicKeyHex, std::string_view message,
                           std::string_view signatureHex);

// `url` with the player key fragments appended (each left out when empty).
std::string WithPlayerSignature(std::string url, std::string_view signatureHex,
                                std::string_view playerKeyHex = {});

}  // namespace eggfall
