/*
 * Carries out the notifications command in one pass: check the verb, open the storage, then list,
 * remove or add. Listing needs no further options, while remove and add share the --id check. Add
 * fills a Notification field by field and hands it to the storage only after every check has
 * passed.
 */
#include "NotificationsCommand.h"

#include <ostream>

namespace eggfall::backend {

int Notifications(const Options& options, std::ostream& out, std::ostream& err) {
  // A missing verb becomes an empty string, which the check below refuses like an unknown one.
  std::string verb = options.words.size() > 1 ? options.words[1] : "";
  if (verb != "add" && verb != "list" && verb != "remove") {
    err << "eggfall-server: notifications needs add, list or remove\n";
    return 2;
  }
  auto storage = OpenFromOptions(options, err);
  if (!storage) {
    return 1;
  }
  if (verb == "list") {
    for (const Notification& n : storage->Notifications()) {
      out << n.id << "\t" << TimeUnitName(n.unit) << " " << n.delay << "\t"
          << (n.deletable ? "deletable" : "undeletable") << "\ten: " << n.titleEn << " / "
          << n.descEn << "\ttr: " << n.titleTr << " / " << n.descTr << "\ticons: " << n.smallIcon
          << " " << n.largeIcon << "\n";
    }
    return 0;
  }
  auto id = IntegerOption(options, "--id", err);
  // Covers a missing, malformed or negative id; 0 is accepted.
  if (!id || *id < 0) {
    err << "eggfall-server: --id N (a non-negative integer) is required\n";
    return 2;
  }
  if (verb == "remove") {
    if (!storage->RemoveNotification(*id)) {
      err << "eggfall-server: no notification with id " << *id << "\n";
      return 1;
    }
    out << "removed notification " << *id << "\n";
    return 0;
  }
  Notification n;
  n.id = *id;
  n.titleEn = options.Get("--title-en").value_or("");
  n.descEn = options.Get("--desc-en").value_or("");
  // A notification without Turkish texts shows the English ones there too.
  n.titleTr = options.Get("--title-tr").value_or(n.titleEn);
  // Each Turkish text falls back alone: with --title-tr but no --desc-tr, the Turkish title goes
  // with the English description.
  n.descTr = options.Get("--desc-tr").value_or(n.descEn);
  n.smallIcon = options.Get("--small-icon").value_or("");
  n.largeIcon = options.Get("--large-icon").value_or("");
  // An omitted title and an empty one both arrive here as empty; descriptions and icons may stay
  // empty.
  if (n.titleEn.empty()) {
    err << "eggfall-server: --title-en is required\n";
    return 2;
  }
  auto unit = TimeUnitFromName(options.Get("--unit").value_or(""));
  if (!unit) {
    err << "eggfall-server: --unit must be one of MILISECONDS SECONDS MINUTES HOURS DAYS MONTHS "
           "YEARS\n";
    return 2;
  }
  n.unit = *unit;
  auto delay = IntegerOption(options, "--delay", err);
  if (!delay || *delay < 0) {
    err << "eggfall-server: --delay N (a non-negative integer) is required\n";
    return 2;
  }
  n.delay = *delay;
  if (options.Has("--deletable") && options.Has("--undeletable")) {
    err << "eggfall-server: give --deletable or --undeletable, not both\n";
    return 2;
  }
  // With neither flag the notification is deletable.
  n.deletable = !options.Has("--undeletable");
  if (!storage->AddNotification(n)) {
    err << "eggfall-server: a notification with id " << n.id << " exists; remove it first\n";
    return 1;
  }
  out << "added notification " << n.id << "\n";
  return 0;
}

}  // namespace eggfall::backend
