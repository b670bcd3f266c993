/*
 * Prints stored runs as tab-separated lines, with the same option checks and return codes as the
 * reports listing.
 */
#include "backend/RunsCommand.h"

#include <ostream>

#include "backend/PrintableText.h"

namespace eggfall::backend {

int Runs(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.words.size() < 2 || options.words[1] != "list") {
    err << "eggfall-server: runs needs list\n";
    return 2;
  }
  std::size_t limit = 100;
  // Without the option 100 runs are asked for; zero and negative values are refused before the
  // storage is opened.
  if (options.Has("--limit")) {
    auto value = IntegerOption(options, "--limit", err);
    if (!value || *value < 1) {
      err << "eggfall-server: --limit must be a positive integer\n";
      return 2;
    }
    limit = static_cast<std::size_t>(*value);
  }
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  std::vector<StoredRun> runs = storage->Runs(options.Has("--failed"), limit);
  // Walks the result backwards, so the run that storage returns first is printed last.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    // Values that are not there yet are printed as "-", which keeps eleven columns on each line.
    // The user id, digest and error go through Printable because they are free text.
    out << run->id << "\t" << FormatUtcMs(run->uploadedAtMs) << "\t" << RunStatusName(run->status)
        << "\t" << Printable(run->userId) << "\t" << run->claimedScore << "\t"
        << (run->verifiedScore ? std::to_string(*run->verifiedScore) : "-") << "\t" << run->frames
        << "\t" << run->recordBytes << "\t"
        << (run->verifiedAtMs > 0 ? FormatUtcMs(run->verifiedAtMs) : "-") << "\t"
        << Printable(run->digest) << "\t" << Printable(run->error) << "\n";
  }
  return 0;
}

}  // namespace eggfall::backend
