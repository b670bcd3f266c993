#pragma once

#include <string>
#include <string_view>

namespace eggfall::backend {

// Returns `message` with the password of the PostgreSQL connection URI `uri`
// (the "user:password@" part, or a "password=" query value), as written and
// percent-decoded, replaced by "***". libpq may quote parts of a URI it
// cannot use, and database errors end up in logs and on the terminal.
std::string RedactPassword(std::string message, std::string_view uri);

}  // namespace eggfall::backend

namespace eggfall::backend {

// Whether the connection URI `uri` carries a password.
bool HasPassword(std::string_view uri);

// Overwrites, in place, every password in the command-line argument
// `argument` with "x", so the process list does not show it for the whole
// run (the program keeps its own copy).
void HidePasswordInArgument(char* argument);

}  // namespace eggfall::backend
