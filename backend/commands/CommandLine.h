#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace eggfall::backend {

// The server's command line:
//   serve --listen HOST:PORT --database DB [--key-file FILE] [--threads N]
//         [--access-log FILE|-|off] [--page-limit N] [--read-database URI]...
//   notifications add|list|remove --database DB ...
//   reports list --database DB [--kind sent|clicked] [--limit N]
//   --help
// The shared key comes from --key-file or EGGFALL_SERVER_KEY; there is no
// built-in key, and serve refuses to start without one. Returns the process
// exit status; messages go to `out` and `err`.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The text of --help.
std::string HelpText();

}  // namespace eggfall::backend
