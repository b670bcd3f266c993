#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/social/SocialNetwork.h"

namespace eggfall {

class Log;

/// What the desktop stand-in remembers between starts: the last profile
/// the player signed in with (it fills the sign-in screen) and, while
/// signed in, the access token.
struct SocialSession {
  std::string userId;
  std::string firstName, lastName, email;
  /// Granted permissions; meaningful while `signedIn`.
  std::vector<std::string> permissions;
  bool signedIn = false;

  std::optional<SocialAccessToken> Token() const;
  friend bool operator==(const SocialSession&, const SocialSession&) = default;
};

/// The session file in the data folder ("social_session.json"), written
/// atomically. A file that cannot be read as a session (cut short, edited,
/// from a newer game) is logged, moved aside to ".corrupt" so nothing is
/// lost, and the player starts signed out.
class SocialSessionStore {
 public:
  static constexpr const char* kFileName = "social_session.json";
  /// Longest user id and name the file may hold (the game server's limits).
  static constexpr std::size_t kMaxIdBytes = 128;
  static constexpr std::size_t kMaxNameBytes = 100;

  SocialSessionStore(std::string dataFolder, Log& log);

  /// The stored session, or a signed-out one when there is none or it is
  /// unreadable.
  SocialSession Load();
  /// Writes the session; false (logged) when it could not be written.
  bool Save(const SocialSession& session);

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  Log& log_;
};

/// The stable user id of a profile: the same first and last name (letter
/// case and surrounding blanks aside) give the same 15-digit id on every
/// start and every machine.
std::string ProfileIdFor(const std::string& firstName, const std::string& lastName);
/// A made-up address for a profile, "first.last@eggfall.example".
std::string ProfileEmailFor(const std::string& firstName, const std::string& lastName);

}  // namespace eggfall
