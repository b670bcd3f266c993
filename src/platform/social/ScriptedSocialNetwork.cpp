/*
 * Plays back prepared outcomes for social calls and records what was asked. A request method logs
 * itself in calls, copies the configured outcome and posts a completion with its frame count, so
 * changing the configuration later affects new calls only. Graph requests try graphRules first and
 * fall back to an answer built from the profile, friends and token. Sign-ins and dialogs are
 * wrapped in Cover and Uncover, which report the game hidden and shown again.
 */
#include "platform/social/ScriptedSocialNetwork.h"

#include <utility>

#include "platform/social/SocialGraphAnswers.h"

namespace eggfall {

namespace {
// "a" and "b" become "a,b". An empty list gives an empty string, so the sign-in is then logged as
// "LogIn " with its trailing space.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names)
    joined += (joined.empty() ? "" : ",") + name;
  return joined;
}
}  // namespace

// Rules are kept in the order added and the first match wins, so an earlier "/me" hides a later
// "/me/invitable_friends". Add the longer prefix first.
void ScriptedSocialNetwork::AnswerGraph(std::string pathPrefix, SocialGraphResult result,
                                        int frames) {
  graphRules.push_back(GraphRule{std::move(pathPrefix), std::move(result), frames});
}

// The message is nested under "error" and "message" in rawResult, unlike the flat "error" string
// of failed sign-ins and dialogs.
void ScriptedSocialNetwork::FailGraph(std::string pathPrefix, std::string error, int frames) {
  SocialGraphResult result;
  result.error = error;
  result.rawResult = nlohmann::json{{"error", {{"message", error}}}}.dump();
  AnswerGraph(std::move(pathPrefix), std::move(result), frames);
}

// Drops the handlers and the completions still waiting, so callbacks from before the relaunch do
// not arrive. The token, the records and the configured outcomes survive, and Init has to run
// again.
void ScriptedSocialNetwork::Relaunch() {
  initialized_ = false;
  hideApp_.clear();
  completions_ = SocialCompletions();
}

void ScriptedSocialNetwork::NotifyGameShown(bool isGameShown) {
  // Recorded even when no handler is registered.
  hideAppCalls.push_back(isGameShown);
  // A handler may call Init (and so add a handler): walk a copy.
  const std::vector<HideApp> handlers = hideApp_;
  for (const HideApp& handler : handlers)
    handler(isGameShown);
}

// Matches by prefix: "Graph /me" also counts "Graph /me/invitable_friends", and an empty prefix
// counts every recorded call.
int ScriptedSocialNetwork::CallCount(const std::string& prefix) const {
  int count = 0;
  for (const std::string& call : calls)
    if (call.starts_with(prefix))
      ++count;
  return count;
}

void ScriptedSocialNetwork::Init(Done done, HideApp hideApp) {
  calls.push_back("Init");
  if (hideApp)
    hideApp_.push_back(std::move(hideApp));
  // Success is settled at the call, not at completion. With failingInits at 2, the first two calls
  // fail and the third succeeds; done runs in each case and is not told which.
  const bool succeeds = failingInits <= 0;
  if (failingInits > 0)
    --failingInits;
  completions_.Post(
      [this, succeeds, done = std::move(done)] {
        // A failing Init does not undo an earlier successful one.
        initialized_ = initialized_ || succeeds;
        if (done)
          done();
      },
      initFrames);
}

void ScriptedSocialNetwork::ActivateApp() {
  calls.push_back("ActivateApp");
  ++activations;
}

void ScriptedSocialNetwork::LogAppEvent(const std::string& name) {
  calls.push_back("LogAppEvent " + name);
  appEvents.push_back(name);
}

// The flag is read here and again in Uncover, so it has to stay the same while a screen is up for
// the false and true to pair.
void ScriptedSocialNetwork::Cover() {
  if (screensCoverGame)
    completions_.Post([this] { NotifyGameShown(false); });
}

// Notifies directly because its callers already run inside a completion, which puts the true ahead
// of done.
void ScriptedSocialNetwork::Uncover() {
  if (screensCoverGame)
    NotifyGameShown(true);
}

void ScriptedSocialNetwork::LogOut() {
  calls.push_back("LogOut");
  token_.reset();
}

