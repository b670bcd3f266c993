/*
 * Lists stored runs, optionally only the failed or the suspect ones, as one tab-separated line
 * each, with "-" for an absent verification score or time.
 */
#include "RunsCommand.h"

#include <optional>
#include <ostream>

#include "PrintableText.h"

namespace eggfall::backend {

int Runs(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.words.size() < 2 || options.words[1] != "list") {
    err << "eggfall-server: runs needs list\n";
    return 2;
  }
  auto limit = LimitOption(options, 100, err);
  if (!limit) {
    return 2;
  }
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  if (options.Has("--failed") && options.Has("--suspect")) {
    err << "eggfall-server: runs list takes --failed or --suspect, not both\n";
    return 2;
  }
  // Stays empty without either flag, so no status is passed to select by.
  std::optional<RunStatus> only;
  if (options.Has("--failed")) {
    only = RunStatus::Failed;
  } else if (options.Has("--suspect")) {
    only = RunStatus::Suspect;
  }
  std::vector<StoredRun> runs = storage->Runs(only, *limit);
  // Walks the result backwards, so the last run the storage returned is printed first.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    // A verified score of 0 prints as 0, since the test is for presence, but a verification time
    // of 0 prints as "-" rather than as a moment in 1970.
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
