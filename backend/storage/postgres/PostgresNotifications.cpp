/*
 * Stores notifications and the reports devices send about them, each call running one prepared
 * statement on the primary. The statements run outside an explicit transaction, so each takes
 * effect by itself and needs no commit. Rows are read by column position, so the order of columns
 * in the prepared statements and the indexes here must change together.
 */
#include "PostgresStorage.h"

#include <pqxx/pqxx>

#include "PostgresPool.h"

namespace eggfall::backend {

bool PostgresStorage::AddNotification(const Notification& n) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    pqxx::result added =
        tx.exec_prepared("add_notification", n.id, n.titleEn, n.descEn, n.titleTr, n.descTr,
                         static_cast<int>(n.unit), n.delay, n.smallIcon, n.largeIcon, n.deletable);
    // The row count tells an added notification from one whose id was taken; a statement that
    // fails throws and never gets here.
    return added.affected_rows() > 0;
  });
}

std::vector<Notification> PostgresStorage::Notifications() {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    std::vector<Notification> notifications;
    for (const pqxx::row& row : tx.exec_prepared("notifications")) {
      Notification n;
      n.id = row[0].as<std::int32_t>();
      n.titleEn = row[1].as<std::string>();
      n.descEn = row[2].as<std::string>();
      n.titleTr = row[3].as<std::string>();
      n.descTr = row[4].as<std::string>();
      // The unit is stored as the enum's number and cast back unchecked, so renumbering TimeUnit
      // would change the meaning of rows already stored.
      n.unit = static_cast<TimeUnit>(row[5].as<int>());
      n.delay = row[6].as<std::int32_t>();
      n.smallIcon = row[7].as<std::string>();
      n.largeIcon = row[8].as<std::string>();
      n.deletable = row[9].as<bool>();
      notifications.push_back(std::move(n));
    }
    return notifications;
  });
}

bool PostgresStorage::RemoveNotification(std::int32_t id) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    return tx.exec_prepared("remove_notification", id).affected_rows() > 0;
  });
}

void PostgresStorage::AddReport(const Report& report) {
  WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    // Only what the caller knows is sent; `seq`, `firstReceivedAtMs` and `count` of the given
    // report are ignored, as the storage sets them.
    tx.exec_prepared("add_report", std::string(ReportKindName(report.kind)), report.userId,
                     report.notificationId, report.timeText, report.receivedAtMs);
    // WithConnection keeps the work's result in a variable, so the lambda must return something;
    // the value is dropped.
    return 0;
  });
}

std::vector<Report> PostgresStorage::Reports(std::optional<ReportKind> kind, std::size_t limit) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    std::vector<Report> reports;
    std::string kindName = kind ? std::string(ReportKindName(*kind)) : std::string();
    for (const pqxx::row& row :
         tx.exec_prepared("reports", kindName, static_cast<std::int64_t>(limit))) {
      Report report;
      report.seq = row[0].as<std::int64_t>();
      // Kinds are stored by name, so changing a name in ReportKindName would orphan older rows: a
      // name matching neither kind is read as Clicked.
      report.kind = ReportKindFromName(row[1].as<std::string>()).value_or(ReportKind::Clicked);
      report.userId = row[2].as<std::string>();
      report.notificationId = row[3].as<std::int32_t>();
      report.timeText = row[4].as<std::string>();
      report.receivedAtMs = row[5].as<std::int64_t>();
      report.firstReceivedAtMs = row[6].as<std::int64_t>();
      report.count = row[7].as<std::int64_t>();
      reports.push_back(std::move(report));
    }
    return reports;
  });
}

}  // namespace eggfall::backend
