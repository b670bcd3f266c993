/*
 * Hears of score changes over a PostgreSQL notification channel and passes them to the caller's
 * callback. WatchOtherWriters stores the callbacks, subscribes, then starts the thread that runs
 * ListenLoop. From then on that thread alone replaces the connection and receiver. A null
 * `listener_` is its sign that the link must be rebuilt and the caller told to reload.
 */
#include "PostgresStorage.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "PostgresPool.h"

namespace eggfall::backend {
namespace {

constexpr const char* kChannel = "eggfall_scores";

class ScoreReceiver : public pqxx::notification_receiver {
 public:
  ScoreReceiver(pqxx::connection_base& connection,
                const std::function<void(const PlayerKey&)>& changed)
      : pqxx::notification_receiver(connection, kChannel), changed_(changed) {}

  // One payload can carry several entries: "7,1200,45;9,300,46" gives two calls of ApplyEntry. A
  // malformed entry is skipped without losing those after it.
  void operator()(const std::string& payload, int) override {
    const char* at = payload.data();
    const char* end = payload.data() + payload.size();
    while (at < end) {
      const char* entryEnd = std::find(at, end, ';');
      ApplyEntry(at, entryEnd);
      at = entryEnd + 1;
    }
  }

 private:
  // One "pid,score,reached_seq"; anything else is ignored.
  void ApplyEntry(const char* at, const char* end) {
    PlayerKey key;
    std::int64_t pid = 0;
    auto first = std::from_chars(at, end, pid);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ',') {
      return;
    }
    auto second = std::from_chars(first.ptr + 1, end, key.score);
    if (second.ec != std::errc() || second.ptr == end || *second.ptr != ',') {
      return;
    }
    auto third = std::from_chars(second.ptr + 1, end, key.reachedSeq);
    // The last number must end the entry, so "7,1200,45,1" is refused. The pid is parsed as 64
    // bits so that values outside 1 to 4294967294 are caught here and not cut down by the cast
    // below.
    if (third.ec != std::errc() || third.ptr != end || pid <= 0 || pid > 0xfffffffeLL) {
      return;
    }
    key.pid = static_cast<std::uint32_t>(pid);
    changed_(key);
  }

  const std::function<void(const PlayerKey&)>& changed_;
};

}  // namespace

void PostgresStorage::Subscribe() {
  // The receiver refers to its connection and unregisters from it when destroyed, so it has to go
  // before the connection is replaced.
  receiver_.reset();
  listener_ = std::make_unique<pqxx::connection>(primary_->uri);
  receiver_ = std::make_unique<ScoreReceiver>(*listener_, changed_);
  listener_->get_notifs();
}

void PostgresStorage::WatchOtherWriters(std::function<void(const PlayerKey&)> changed,
                                        std::function<void()> lost) {
  // Set before Subscribe, because the receiver keeps a reference to `changed_` and may call it as
  // soon as it is registered.
  changed_ = std::move(changed);
  lost_ = std::move(lost);
  // Listening is in place before this returns, so the caller's first load
  // cannot miss a change.
  try {
    Subscribe();
  } catch (const std::exception& error) {
    Rethrow(error, primary_->uri);
  }
  listenThread_ = std::thread([this] { ListenLoop(); });
}

void PostgresStorage::ListenLoop() {
  while (!stopping_) {
    try {
      if (!listener_) {
        // Subscribing comes before the reload, so a change made while the caller reloads still
        // arrives. If `lost_` throws, the handler below drops the link and the reload is asked for
        // again.
        Subscribe();
        // Whatever was sent while the link was down is lost: reload.
        if (lost_) {
          lost_();
        }
      }
      // Waits at most 200 ms, so a stop is noticed soon even when no notification comes.
      listener_->await_notification(0, 200000);
    } catch (const std::exception&) {
      receiver_.reset();
      listener_.reset();
      // Pauses about a second before reconnecting, in steps of 100 ms so that stopping need not
      // wait it out.
      for (int i = 0; i < 10 && !stopping_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
}

}  // namespace eggfall::backend
