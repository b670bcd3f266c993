#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonComponent.h"

namespace eggfall {

/// A run ticket as the client holds it: the server's nonce and seed, the
/// player it was issued to, and until when it may start a run.
struct HeldRunTicket {
  std::string nonce;
  std::uint32_t seed = 0;
  std::string userId;
  /// Real time since start (the frame's `realtimeSinceStartup`) at which
  /// the server stops taking it, and its whole life in seconds.
  double expiresAt = 0;
  double lifetime = 0;
};

/// The game's side of proven scores. Ahead of every run it holds a run
/// ticket from the game server (asked for at login, after a run used the
/// last one, when the player or the connection changes, and before the held
/// one runs out), so a run that starts takes it at once and never waits for
/// the network. After a run that had a ticket it uploads the run's record
/// once, beside the ordinary score upload.
///
/// Offline, or when the server refuses or does not know the request, there
/// is no ticket: runs get a local seed and stay unverified, and the game
/// plays on. Such a stretch is logged once, when it begins; asking again
/// happens only at those same moments and never more than once every
/// `minSecondsBetweenRequests`. An upload that fails is logged and dropped;
/// the record stays in the data folder.
///
/// Reads the server's address and shared key from the live ServerManager
/// and the player from FacebookManager. Its routines run on this component.
class RunProofClient final : public SingletonComponent<RunProofClient> {
 public:
  /// Answers of either request larger than this are refused unread.
  static constexpr std::size_t kMaxAnswerBytes = 16 * 1024;
  /// Handed-out tickets remembered for their upload (a run uses one at a
  /// time; a few cover runs left and restarted quickly).
  static constexpr std::size_t kRememberedTickets = 8;

  /// Scene setting: a ticket starts a run only with this much life left, or
  /// a quarter of its life when that is shorter; past that it is replaced.
  double minRemainingSeconds = 60;
  /// Scene setting: the least real time between two ticket requests.
  double minSecondsBetweenRequests = 5;

  /// Asks for a ticket unless a fresh one for the player is held or on its
  /// way; offline it only notes that runs are unverified. A request that
  /// comes too soon after the previous one is sent once the spacing allows.
  void FetchTicket();

  /// The ticket source of the run recorder: the held ticket when it is
  /// fresh and the current player's, else nullopt (a local seed). Answers at
  /// once. A ticket is handed out once; the next one is asked for at once.
  std::optional<HeldRunTicket> TakeTicket();

  /// Sends the record of a run that used the ticket `nonce` (an empty nonce:
  /// an offline run, nothing is sent). One attempt; the outcome is logged.
  void UploadRun(const std::string& nonce, std::string recordBytes);

  /// The ticket held for the next run, if any.
  const std::optional<HeldRunTicket>& heldTicket() const { return held_; }
  /// A ticket request is on its way.
  bool fetching() const { return fetching_; }
  /// Ticket requests sent and run uploads sent since creation.
  int ticketRequests() const { return ticketRequests_; }
  int uploadsSent() const { return uploadsSent_; }
  /// Run uploads sent and not yet answered.
  int uploadsInFlight() const { return uploadsInFlight_; }

  /// Writes "<Server> " + `msg` as an info entry (as ServerManager does).
  void ServerLog(const std::string& msg);

 private:
  void OnCreate() override;
  void OnFrame() override;
  void OnAppQuit() override;
  void OnDestroyed() override;

  Routine FetchTicketRoutine(std::string userId);
  Routine UploadRoutine(std::string url, std::string recordBytes);

  std::string SignedTicketRequest(const std::string& sharedKey, const std::string& userId) const;
  std::string SignedUploadRequest(const std::string& sharedKey, const std::string& userId,
                                  const std::string& nonce, const std::string& body) const;
  double Now() const;
  bool Online() const;
  std::string Player() const;
  bool Fresh(const HeldRunTicket& ticket) const;
  /// Logs why runs are unverified, once per stretch without a ticket.
  void NoTicket(const std::string& why);

  std::optional<HeldRunTicket> held_;
  bool fetching_ = false;
  bool wanted_ = false;  // a request waits for the spacing to allow it
  double lastRequestAt_ = -1e18;
  bool noTicketLogged_ = false;
  std::optional<bool> wasOnline_;  // unset until the first frame looked
  int ticketRequests_ = 0;
  int uploadsSent_ = 0;
  int uploadsInFlight_ = 0;
  // nonce -> player, for the tickets handed to runs and not yet uploaded.
  std::deque<std::pair<std::string, std::string>> handedOut_;
};

}  // namespace eggfall
