#include "server/ServerManager.h"

#include <memory>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/identity/PlayerKey.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Settings.h"
#include "platform/web/WebClient.h"
#include "presentation/UI_Manager.h"
#include "server/RunProofClient.h"
#include "server/ServerCall.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/IntegerText.h"
#include "server/protocol/KeyMoveRequest.h"
#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RequestBuilder.h"
#include "services/AdManager.h"

namespace eggfall {

void ServerManager::OnCreate() {
  // A later copy takes over: the scene has one, and a reload makes a new one.
  TakeInstance();
  ServerLogin::live = this;
  // A scene that names no server takes the settings' one.
  if (const Settings* settings = services().settings) {
    if (serverUrl.empty())
      serverUrl = settings->serverUrl;
    if (gameIdOnServer.empty())
      gameIdOnServer = settings->serverKey;
  }
  const Device* device = services().device;
  const std::string folder = device ? device->persistentDataPath() : std::string();
  if (!folder.empty())
    owed_ = std::make_shared<OwedScores>(FileSystem::Join(folder, OwedScores::kFileName), &log());
}

void ServerManager::OnDestroyed() {
  if (ReleaseInstance())
    ServerLogin::live = nullptr;
}

void ServerManager::ServerLog(const std::string& msg) {
  log().Info("<Server> " + msg);
}

bool ServerManager::Reachable() const {
  const Device* device = services().device;
  return device && device->internetReachability() != NetworkReachability::NotReachable;
}

std::string ServerManager::RequestUrl(const std::string& pathAndQuery) const {
  std::string base = serverUrl;
  while (!base.empty() && base.back() == '/')
    base.pop_back();
  return base + pathAndQuery;
}

void ServerManager::OnFirstFrame() {
  firstConnection_ = false;
  if (!Reachable()) {
    log().Error("No Internet Connection!");
    if (connectionUI)
      connectionUI->SetActive(true);
    return;
  }
  haveConnection_ = true;
  firstConnection_ = true;
}

void ServerManager::OnFrame() {
  if (Reachable()) {
    // A scene that began offline never logged in nor loaded ads: start it
    // over (the reload happens after this frame).
    if (!firstConnection_)
      scene().ReloadFirstScene();
    if (haveConnection_)
      return;
    haveConnection_ = true;
    if (AdManager* ads = AdManager::Instance) {
      ads->CreateAndLoadRewardedAd();
      ads->CreateAndLoadInterstitialAd();
    }
    if (connectionUI)
      connectionUI->SetActive(false);
    return;
  }
  haveConnection_ = false;
  if (connectionUI)
    connectionUI->SetActive(true);
  if (GameManager* game = GameManager::Instance; game && game->started)
    game->PauseGame();
}

namespace {
// What became of an upload, for the log: the server's acknowledgement, or
// why it is still owed.
void LogUpload(Log& log, const WebRequest& answer, int score) {
  if (answer.succeeded()) {
    log.Info("<Server> Progress Updated on Server");
    log.Info("<Server> " + FormatInteger(score) + " Has been posted to Server!");
    return;
  }
  log.Warning("<Server> The score upload failed (" + answer.outcome() + "); " +
              FormatInteger(score) + " stays owed and is sent again at the next start");
}

// False once the routine that waits for an upload has ended: its answer is
// then told by the request's own hook (an upload started at quit).
struct Waiting {
  std::shared_ptr<bool> flag = std::make_shared<bool>(true);
  Waiting() = default;
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;
  ~Waiting() { *flag = false; }
};
}  // namespace

void ServerManager::WatchUpload(ServerCall& call, const std::string& userId, int score,
                                std::shared_ptr<const bool> waiting) {
  call.OnEachAnswer([owed = owed_, log = &log(), userId, score,
                     waiting = std::move(waiting)](const WebRequest& answer) {
    // Paid the moment the server says so, whether or not anyone waits.
    if (answer.succeeded())
      owed->Settle(userId, score);
    if (!*waiting)
      LogUpload(*log, answer, score);
  });
}

Routine ServerManager::LogIn(std::string userId, std::string firstName, std::string lastName,
                             std::string email) {
  (void)email;  // the server has no use for it; it is neither sent nor kept
  ServerLog("Logging.....");
  WebClient* web = services().web;
  if (!web) {
    log().Error("<Server> No web client; the login is not sent");
    co_return;
  }
  // Scores owed to other players of this device (a guest who signed in
  // since, say) go beside the login, once a start.
  if (!otherOwedSent_) {
    otherOwedSent_ = true;
    StartRoutine(SendOtherOwedScores(userId));
  }
  // A score an earlier start could not deliver goes first, so the score the
  // login brings back already holds it.
  if (const std::optional<std::int32_t> owed = owed_->Find(userId)) {
    ServerLog("Sending " + FormatInteger(*owed) + ", owed from an earlier start .....");
    ServerCall upload(*web, RequestUrl(UpdateScoreRequest(gameIdOnServer, userId, *owed)));
    Waiting waiting;
    WatchUpload(upload, userId, *owed, waiting.flag);
    Log& journal = log();  // the services' log outlives this component
    co_await upload;
    LogUpload(journal, upload.answer(), *owed);
    if (Instance != this)
      co_return;
  }
  // Signed by the player's own key, so a name change is theirs alone.
  std::string login = LoginRequest(gameIdOnServer, userId, firstName, lastName);
  if (const PlayerKey* key = services().playerKey)
    login = WithPlayerSignature(std::move(login),
                                key->SignHex(PlayerLoginText(userId, firstName, lastName)));
  ServerCall call(*web, RequestUrl(login));
  co_await call;
  // The manager may have gone with its scene while the request ran.
  if (Instance != this)
    co_return;
  const WebRequest& answer = call.answer();
  logInData = ParseAnswer(answer.text()).value_or(nlohmann::json());
  if (!call.succeeded()) {
    // An error page may well hold a "score": it is not the player's.
    log().Warning("<Server> The login failed (" + answer.outcome() +
                  "); the local best score stays as it is");
    ServerLoggedIn = false;
    co_return;
  }
  ServerLog("Logged In");
  auto score = ReadInteger(MemberOf(logInData, "result"), "score");
  if (!score)
    co_return;
  ServerLog("You've a Score of: " + FormatInteger(*score));
  ServerLoggedIn = true;
  // The first run of this player should not wait for its ticket.
  if (RunProofClient* proof = RunProofClient::Instance)
    proof->FetchTicket();
  if (gameData) {
    // The server's score replaces the local one, except that a score it has
    // not yet taken is never given up.
    std::int32_t best = *score;
    if (const std::optional<std::int32_t> owed = owed_->Find(userId); owed && *owed > best) {
      best = *owed;
      ServerLog("The local best stays at " + FormatInteger(best) +
                ", which the server has not yet taken");
    }
    gameData->highscore = best;
  }
  if (UI_Manager* ui = UI_Manager::Instance)
    ui->ShowMainUI();
  if (leaderboard)
    leaderboard->SetActive(true);
}

Routine ServerManager::SendOtherOwedScores(std::string except) {
  WebClient* web = services().web;
  const std::vector<OwedScores::Entry> entries = owed_->entries();
  Log& journal = log();
  for (const OwedScores::Entry& e : entries) {
    if (e.userId == except || !web)
      continue;
    ServerLog("Sending " + FormatInteger(e.score) +
              ", owed to another player of this device .....");
    ServerCall upload(*web, RequestUrl(UpdateScoreRequest(gameIdOnServer, e.userId, e.score)));
    Waiting waiting;
    WatchUpload(upload, e.userId, e.score, waiting.flag);
    co_await upload;
    LogUpload(journal, upload.answer(), e.score);
  }
}

Routine ServerManager::MovePlayerKey(std::string guestId, std::string socialId) {
  WebClient* web = services().web;
  const PlayerKey* key = services().playerKey;
  if (!web || !key)
    co_return;
  const std::int64_t signedAt = services().device->unixTimeMs();
  const std::string statement = PlayerKeyMoveText(guestId, socialId, key->publicKeyHex(), signedAt);
  const std::string signature = key->SignHex(statement);
  if (signature.empty()) {
    log().Warning("<Server> The player's key could not sign the move to the social id");
    co_return;
  }
  ServerLog("Moving the player's key from the guest id to the social id .....");
  // The same key signs for the social id: if this device registered it
  // there already it is that id's key; if another device did, the server
  // refuses and the id stays that device's.
  ServerCall call(*web,
                  RequestUrl(KeyMoveRequest(gameIdOnServer, socialId, guestId, key->publicKeyHex(),
                                            signedAt, signature, signature)));
  Log& journal = log();  // the services' log outlives this component
  co_await call;
  const WebRequest& answer = call.answer();
  if (call.succeeded()) {
    journal.Info("<Server> The player's key moved from the guest id to the social id");
  } else if (answer.responseCode() == 404) {
    journal.Info("<Server> The guest id held no key; nothing to move");
  } else {
    const std::string reason =
        ReadText(ParseAnswer(answer.text()).value_or(nlohmann::json()), "error");
    journal.Warning("<Server> The player's key did not move to the social id (" + answer.outcome() +
                    (reason.empty() ? "" : ": " + reason) + ")");
  }
}

Routine ServerManager::UpdateToServer(std::string userId, int score) {
  ServerLog("Updating to Server .....");
  WebClient* web = services().web;
  const std::string url = RequestUrl(UpdateScoreRequest(gameIdOnServer, userId, score));
  ServerLog(url);
  // Owed until the server says it has it: the game may stop before the
  // answer comes.
  owed_->Owe(userId, score);
  if (!web) {
    log().Error("<Server> No web client; the score is not sent (it stays owed)");
    co_return;
  }
  ServerCall call(*web, url);
  Waiting waiting;
  WatchUpload(call, userId, score, waiting.flag);
  Log& journal = log();  // the services' log outlives this component
  co_await call;
  LogUpload(journal, call.answer(), score);
}

}  // namespace eggfall
