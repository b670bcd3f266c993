#include "PostgresStorage.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <map>
#include <set>

#include "PostgresPool.h"
#include "PostgresValues.h"

namespace eggfall::backend {
namespace {

// Notification payloads are capped at 8000 bytes; a batch's changes go out as
// "pid,score,reached_seq" entries separated by ';', in as few as fit.
constexpr std::size_t kPayloadBytes = 7900;

}  // namespace

PlayerChange PostgresStorage::UpdateScore(std::string_view id, std::int32_t score) {
  return batcher_->Submit({id, score});
}

bool PostgresStorage::UpdateScoreLater(std::string_view id, std::int32_t score, ScoreDone done) {
  batcher_->SubmitLater({id, score}, std::move(done));
  return true;
}

std::vector<PlayerChange> PostgresStorage::CommitScores(std::span<const ScoreUpload> uploads) {
  // One entry per player with the best score of the batch; the players sorted
  // by id, the lock order of every statement below.
  std::map<std::string_view, std::int32_t> best;
  for (const ScoreUpload& upload : uploads) {
    auto [at, added] = best.emplace(upload.id, upload.score);
    if (!added) {
      at->second = std::max(at->second, upload.score);
    }
  }
  std::map<std::string, PlayerChange, std::less<>> outcome;
  WithConnection([&](pqxx::connection& connection) {
    outcome.clear();
    pqxx::work tx(connection);
    std::vector<std::string_view> ids;
    std::vector<std::int32_t> scores;
    for (const auto& [id, score] : best) {
      ids.push_back(id);
      scores.push_back(score);
    }
    // Each statement sees what has committed when it starts, so another
    // process can insert a player between this round's raise and its lookup
    // or insert; such a player is raised on the next round.
    for (int round = 0; round < 3 && !ids.empty(); ++round) {
      std::vector<std::int64_t> seqs;
      for (const pqxx::row& row : tx.exec_prepared("next_seqs", static_cast<int>(ids.size()))) {
        seqs.push_back(row[0].as<std::int64_t>());
      }
      std::sort(seqs.begin(), seqs.end());
      const std::string idArray = TextArray(ids);
      for (const pqxx::row& row :
           tx.exec_prepared("raise_batch", idArray, IntegerArray(scores), IntegerArray(seqs))) {
        outcome[row[3].as<std::string>()] = {KeyOf(row), true};
      }
      std::vector<std::string_view> pending;
      for (std::string_view id : ids) {
        if (!outcome.contains(id)) {
          pending.push_back(id);
        }
      }
      if (pending.empty()) {
        break;
      }
      std::set<std::string, std::less<>> existing;
      for (const pqxx::row& row : tx.exec_prepared("find_batch", TextArray(pending))) {
        std::string id = row[3].as<std::string>();
        PlayerKey key = KeyOf(row);
        // Lower than the upload: committed after the raise looked, so raise again.
        if (key.score >= best.find(id)->second) {
          outcome.try_emplace(id, PlayerChange{key, false});
        }
        existing.insert(std::move(id));
      }
      std::vector<std::string_view> newIds;
      std::vector<std::int32_t> newScores;
      std::vector<std::int64_t> newSeqs;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!outcome.contains(ids[i]) && !existing.contains(ids[i])) {
          newIds.push_back(ids[i]);
          newScores.push_back(scores[i]);
          newSeqs.push_back(seqs[i]);
        }
      }
      if (!newIds.empty()) {
        for (const pqxx::row& row :
             tx.exec_prepared("insert_batch", TextArray(newIds), IntegerArray(newScores),
                              IntegerArray(newSeqs))) {
          outcome[row[3].as<std::string>()] = {KeyOf(row), true};
        }
      }
      std::vector<std::string_view> nextIds;
      std::vector<std::int32_t> nextScores;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!outcome.contains(ids[i])) {
          nextIds.push_back(ids[i]);
          nextScores.push_back(scores[i]);
        }
      }
      ids = std::move(nextIds);
      scores = std::move(nextScores);
    }
    if (outcome.size() < best.size()) {
      throw StorageError("score upload kept conflicting with concurrent writes");
    }
    // Every process's rank index hears the batch in one notification, sent on
    // commit, so no index sees a change that did not commit.
    std::string payload;
    for (const auto& [id, change] : outcome) {
      if (!change.changed) {
        continue;
      }
      std::string entry = std::to_string(change.key.pid) + "," + std::to_string(change.key.score) +
                          "," + std::to_string(change.key.reachedSeq);
      if (!payload.empty() && payload.size() + 1 + entry.size() > kPayloadBytes) {
        tx.exec_prepared("notify", payload);
        payload.clear();
      }
      payload += (payload.empty() ? "" : ";") + entry;
    }
    if (!payload.empty()) {
      tx.exec_prepared("notify", payload);
    }
    tx.commit();
    return 0;
  });
  std::vector<PlayerChange> changes;
  changes.reserve(uploads.size());
  for (const ScoreUpload& upload : uploads) {
    changes.push_back(outcome.find(upload.id)->second);
  }
  return changes;
}

}  // namespace eggfall::backend
