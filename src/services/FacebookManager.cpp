#include "services/FacebookManager.h"

#include <utility>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/social/SocialNetwork.h"
#include "platform/ui/UiWidgets.h"
#include "services/RandomUuid.h"
#include "services/ServerClientLink.h"

namespace eggfall {

namespace {
constexpr const char* kActivateEvent = "fb_mobile_activate_app";
constexpr const char* kOwnRowName = "lbUserPrefab(Clone)";

// A member of the user-info reply as text; absent (or not text) is none.
std::optional<std::string> TextMember(const nlohmann::json& reply, const char* key) {
  if (!reply.is_object())
    return std::nullopt;
  const auto it = reply.find(key);
  if (it == reply.end() || it->is_null())
    return std::nullopt;
  // A string member yields its bare text, since dump() would keep the JSON quotes; another type
  // yields its JSON form, so the number 42 becomes "42".
  return it->is_string() ? it->get<std::string>() : it->dump();
}
}  // namespace

// Looked up afresh on each call, and null without a GameManager or its data, so callers test the
// result before using it.
GameData* FacebookManager::record() const {
  return GameManager::Instance ? GameManager::Instance->gameData : nullptr;
}

SocialNetwork* FacebookManager::sdk() const {
  return services().social;
}

// IsLog wins over IsError, and the unnamed last argument has no effect: false, false gives a
// warning whatever is passed there.
void FacebookManager::FacebookLog(const std::string& _msg, bool IsLog, bool IsError, bool) {
  const std::string text = "<facebook> " + _msg;
  if (IsLog)
    log().Info(text);
  else if (IsError)
    log().Error(text);
  else
    log().Warning(text);
}

void FacebookManager::ActivateApp() {
  if (SocialNetwork* social = sdk()) {
    social->ActivateApp();
    social->LogAppEvent(kActivateEvent);
  }
}

void FacebookManager::OnCreate() {
  TakeInstance();
  SocialNetwork* social = sdk();
  if (social && social->IsInitialized())
    ActivateApp();
  else if (social)
    social->Init(life_.Guard([this] { OnFBSDKInit(); }),
                 life_.Guard([this](bool shown) { OnHideUnity(shown); }));
  else
    log().Warning("<facebook> No social network on this device; the player stays a guest");

  GameData* data = record();
  if (!data) {
    log().Error("<facebook> No player record to take the guest identifier from");
    return;
  }
  if (data->nonLoggedInId.empty())
    data->nonLoggedInId = RandomUuid();
  // One identity per start: a social id stored by an earlier sign-in is the
  // player's also while signed out, so the login, the uploads, the board's
  // own line and the notification reports all go under it.
  myUserId = data->userId.empty() ? data->nonLoggedInId : data->userId;
}

void FacebookManager::OnFirstFrame() {
  // A copy taken once: a later click in LogIn sets the record's flag but leaves this copy as it
  // is.
  if (GameData* data = record())
    AutoLoginEnabled = data->fbAutoLogin;
  // With no SDK there is no initialisation to wait for: log in as the guest
  // (or the stored identity) now, as a failed sign-in would.
  if (!sdk())
    StartRoutine(NotLoggedIn(!record() || record()->userId.empty()));
}

void FacebookManager::OnDestroyed() {
  ReleaseInstance();
}

void FacebookManager::OnFBSDKInit() {
  SocialNetwork* social = sdk();
  if (!social->IsInitialized()) {
    IsSDKReady = false;
    FacebookLog("Failed To Initialize", false, true, false);
    // The second attempt has its own completion, which only activates the app, so a repeated
    // failure does not come back here and loop. It captures the SDK pointer and not this object.
    social->Init([social] { social->ActivateApp(); }, nullptr);
    return;
  }
  IsSDKReady = true;
  FacebookLog("Ready!", true, false, false);
  ActivateApp();

  GameData* data = record();
  if (!social->IsLoggedIn()) {
    // The stored or guest login is started without waiting for the player's answer to the sign-in
    // request that LogIn may make next.
    StartRoutine(NotLoggedIn(!data || data->userId.empty()));
    LogIn(false);
    return;
  }
  FacebookLog("Already logged in", true, false, false);
  AmILoggedIn = true;
  if (loginButton)
    loginButton->interactable = false;
  const auto token = social->CurrentAccessToken();
  myUserId = token ? token->userId : std::string();
  if (data)
    data->userId = myUserId;
  // The kept token carries what the player granted when signing in; without
  // reading it every later start would ask for no profile fields, log the
  // granted permissions as missing and refuse the friends request.
  if (token)
    ScanGrantedPermissions(*token);
  RequestUserInfo();
  // The record now carries the id from the token, so with a record and a non-empty id this logs in
  // under the stored names; the profile reply starts another login with the names it brings.
  StartRoutine(NotLoggedIn(!data || data->userId.empty()));
}

Routine FacebookManager::NotLoggedIn(bool guest) {
  co_await GameSeconds{0.5f};
  GameData* data = record();
  if (guest || !data)
    StartIdentityLogin(myUserId, data ? data->defaultUserName : std::string(), "");
  else
    StartIdentityLogin(data->userId, data->first_name, data->last_name);
}

void FacebookManager::StartIdentityLogin(std::string userId, std::string firstName,
                                         std::string lastName) {
  // Once per identity: a second one would only race the first for the
  // high score.
  if (identityLoginFor_ && *identityLoginFor_ == userId)
    return;
  identityLoginFor_ = userId;
  StartServerLogin(std::move(userId), std::move(firstName), std::move(lastName), "");
}

void FacebookManager::StartServerLogin(std::string userId, std::string firstName,
                                       std::string lastName, std::string email) {
  ServerLogin* server = ServerLogin::live;
  if (!server) {
    log().Error("<facebook> No server manager in the scene; the game-server login is skipped");
    return;
  }
  StartRoutine(server->LogIn(std::move(userId), std::move(firstName), std::move(lastName),
                             std::move(email)));
}

std::vector<std::string> FacebookManager::Permissions() const {
  std::vector<std::string> permissions;
  if (fbCanAccessProfile)
    permissions.push_back("public_profile");
  if (fbCanAccessEmail)
    permissions.push_back("email");
  if (fbCanAccessFriends)
    permissions.push_back("user_friends");
  return permissions;
}

void FacebookManager::LogIn(bool IsClicked) {
  FacebookLog("Logging....", true, false, false);
  SocialNetwork* social = sdk();
  if (!social) {
    FacebookLog("No social network on this device", false, true, false);
    return;
  }
  const std::vector<std::string> permissions = Permissions();
  auto done = life_.Guard([this](const SocialLoginResult& r) { OnLoggedIn(r); });
  // A click asks for the sign-in whatever AutoLoginEnabled says, while the automatic attempt needs
  // that flag. The record's fbAutoLogin is set as soon as the request is made, without waiting for
  // its outcome.
  if (IsClicked && !social->IsLoggedIn()) {
    social->LogInWithReadPermissions(permissions, done);
    if (GameData* data = record())
      data->fbAutoLogin = true;
  } else if (AutoLoginEnabled && !social->IsLoggedIn()) {
    social->LogInWithReadPermissions(permissions, done);
  }
  if (social->IsLoggedIn())
    RequestUserInfo();
}

void FacebookManager::OnLoggedIn(const SocialLoginResult& result) {
  if (result.error) {
    shareAfterSignIn_ = false;
    FacebookLog("Failed To LOG IN", false, true, false);
    log().Info(*result.error);
    return;
  }
  SocialNetwork* social = sdk();
  AmILoggedIn = social->IsLoggedIn();
  if (AmILoggedIn) {
    FacebookLog("Logged In", true, false, false);
    if (loginButton)
      loginButton->interactable = false;
    const SocialAccessToken token = social->CurrentAccessToken().value_or(SocialAccessToken{});
    const std::string before = std::exchange(myUserId, token.userId);
    // The guest's key goes with the player to the social id.
    if (const GameData* data = record(); data && ServerLogin::live && !before.empty() &&
                                         before == data->nonLoggedInId && before != myUserId)
      StartRoutine(ServerLogin::live->MovePlayerKey(before, myUserId));
    if (GameData* data = record())
      data->userId = myUserId;
    ScanGrantedPermissions(token);
    RequestUserInfo();
    // A sign-in that began from Share goes on to the share.
    if (std::exchange(shareAfterSignIn_, false))
      Share();
    return;
  }
  // Cancelled: the player goes on as the identity this start already has.
  GameData* data = record();
  if (data && !data->userId.empty() && data->userId == myUserId)
    StartIdentityLogin(myUserId, data->first_name, data->last_name);
  else
    StartIdentityLogin(myUserId, data ? data->defaultUserName : std::string(), "");
  shareAfterSignIn_ = false;
  FacebookLog("User Cancelled", false, true, false);
}

// Resets the extra slots before scanning. A token granting public_profile, email and user_likes
// gives PERM_LENGTH 3, PERM_NO 1 and EXTRA_PERMS {"user_likes", "", ""}.
void FacebookManager::ScanGrantedPermissions(const SocialAccessToken& token) {
  PERM_LENGTH = static_cast<int>(token.permissions.size());
  PERM_NO = 0;
  EXTRA_PERMS.assign(PERM_LENGTH, std::string());
  for (const std::string& permission : token.permissions)
    ScanFBPerm(permission);
}

void FacebookManager::ScanFBPerm(const std::string& _fbperm) {
  if (_fbperm == "public_profile") {
    PERM_PUBLICPROFILE = true;
  } else if (_fbperm == "email") {
    PERM_EMAIL = true;
  } else if (_fbperm == "user_friends") {
    PERM_USERFRIENDS = true;
  } else if (PERM_NO < static_cast<int>(EXTRA_PERMS.size())) {
    // The array has a slot per granted permission; a scan from outside a
    // sign-in has none to spare and is not kept.
    EXTRA_PERMS[PERM_NO++] = _fbperm;
  }
}

// A field whose permission is lacking is logged as an error and left out, but the request still
// goes. With both permissions and both settings on, the list is "name,first_name,last_name,email";
// with email alone it is just "email", as the comma is added only after an earlier field.
void FacebookManager::RequestUserInfo() {
  std::vector<std::string> fields;
  if (_ReqName) {
    if (PERM_PUBLICPROFILE)
      fields.insert(fields.end(), {"name", "first_name", "last_name"});
    else
      FacebookLog("PUBLIC PROFILE : Permission Required", false, true, false);
  }
  if (_ReqEmail) {
    if (PERM_EMAIL)
      fields.push_back("email");
    else
      FacebookLog("EMAIL : Permission Required", false, true, false);
  }
  std::string joined;
  for (const std::string& field : fields)
    joined += (joined.empty() ? "" : ",") + field;
  log().Info(joined);
  if (SocialNetwork* social = sdk())
    social->GraphRequest("/me?fields=" + joined,
                         life_.Guard([this](const SocialGraphResult& r) { OnUserInfoGrabbed(r); }));
}

void FacebookManager::OnUserInfoGrabbed(const SocialGraphResult& result) {
  if (result.error) {
    log().Info(*result.error);
    return;
  }
  log().Info(result.rawResult);
  const nlohmann::json& reply = result.resultDictionary;
  GameData* data = record();
  if (_ReqName) {
    // A reply without the names (they were not asked for, or not granted)
    // must not blank the player's name on the board: what is not in the
    // reply keeps its value, and an empty one falls back to the names the
    // record stored from the first profile.
    const auto name = TextMember(reply, "name");
    const auto first = TextMember(reply, "first_name");
    const auto last = TextMember(reply, "last_name");
    if (name)
      myName = *name;
    if (first)
      myFirstName = *first;
    if (last)
      myLastName = *last;
    if (data && !data->profileBuilt && first) {
      data->first_name = *first;
      data->last_name = last.value_or("");
      data->profileBuilt = true;
    }
    if (data && myFirstName.empty() && myLastName.empty()) {
      myFirstName = data->first_name;
      myLastName = data->last_name;
    }
    if (myName.empty() && !myFirstName.empty())
      myName = myLastName.empty() ? myFirstName : myFirstName + " " + myLastName;
  }
  if (_ReqEmail) {
    if (const auto email = TextMember(reply, "email"))
      myEmail = *email;
  }
  StartServerLogin(myUserId, myFirstName, myLastName, myEmail);
  RebuildOwnRow();
}

void FacebookManager::RebuildOwnRow() {
  std::vector<GameObject*> rows;
  scene().FindObjectsWithTag("lbUser", rows);
  OwnScoreLine* board = OwnScoreLine::live;
  if (rows.empty() || !board)
    return;
  // The own line is rebuilt under the new identity. While its first request
  // is still out there is no row to remove yet; the new request still goes.
  if (GameObject* screen = board->OwnLineScreen())
    for (std::size_t i = 0; i < screen->childCount(); ++i)
      if (GameObject& own = screen->child(i); own.name() == kOwnRowName)
        scene().Destroy(own);
  StartRoutine(board->GetPersonalScore(myUserId));
}

}  // namespace eggfall
