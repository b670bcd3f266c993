#include "server/LeaderboardManager.h"

#include <vector>

#include "platform/core/CloneMap.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/ui/UiWidgets.h"
#include "platform/web/WebClient.h"
#include "presentation/UI_Manager.h"
#include "server/LeaderboardObject.h"
#include "server/ServerCall.h"
#include "server/ServerManager.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"
#include "services/FacebookManager.h"

namespace eggfall {

namespace {
// A row without this child, or whose child has no text, is left as it is.
void SetChildText(GameObject& row, const char* child, std::string text) {
  GameObject* label = row.FindChild(child);
  if (UiText* t = label ? label->GetComponent<UiText>() : nullptr)
    t->text = std::move(text);
}
}  // namespace

void LeaderboardManager::OnEnable() {
  TakeInstance();
  OwnScoreLine::live = this;
  StartRoutine(FetchLeaderBoard());
  const std::string me = FacebookManager::Instance ? FacebookManager::Instance->myUserId : "";
  StartRoutine(GetPersonalScore(me));
}

void LeaderboardManager::OnDisable() {
  DestroyLB();
}

void LeaderboardManager::OnDestroyed() {
  if (ReleaseInstance())
    OwnScoreLine::live = nullptr;
}

void LeaderboardManager::RemapReferences(const CloneMap& map) {
  map.Remap(LBScreen);
  map.Remap(UserScreen);
  map.Remap(statusText);
}

void LeaderboardManager::SetStatus(const char* text) {
  if (statusText)
    statusText->text = text;
}

std::string LeaderboardManager::Url(const std::string& pathAndQuery) const {
  // Without a server manager the path comes back unchanged; both routines check for the manager
  // before they get here.
  return ServerManager::Instance ? ServerManager::Instance->RequestUrl(pathAndQuery) : pathAndQuery;
}

Routine LeaderboardManager::FetchLeaderBoard() {
  SetStatus(kLoadingText);
  WebClient* web = services().web;
  if (!web || !ServerManager::Instance) {
    log().Error("No game server client; the leaderboard page is not asked for");
    SetStatus(kUnavailableText);
    co_return;
  }
  ServerCall call(*web, Url(GetAllScoresRequest(ServerManager::Instance->gameIdOnServer, startPoint,
                                                limitPoint)));
  co_await call;
  // An error page is no leaderboard, whatever its body holds.
  std::optional<nlohmann::json> answer;
  if (call.succeeded())
    answer = ParseAnswer(call.answer().text());
  else
    log().Warning("The leaderboard page was not given (" + call.answer().outcome() + ")");
  lbData = answer.value_or(nlohmann::json());
  ConstructLBPage();
  if (!answer)
    SetStatus(kUnavailableText);
  else
    SetStatus(ReadList(lbData, "result").empty() ? kEmptyText : "");
}

Routine LeaderboardManager::GetPersonalScore(std::string userId) {
  WebClient* web = services().web;
  if (!web || !ServerManager::Instance) {
    log().Error("No game server client; the own leaderboard line is not asked for");
    co_return;
  }
  ServerCall call(*web,
                  Url(GetPersonalScoreRequest(ServerManager::Instance->gameIdOnServer, userId)));
  co_await call;
  // Started on another component, this may outlive the panel.
  if (Instance != this)
    co_return;
  std::optional<nlohmann::json> answer;
  if (call.succeeded())
    answer = ParseAnswer(call.answer().text());
  else
    log().Warning("The own leaderboard line was not given (" + call.answer().outcome() + ")");
  userData = answer.value_or(nlohmann::json());
  if (UI_Manager* ui = UI_Manager::Instance)
    ui->ShowMainLeaderboard();
  if (answer)
    ConstructUserLine();
}

void LeaderboardManager::ConstructLBPage() {
  if (!LBScreen)
    return;
  for (const nlohmann::json& element : ReadList(lbData, "result"))
    ConstructRow(element, *LBScreen);
}

void LeaderboardManager::ConstructUserLine() {
  // A line that arrives after the panel closed would linger, hidden, under
  // the container and double up at the next opening.
  if (!UserScreen || !isActiveAndEnabled())
    return;
  // One own line: two answers in flight (the panel's and a sign-in's) would
  // otherwise leave two.
  for (std::size_t i = 0; i < UserScreen->childCount(); ++i)
    scene().Destroy(UserScreen->child(i));
  ConstructRow(MemberOf(userData, "result"), *UserScreen);
}

void LeaderboardManager::ConstructRow(const nlohmann::json& element, GameObject& container) {
  if (!lbUserPrefab) {
    log().Error("The leaderboard has no row template");
    return;
  }
  GameObject& row = scene().Instantiate(*lbUserPrefab, {0, 0, 0}, 0);
  // The id and the verified flag are kept only if the template carries this component; the texts
  // below are filled either way.
  if (auto* object = row.GetComponent<LeaderboardObject>()) {
    object->userId = ReadText(element, "id");
    // Beyond the four members every server sends: absent, or anything but
    // true, is an unverified row and never stops the page.
    object->verified = ReadBoolean(element, "verified").value_or(false);
  }
  row.SetParent(&container);
  SetChildText(row, "name", ReadText(element, "first_name"));
  SetChildText(row, "score", ReadText(element, "score"));
  SetChildText(row, "rank", ReadText(element, "ordering"));
  // The template waits inactive; the row comes alive once it is filled in.
  row.SetActive(true);
}

void LeaderboardManager::DestroyLB() {
  // The rows are collected first and destroyed afterwards, so the search is finished before the
  // scene changes. Going by tag reaches page rows and the own line alike, provided the template
  // carries "lbUser".
  std::vector<GameObject*> rows;
  scene().FindObjectsWithTag("lbUser", rows);
  for (GameObject* row : rows)
    scene().Destroy(*row);
}

}  // namespace eggfall
