/*
 * Keeps the player's social sign-in between starts as one small JSON file, and makes up an id and
 * an address for a typed name. Load reads the bytes with a size limit and hands them to Parse,
 * which checks each value before it is accepted; a file that fails either step is renamed aside
 * and the caller gets an empty, signed-out session. Save writes the same keys that Parse demands,
 * so the two have to change together. The id and address helpers keep no state: equal folded names
 * give equal results.
 */
#include "platform/social/SocialSessionStore.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
constexpr int kVersion = 1;
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxPermissions = 32;

// Accepts a string within maxBytes that holds no control characters. The bytes are compared as
// unsigned, so those of multi-byte UTF-8 characters (0x80 and up) pass.
bool CleanText(const nlohmann::json& value, std::size_t maxBytes, bool mayBeEmpty) {
  if (!value.is_string())
    return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() > maxBytes || (!mayBeEmpty && text.empty()))
    return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f)
      return false;
  return true;
}

// Reads a session, or says why it cannot.
std::optional<std::string> Parse(const std::string& bytes, SocialSession& out) {
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // check turns into a reason for the log.
  const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return "not a JSON object";
  if (!doc.contains("version") || !doc["version"].is_number_integer() ||
      doc["version"].get<long long>() != kVersion)
    return "unknown version";
  // Filled separately and moved to `out` at the very end, so a file that fails halfway leaves the
  // caller's session untouched.
  SocialSession session;
  const auto text = [&](const char* key, std::size_t max, bool mayBeEmpty,
                        std::string& field) -> bool {
    if (!doc.contains(key) || !CleanText(doc[key], max, mayBeEmpty))
      return false;
    field = doc[key].get<std::string>();
    return true;
  };
  if (!text("user_id", SocialSessionStore::kMaxIdBytes, false, session.userId))
    return "bad user_id";
  if (!text("first_name", SocialSessionStore::kMaxNameBytes, true, session.firstName) ||
      !text("last_name", SocialSessionStore::kMaxNameBytes, true, session.lastName) ||
      !text("email", SocialSessionStore::kMaxNameBytes * 2, true, session.email))
    return "bad name or email";
  if (!doc.contains("signed_in") || !doc["signed_in"].is_boolean())
    return "bad signed_in";
  session.signedIn = doc["signed_in"].get<bool>();
  if (!doc.contains("permissions") || !doc["permissions"].is_array() ||
      doc["permissions"].size() > kMaxPermissions)
    return "bad permissions";
  // One bad entry refuses the whole session instead of being dropped from the list.
  for (const auto& permission : doc["permissions"]) {
    if (!CleanText(permission, 64, false))
      return "bad permissions";
    session.permissions.push_back(permission.get<std::string>());
  }
  out = std::move(session);
  return std::nullopt;
}

// Strips outer blanks and lowers the case, so "  Ann " and "ann" become the same text before
// hashing. The casts matter: tolower is undefined for negative char values.
std::string Folded(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos)
    return "";
  const std::size_t end = text.find_last_not_of(' ');
  std::string folded = text.substr(begin, end - begin + 1);
  for (char& c : folded)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Leaves letters and digits only: "Mary-Jane" becomes "maryjane". The result may be empty, which
// ProfileEmailFor has to handle.
std::string AddressPart(const std::string& name) {
  std::string part;
  for (char c : Folded(name))
    if (std::isalnum(static_cast<unsigned char>(c)))
      part += c;
  return part;
}
}  // namespace

// A signed-out session may still hold a user id and names for the sign-in screen, so `signedIn`
// alone decides whether there is a token.
std::optional<SocialAccessToken> SocialSession::Token() const {
  if (!signedIn)
    return std::nullopt;
  return SocialAccessToken{userId, permissions};
}

// path_ is built from folder_, not from the moved-from argument, so folder_ has to stay declared
// before path_.
SocialSessionStore::SocialSessionStore(std::string dataFolder, Log& log)
    : folder_(std::move(dataFolder)), path_(FileSystem::Join(folder_, kFileName)), log_(log) {}

// A missing file is the normal first start and is not logged.
SocialSession SocialSessionStore::Load() {
  if (!FileSystem::FileExists(path_))
    return {};
  std::string bytes;
  std::optional<std::string> problem = FileSystem::ReadFile(path_, bytes, kMaxFileBytes);
  SocialSession session;
  if (!problem)
    problem = Parse(bytes, session);
  if (!problem)
    return session;
  const std::string aside = path_ + ".corrupt";
  // C leaves renaming onto an existing name to the implementation, so an earlier set-aside file is
  // removed first; just the latest one is kept.
  std::remove(aside.c_str());
  const bool moved = std::rename(path_.c_str(), aside.c_str()) == 0;
  log_.Error("Social sign-in file " + path_ + " is unreadable (" + *problem +
             "); starting signed out" + (moved ? ", the file is kept as " + aside : ""));
  return {};
}

bool SocialSessionStore::Save(const SocialSession& session) {
  // The folder has to exist first, because the atomic write creates its temporary file in it.
  if (auto problem = FileSystem::CreateDirectory(folder_)) {
    log_.Error("Social sign-in not remembered: " + *problem);
    return false;
  }
  const nlohmann::json doc = {{"version", kVersion},
                              {"user_id", session.userId},
                              {"first_name", session.firstName},
                              {"last_name", session.lastName},
                              {"email", session.email},
                              {"signed_in", session.signedIn},
                              {"permissions", session.permissions}};
  if (auto problem = FileSystem::WriteFileAtomic(path_, doc.dump(2) + "\n")) {
    log_.Error("Social sign-in not remembered: " + *problem);
    return false;
  }
  return true;
}

std::string ProfileIdFor(const std::string& firstName, const std::string& lastName) {
  // FNV-1a over the folded names: stable across builds and machines.
  std::uint64_t hash = 1469598103934665603ull;
  // The separator keeps the boundary between the names in the hash: "ab" + "c" and "a" + "bc"
  // would otherwise give the same id.
  for (char c : Folded(firstName) + '\x1f' + Folded(lastName)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // The remainder is below 9 * kLow, so the sum runs from 100000000000000 to 999999999999999 and
  // needs no padding.
  constexpr std::uint64_t kLow = 100000000000000ull;  // 15 digits
  return std::to_string(kLow + hash % (9 * kLow));
}

// "Ann" and "Lee" give the local part "ann.lee", a last name alone gives "lee" without the dot,
// and two empty parts give "player".
std::string ProfileEmailFor(const std::string& firstName, const std::string& lastName) {
  std::string local = AddressPart(firstName);
  const std::string last = AddressPart(lastName);
  if (!last.empty())
    local += (local.empty() ? "" : ".") + last;
  return (local.empty() ? std::string("player") : local) + "@eggfall.example";
}

}  // namespace eggfall
