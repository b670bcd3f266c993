/*
 * Keeps a run ticket ready before a run starts, hands it to that run, and sends the run's record
 * back under the same ticket. FetchTicket starts a routine that fills held_; TakeTicket moves the
 * ticket out and notes its nonce and player in handedOut_; UploadRun sends only for a nonce found
 * there. OnFrame calls FetchTicket again when a request had to wait or the held ticket no longer
 * serves.
 */
#include "server/RunProofClient.h"

#include <algorithm>

#include "platform/core/FrameTime.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/identity/PlayerKey.h"
#include "platform/web/WebClient.h"
#include "server/ServerCall.h"
#include "server/ServerManager.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RunRequests.h"
#include "services/FacebookManager.h"

namespace eggfall {

namespace {
constexpr const char* kUnverified = "; runs are played with a local seed and stay unverified";

// What a refusal says, short and printable: the text comes from the server.
std::string Reason(const WebRequest& request) {
  if (!request.error().empty())
    return request.error();
  std::string said = ReadText(ParseAnswer(request.text()).value_or(nlohmann::json()), "error");
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
  // erased as control characters, taking non-ASCII text with them.
  std::erase_if(said, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  if (said.size() > 120)
    said = said.substr(0, 120) + "...";
  return "HTTP " + std::to_string(request.responseCode()) + (said.empty() ? "" : ": " + said);
}
}  // namespace

// With the player's own key (when the game has one): the ticket carries it,
// so the first one registers it for the id, and both carry its signature.
std::string RunProofClient::SignedTicketRequest(const std::string& sharedKey,
                                                const std::string& userId) const {
  std::string url = RunTicketRequest(sharedKey, userId);
  const PlayerKey* key = services().playerKey;
  if (!key)
    return url;
  return WithPlayerSignature(std::move(url),
                             key->SignHex(PlayerTicketText(userId, key->publicKeyHex())),
                             key->publicKeyHex());
}

std::string RunProofClient::SignedUploadRequest(const std::string& sharedKey,
                                                const std::string& userId, const std::string& nonce,
                                                const std::string& body) const {
  std::string url = UploadRunRequest(sharedKey, userId, nonce, body);
  const PlayerKey* key = services().playerKey;
  if (!key)
    return url;
  // The record enters the signed text as its SHA-256, beside the player and the nonce, so the
  // signature belongs to exactly this body.
  return WithPlayerSignature(std::move(url),
                             key->SignHex(PlayerUploadText(userId, nonce, Sha256Hex(body))));
}

void RunProofClient::OnCreate() {
  TakeInstance();
}

void RunProofClient::OnDestroyed() {
  ReleaseInstance();
}

void RunProofClient::ServerLog(const std::string& msg) {
  log().Info("<Server> " + msg);
}

double RunProofClient::Now() const {
  return time().realtimeSinceStartup;
}

bool RunProofClient::Online() const {
  return ServerManager::Instance && ServerManager::Instance->haveConnection();
}

std::string RunProofClient::Player() const {
  return FacebookManager::Instance ? FacebookManager::Instance->myUserId : std::string();
}

// With the default 60 seconds, a ticket of 600 seconds has a margin of 60, one of 100 seconds a
// margin of 25. Without the quarter rule a ticket living 60 seconds or less would be stale on
// arrival, and OnFrame would keep requesting new ones.
bool RunProofClient::Fresh(const HeldRunTicket& ticket) const {
  const double margin = std::min(minRemainingSeconds, ticket.lifetime / 4);
  return Now() + margin < ticket.expiresAt;
}

// The flag is cleared only when FetchTicketRoutine stores a ticket, so the first reason of a
// stretch is the one logged.
void RunProofClient::NoTicket(const std::string& why) {
  if (noTicketLogged_)
    return;
  noTicketLogged_ = true;
  ServerLog(why + kUnverified);
}

void RunProofClient::FetchTicket() {
  const std::string player = Player();
  if (held_ && held_->userId == player && Fresh(*held_))
    return;
  // Dropped before the returns below, so a stale ticket or another player's is gone even when no
  // request can be sent now.
  held_.reset();
  if (fetching_)
    return;
  if (!Online()) {
    NoTicket("Offline: no run ticket");
    return;
  }
  WebClient* web = services().web;
  if (!web || !ServerManager::Instance || ServerManager::Instance->serverUrl.empty()) {
    NoTicket("No game server: no run ticket");
    return;
  }
  // With a spacing of 5 and the last request at 10, a call at 12 only sets wanted_; OnFrame sends
  // it on the first online frame at 15 or later.
  if (Now() < lastRequestAt_ + minSecondsBetweenRequests) {
    wanted_ = true;
    return;
  }
  wanted_ = false;
  // Set before the routine starts: if it finished within StartRoutine, setting the flag afterwards
  // would leave it true and block every later request.
  fetching_ = true;
  lastRequestAt_ = Now();
  ++ticketRequests_;
  StartRoutine(FetchTicketRoutine(player));
}

Routine RunProofClient::FetchTicketRoutine(std::string userId) {
  ServerManager& server = *ServerManager::Instance;
  ServerCall call(*services().web,
                  server.RequestUrl(SignedTicketRequest(server.gameIdOnServer, userId)),
                  kMaxAnswerBytes);
  co_await call;
  const WebRequest* request = &call.answer();
  fetching_ = false;
  std::optional<RunTicketAnswer> answer;
  if (request->error().empty() && request->responseCode() == 200)
    answer = ReadRunTicketAnswer(request->text());
  // A failure schedules no retry, as wanted_ is false here; the next request needs a new call or
  // the connection coming back.
  if (!answer) {
    if (request->error().empty() && request->responseCode() == 200)
      NoTicket("The run ticket answer was not readable");
    else
      NoTicket("No run ticket (" + Reason(*request) + ")");
    co_return;
  }
  // fetching_ is already false, so the nested FetchTicket is not held back by this request. If the
  // spacing has not passed, it sets wanted_ and OnFrame sends it later.
  if (userId != Player()) {
    // The player signed in while it was on its way: theirs comes next.
    FetchTicket();
    co_return;
  }
  const double life = static_cast<double>(answer->expiresIn);
  // The life counts from the frame that handles the answer: 600 seconds received at 100 expire at
  // 700, and with a margin of 60 the ticket is fresh until 640.
  held_ = HeldRunTicket{answer->nonce, answer->seed, userId, Now() + life, life};
  if (noTicketLogged_) {
    noTicketLogged_ = false;
    ServerLog("Run ticket ready; runs are verified again");
  }
}

std::optional<HeldRunTicket> RunProofClient::TakeTicket() {
  std::optional<HeldRunTicket> ticket = std::move(held_);
  // Moving from an optional leaves it engaged with an emptied ticket, so it needs the reset;
  // FetchTicket could otherwise take the remains for a fresh ticket.
  held_.reset();
  if (ticket && (ticket->userId != Player() || !Fresh(*ticket)))
    ticket.reset();
  if (ticket) {
    handedOut_.emplace_back(ticket->nonce, ticket->userId);
    // A ninth ticket pushes out the oldest, and a record that arrives later for that one is
    // refused by UploadRun.
    while (handedOut_.size() > kRememberedTickets)
      handedOut_.pop_front();
  } else {
    NoTicket("No run ticket at the start of a run");
  }
  // The next run's ticket: asked for now, ready long before it starts.
  FetchTicket();
  return ticket;
}

void RunProofClient::UploadRun(const std::string& nonce, std::string recordBytes) {
  if (nonce.empty())
    return;  // an offline run: nothing to prove
  auto it = std::find_if(handedOut_.begin(), handedOut_.end(),
                         [&](const auto& entry) { return entry.first == nonce; });
  if (it == handedOut_.end()) {
    log().Warning(
        "<Server> A run record names a ticket this game did not hand out (or has "
        "sent already); not uploaded");
    return;
  }
  // Copied because the erase destroys the entry. It is the player the ticket was issued to, even
  // if another has signed in since.
  const std::string userId = it->second;
  // Each ticket's record goes up once, whatever the outcome.
  handedOut_.erase(it);
  WebClient* web = services().web;
  if (!web || !ServerManager::Instance) {
    log().Error("<Server> No web client; the run record is not uploaded");
    return;
  }
  if (recordBytes.size() > kMaxRunBodyBytes) {
    log().Error("<Server> The run record is " + std::to_string(recordBytes.size()) +
                " bytes, more than the server takes; not uploaded (it stays in the data "
                "folder)");
    return;
  }
  ServerManager& server = *ServerManager::Instance;
  // Built before recordBytes is moved into the routine, since the signature needs the whole body.
  const std::string url =
      server.RequestUrl(SignedUploadRequest(server.gameIdOnServer, userId, nonce, recordBytes));
  ServerLog("Uploading the run record (" + std::to_string(recordBytes.size()) + " bytes) .....");
  ++uploadsSent_;
  ++uploadsInFlight_;
  StartRoutine(UploadRoutine(url, std::move(recordBytes)));
  // A run just ended: the next one should have its ticket.
  FetchTicket();
}

Routine RunProofClient::UploadRoutine(std::string url, std::string recordBytes) {
  ServerCall call(*services().web, url, std::move(recordBytes), "application/octet-stream",
                  kMaxAnswerBytes);
  co_await call;
  const WebRequest* request = &call.answer();
  --uploadsInFlight_;
  // Only 202 counts as accepted; any other status, 200 included, ends in the warning below.
  if (request->error().empty() && request->responseCode() == 202) {
    const auto answer = ParseAnswer(request->text()).value_or(nlohmann::json());
    const std::string run = ReadText(MemberOf(answer, "result"), "run");
    ServerLog("Run record uploaded; the server queued it for verification" +
              (run.empty() ? std::string() : " as run " + run.substr(0, 40)));
    co_return;
  }
  log().Warning("<Server> The run record upload failed (" + Reason(*request) +
                "); it is not sent again and stays in the data folder");
}

void RunProofClient::OnAppQuit() {
  // Their answers come after this scene is gone: say now what became of them.
  if (uploadsInFlight_ > 0)
    ServerLog("Quitting with " + std::to_string(uploadsInFlight_) +
              " run record upload(s) on the way; they get a moment to finish, and each record "
              "stays in the data folder");
}

void RunProofClient::OnFrame() {
  const bool online = Online();
  // The first look is no change: the first ticket comes with the login.
  const bool cameOnline = online && wasOnline_ && !*wasOnline_;
  // Stored before the offline return, so the first online frame after a gap finds false here and
  // counts as a reconnection.
  wasOnline_ = online;
  if (!online)
    return;
  // Asked for before the spacing allowed it, the connection back, the
  // player changed (a sign-in), or the held ticket running out: one request.
  const bool stale = held_ && (held_->userId != Player() || !Fresh(*held_));
  if ((wanted_ || cameOnline || stale) && !fetching_ &&
      Now() >= lastRequestAt_ + minSecondsBetweenRequests)
    FetchTicket();
}

}  // namespace eggfall