void ScriptedSocialNetwork::LogInWithReadPermissions(
    const std::vector<std::string>& permissions,
    std::function<void(const SocialLoginResult&)> done) {
  calls.push_back("LogIn " + JoinNames(permissions));
  loginRequests.push_back(permissions);
  // A sign-in before initialisation is still recorded, but it neither covers the game nor waits
  // loginFrames.
  if (!initialized_) {
    completions_.Post([done = std::move(done)] {
      SocialLoginResult result;
      result.error = "The SDK has not been initialised";
      if (done)
        done(result);
    });
    return;
  }
  Cover();
  // The lambda is mutable because the granted token, its own copy, may be completed below.
  completions_.Post(
      [this, permissions, outcome = loginOutcome, token = grantedToken, error = loginError,
       done = std::move(done)]() mutable {
        Uncover();
        SocialLoginResult result;
        switch (outcome) {
          case LoginOutcome::Grant: {
            // An empty permission list in grantedToken means that everything asked for is granted.
            if (token.permissions.empty())
              token.permissions = permissions;
            // Stored before done runs, so the callback already sees the new token. Cancel and
            // Error leave an earlier token in place.
            token_ = token;
            result.rawResult = nlohmann::json{{"user_id", token.userId}}.dump();
            break;
          }
          case LoginOutcome::Cancel:
            result.cancelled = true;
            result.rawResult = R"({"cancelled":true})";
            break;
          case LoginOutcome::Error:
            result.error = error;
            result.rawResult = nlohmann::json{{"error", error}}.dump();
            break;
        }
        if (done)
          done(result);
      },
      loginFrames);
}

// Uses the same AnswerGraphPath as the desktop network, fed from this object's fields.
SocialGraphResult ScriptedSocialNetwork::BuiltInAnswer(const std::string& path) const {
  SocialGraphData data;
  data.token = token_;
  data.profile = profile;
  data.pictureBase = pictureBase;
  data.friends = friends;
  return AnswerGraphPath(path, data);
}

void ScriptedSocialNetwork::GraphRequest(const std::string& pathWithQuery,
                                         std::function<void(const SocialGraphResult&)> done) {
  calls.push_back("Graph " + pathWithQuery);
  graphPaths.push_back(pathWithQuery);
  for (const GraphRule& rule : graphRules) {
    if (pathWithQuery.starts_with(rule.pathPrefix)) {
      // The rule's result is copied, so graphRules may change while the answer waits. The rule's
      // own frame count replaces graphFrames.
      completions_.Post(
          [result = rule.result, done = std::move(done)] {
            if (done)
              done(result);
          },
          rule.frames);
      return;
    }
  }
  // The answer reflects the state when the request was made, as a server's.
  completions_.Post(
      [result = BuiltInAnswer(pathWithQuery), done = std::move(done)] {
        if (done)
          done(result);
      },
      graphFrames);
}

// raw is the answer for Send alone; Cancel and the error case build their own. dialogError is
// copied now, so setting it later does not change this dialog.
void ScriptedSocialNetwork::Dialog(DialogOutcome outcome, std::string raw,
                                   std::function<void(const SocialDialogResult&)> done) {
  Cover();
  completions_.Post(
      [this, outcome, error = dialogError, raw = std::move(raw), done = std::move(done)] {
        Uncover();
        SocialDialogResult result;
        if (outcome == DialogOutcome::Send) {
          result.rawResult = raw;
        } else if (outcome == DialogOutcome::Cancel) {
          result.cancelled = true;
          result.rawResult = R"({"cancelled":true})";
        } else {
          result.error = error;
          result.rawResult = nlohmann::json{{"error", error}}.dump();
        }
        if (done)
          done(result);
      },
      dialogFrames);
}

void ScriptedSocialNetwork::ShareLink(const SocialShareLink& link,
                                      std::function<void(const SocialDialogResult&)> done) {
  calls.push_back("ShareLink " + link.contentUrl);
  shares.push_back(link);
  Dialog(shareOutcome, R"({"postId":"1"})", std::move(done));
}

void ScriptedSocialNetwork::AppRequest(const std::string& message,
                                       std::function<void(const SocialDialogResult&)> done) {
  calls.push_back("AppRequest " + message);
  appRequests.push_back(message);
  // The request id is fixed and the recipient list is empty, whatever was asked.
  Dialog(requestOutcome, R"({"request":"1","to":[]})", std::move(done));
}

}  // namespace eggfall
