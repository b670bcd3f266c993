#include "server/ServerManager.h"

#include <memory>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/web/WebClient.h"
#include "presentation/UI_Manager.h"
#include "server/RunProofClient.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/IntegerText.h"
#include "server/protocol/RequestBuilder.h"
#include "services/AdManager.h"

namespace eggfall {

void ServerManager::OnCreate() {
  // A later copy takes over: the scene has one, and a reload makes a new one.
  TakeInstance();
}

void ServerManager::OnDestroyed() {
  ReleaseInstance();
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

Routine ServerManager::LogIn(std::string userId, std::string firstName, std::string lastName,
                             std::string email) {
  (void)email;  // the server has no use for it; it is neither sent nor kept
  ServerLog("Logging.....");
  WebClient* web = services().web;
  if (!web) {
    log().Error("<Server> No web client; the login is not sent");
    co_return;
  }
  auto request = web->Get(RequestUrl(LoginRequest(gameIdOnServer, userId, firstName, lastName)));
  co_await *request;
  // The manager may have gone with its scene while the request ran.
  if (Instance != this)
    co_return;
  ServerLog("Logged In");
  logInData = ParseAnswer(request->text()).value_or(nlohmann::json());
  if (!request->error().empty()) {
    ServerLoggedIn = false;
    co_return;
  }
  auto score = ReadInteger(MemberOf(logInData, "result"), "score");
  if (!score)
    co_return;
  ServerLog("You've a Score of: " + FormatInteger(*score));
  ServerLoggedIn = true;
  // The first run of this player should not wait for its ticket.
  if (RunProofClient* proof = RunProofClient::Instance)
    proof->FetchTicket();
  if (gameData)
    gameData->highscore = *score;
  if (UI_Manager* ui = UI_Manager::Instance)
    ui->ShowMainUI();
  if (leaderboard)
    leaderboard->SetActive(true);
}

Routine ServerManager::UpdateToServer(std::string userId, int score) {
  ServerLog("Updating to Server .....");
  WebClient* web = services().web;
  const std::string url = RequestUrl(UpdateScoreRequest(gameIdOnServer, userId, score));
  ServerLog(url);
  if (!web) {
    log().Error("<Server> No web client; the score is not sent");
    co_return;
  }
  auto request = web->Get(url);
  co_await *request;
  if (Instance != this)
    co_return;
  ServerLog("Progress Updated on Server");
  ServerLog(FormatInteger(score) + " Has been posted to Server!");
}

}  // namespace eggfall
