/*
 * Stores the notification definitions and the reports of them being sent or clicked. Changes to
 * definitions take writeMutex_ and run in a transaction on the one writer connection, while
 * reports go through the write group. Both listings run on a connection that Read supplies and
 * copy the rows out before it returns. Reports are folded into one row per user, notification and
 * kind, so a repeat raises a count instead of adding a row.
 */
#include "SqliteStorage.h"

#include <sqlite3.h>

#include <mutex>

#include "SqliteConnection.h"
#include "SqliteWriteGroup.h"

namespace eggfall::backend {

// An id already in the table gives false and leaves the stored row as it was. The check and the
// insert share one transaction under the lock, so no other writer can take the id in between.
bool SqliteStorage::AddNotification(const Notification& n) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto exists = writer_->Prepare("SELECT 1 FROM notifications WHERE id = ?1");
    exists.Bind(1, std::int64_t{n.id});
    if (exists.Step()) {
      return false;
    }
    auto insert = writer_->Prepare(
        "INSERT INTO notifications (id, title_en, desc_en, title_tr, desc_tr, time_format, delay, "
        "s_icon, l_icon, is_deletable) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.Bind(1, std::int64_t{n.id}).Bind(2, n.titleEn).Bind(3, n.descEn).Bind(4, n.titleTr);
    insert.Bind(5, n.descTr).Bind(6, std::int64_t{static_cast<int>(n.unit)});
    insert.Bind(7, std::int64_t{n.delay}).Bind(8, n.smallIcon).Bind(9, n.largeIcon);
    insert.Bind(10, std::int64_t{n.deletable ? 1 : 0});
    insert.Step();
    return true;
  });
}

std::vector<Notification> SqliteStorage::Notifications() {
  return Read([&](Connection& connection) {
    auto list = connection.Prepare(
        "SELECT id, title_en, desc_en, title_tr, desc_tr, time_format, delay, s_icon, l_icon, "
        "is_deletable FROM notifications ORDER BY id");
    std::vector<Notification> notifications;
    while (list.Step()) {
      Notification n;
      n.id = static_cast<std::int32_t>(list.Integer(0));
      n.titleEn = list.Text(1);
      n.descEn = list.Text(2);
      n.titleTr = list.Text(3);
      n.descTr = list.Text(4);
      n.unit = static_cast<TimeUnit>(list.Integer(5));
      n.delay = static_cast<std::int32_t>(list.Integer(6));
      n.smallIcon = list.Text(7);
      n.largeIcon = list.Text(8);
      n.deletable = list.Integer(9) != 0;
      notifications.push_back(std::move(n));
    }
    return notifications;
  });
}

bool SqliteStorage::RemoveNotification(std::int32_t id) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto remove = writer_->Prepare("DELETE FROM notifications WHERE id = ?1");
    remove.Bind(1, std::int64_t{id});
    remove.Step();
    // SQLite reports the rows of the connection's latest finished write, so this is read under the
    // lock and before another statement writes. An unknown id gives 0 and so false.
    return sqlite3_changes(writer_->db_) > 0;
  });
}

void SqliteStorage::AddReport(const Report& report) {
  writeGroup_->Run([&] {
    // A first report binds ?5 to both times and starts the count at 1. A repeat leaves
    // first_received_at_ms alone, and max() keeps the latest time from moving back when an older
    // report arrives late. With rows 1, 2 and 3 stored, a repeat of row 1 takes seq 4.
    auto insert = writer_->Prepare(
        "INSERT INTO notification_reports (kind, user_id, notification_id, time_text, "
        "first_received_at_ms, received_at_ms, count) VALUES (?1, ?2, ?3, ?4, ?5, ?5, 1) "
        "ON CONFLICT (user_id, notification_id, kind) DO UPDATE SET count = count + 1, "
        "time_text = excluded.time_text, "
        "received_at_ms = max(received_at_ms, excluded.received_at_ms), "
        // The row is now the latest reported, also against a row reported
        // in the same millisecond.
        "seq = (SELECT max(seq) FROM notification_reports) + 1");
    insert.Bind(1, ReportKindName(report.kind)).Bind(2, report.userId);
    insert.Bind(3, std::int64_t{report.notificationId}).Bind(4, report.timeText);
    insert.Bind(5, report.receivedAtMs);
    insert.Step();
  });
}

std::vector<Report> SqliteStorage::Reports(std::optional<ReportKind> kind, std::size_t limit) {
  return Read([&](Connection& connection) {
    // The inner query picks the newest rows up to the limit and the outer one turns them oldest
    // first: of times 10, 20 and 30 with a limit of 2, the result is 20, 30.
    auto list = connection.Prepare(
        "SELECT seq, kind, user_id, notification_id, time_text, received_at_ms, "
        "first_received_at_ms, count FROM ("
        "SELECT * FROM notification_reports WHERE ?1 = '' OR kind = ?1 "
        "ORDER BY received_at_ms DESC, seq DESC LIMIT ?2) ORDER BY received_at_ms, seq");
    list.Bind(1, kind ? ReportKindName(*kind) : std::string_view());
    list.Bind(2, static_cast<std::int64_t>(limit));
    std::vector<Report> reports;
    while (list.Step()) {
      Report report;
      report.seq = list.Integer(0);
      report.kind = ReportKindFromName(list.Text(1)).value_or(ReportKind::Clicked);
      report.userId = list.Text(2);
      report.notificationId = static_cast<std::int32_t>(list.Integer(3));
      report.timeText = list.Text(4);
      report.receivedAtMs = list.Integer(5);
      report.firstReceivedAtMs = list.Integer(6);
      report.count = list.Integer(7);
      reports.push_back(std::move(report));
    }
    return reports;
  });
}

}  // namespace eggfall::backend
