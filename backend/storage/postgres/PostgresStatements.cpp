#include "PostgresStatements.h"

#include <utility>

namespace eggfall::backend {
namespace {

// Statements prepared on every connection. The writes notify in the same
// statement, so the notification is delivered exactly when the change commits.
const std::pair<const char*, const char*> kStatements[] = {
    {"find",
     "SELECT pid, score, reached_seq, id, first_name, last_name, verified_score FROM players "
     "WHERE id = $1"},
    {"by_pids",
     "SELECT pid, score, reached_seq, id, first_name, last_name, verified_score FROM players "
     "WHERE pid = ANY($1::bigint[])"},
    {"rename",
     "UPDATE players SET first_name = $2, last_name = $3, updated_at = now() WHERE id = $1 "
     "RETURNING pid, score, reached_seq"},
    {"insert",
     "WITH i AS (INSERT INTO players (id, first_name, last_name, score, reached_seq) "
     "VALUES ($1, $2, $3, $4, nextval('eggfall_reached_seq')) ON CONFLICT (id) DO NOTHING "
     "RETURNING pid, score, reached_seq) "
     "SELECT pid, score, reached_seq, pg_notify('eggfall_scores', "
     "pid || ',' || score || ',' || reached_seq) FROM i"},
    {"ranked", "SELECT pid, score, reached_seq FROM players"},
    // Group commit of score uploads ($1 ids, $2 scores, $3 reached_seq values,
    // one per distinct player). Rows are locked in id order, the order every
    // process sends, so two processes' batches do not deadlock.
    {"next_seqs", "SELECT nextval('eggfall_reached_seq') FROM generate_series(1, $1::integer)"},
    {"raise_batch",
     "UPDATE players p SET score = t.score, reached_seq = t.seq, updated_at = now() "
     "FROM unnest($1::text[], $2::integer[], $3::bigint[]) AS t(id, score, seq) "
     "WHERE p.id = t.id AND p.score < t.score RETURNING p.pid, p.score, p.reached_seq, p.id"},
    {"find_batch",
     "SELECT pid, score, reached_seq, id FROM players WHERE id = ANY($1::text[]) ORDER BY id"},
    {"insert_batch",
     "INSERT INTO players (id, score, reached_seq) "
     "SELECT id, score, seq FROM unnest($1::text[], $2::integer[], $3::bigint[]) "
     "AS t(id, score, seq) ORDER BY id ON CONFLICT (id) DO NOTHING "
     "RETURNING pid, score, reached_seq, id"},
    {"notify", "SELECT pg_notify('eggfall_scores', $1)"},
    {"add_notification",
     "INSERT INTO notifications (id, title_en, desc_en, title_tr, desc_tr, time_format, delay, "
     "s_icon, l_icon, is_deletable) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
     "ON CONFLICT (id) DO NOTHING"},
    {"notifications",
     "SELECT id, title_en, desc_en, title_tr, desc_tr, time_format, delay, s_icon, l_icon, "
     "is_deletable FROM notifications ORDER BY id"},
    {"remove_notification", "DELETE FROM notifications WHERE id = $1"},
    {"add_report",
     "INSERT INTO notification_reports (kind, user_id, notification_id, time_text, "
     "first_received_at_ms, received_at_ms, count) VALUES ($1, $2, $3, $4, $5, $5, 1) "
     "ON CONFLICT (user_id, notification_id, kind) DO UPDATE SET "
     "count = notification_reports.count + 1, time_text = excluded.time_text, "
     "received_at_ms = GREATEST(notification_reports.received_at_ms, excluded.received_at_ms), "
     // The latest reported row, also against one reported in the same millisecond.
     "seq = nextval(pg_get_serial_sequence('notification_reports', 'seq'))"},
    {"reports",
     "SELECT seq, kind, user_id, notification_id, time_text, received_at_ms, "
     "first_received_at_ms, count FROM ("
     "SELECT * FROM notification_reports WHERE $1 = '' OR kind = $1 "
     "ORDER BY received_at_ms DESC, seq DESC LIMIT $2) r ORDER BY received_at_ms, seq"},
};

}  // namespace

void PreparePostgresStatements(pqxx::connection& connection) {
  for (const auto& [name, sql] : kStatements) {
    connection.prepare(name, sql);
  }
  PreparePostgresRunStatements(connection);
}

}  // namespace eggfall::backend
