/*
 * Finds the passwords in a connection URI and blanks them in text. PasswordsIn gathers the
 * candidates, raw and percent-decoded, and the other functions share it: one masks a message, one
 * tests for presence, one overwrites an argument in place. Empty values are dropped, which the
 * search loops rely on, since an empty string matches everywhere.
 */
#include "RedactPassword.h"

#include <vector>

#include "server/protocol/PercentEncoding.h"

namespace eggfall::backend {

namespace {

std::vector<std::string> PasswordsIn(std::string_view uri) {
  std::vector<std::string> found;
  const auto scheme = uri.find("://");
  if (scheme != std::string_view::npos) {
    const std::string_view rest = uri.substr(scheme + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
    // The last @ ends the user part, so in u:p@q@host the password is p@q.
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
      const std::string_view userinfo = authority.substr(0, at);
      const auto colon = userinfo.find(':');
      if (colon != std::string_view::npos)
        found.emplace_back(userinfo.substr(colon + 1));
    }
  }
  for (auto p = uri.find("password="); p != std::string_view::npos;
       p = uri.find("password=", p + 1)) {
    const std::string_view value = uri.substr(p + 9);
    found.emplace_back(value.substr(0, value.find('&')));
  }
  std::vector<std::string> all;
  for (const std::string& raw : found) {
    if (raw.empty())
      continue;
    all.push_back(raw);
    if (auto decoded = PercentDecode(raw); decoded && !decoded->empty() && *decoded != raw)
      all.push_back(*decoded);
  }
  return all;
}

}  // namespace

std::string RedactPassword(std::string message, std::string_view uri) {
  for (const std::string& secret : PasswordsIn(uri)) {
    // Resumes after the three stars, so a password of * does not match its own replacement
    // forever.
    for (auto p = message.find(secret); p != std::string::npos; p = message.find(secret, p + 3))
      message.replace(p, secret.size(), "***");
  }
  return message;
}

}  // namespace eggfall::backend

namespace eggfall::backend {

bool HasPassword(std::string_view uri) {
  return !PasswordsIn(uri).empty();
}

void HidePasswordInArgument(char* argument) {
  std::string_view text(argument);
  // The secrets are copies, so overwriting the text they came from leaves the search strings
  // intact.
  for (const std::string& secret : PasswordsIn(text)) {
    for (auto p = text.find(secret); p != std::string_view::npos; p = text.find(secret, p + 1)) {
      for (std::size_t i = 0; i < secret.size(); ++i) {
        argument[p + i] = 'x';
      }
    }
  }
}

}  // namespace eggfall::backend
