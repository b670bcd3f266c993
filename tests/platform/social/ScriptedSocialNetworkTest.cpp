#include <gtest/gtest.h>

#include "platform/social/ScriptedSocialNetwork.h"
#include "platform/social/SocialGraphAnswers.h"

namespace eggfall {
namespace {

// A delay of 1 lets one pump go by, so the first pump runs 2 and 4. The second runs 1 and then 5,
// which was posted later, from inside the first pump.
TEST(SocialCompletions, RunLaterInOrderAndHeldOnesWaitForRelease) {
  SocialCompletions queue;
  std::vector<int> ran;
  queue.Post([&] { ran.push_back(1); }, 1);
  queue.Post([&] { ran.push_back(2); });
  queue.Post([&] { ran.push_back(3); }, SocialCompletions::kHeld);
  queue.Post([&] {
    ran.push_back(4);
    queue.Post([&] { ran.push_back(5); });  // posted inside a pump: next pump
  });
  EXPECT_TRUE(ran.empty());
  queue.Pump();
  EXPECT_EQ(ran, (std::vector<int>{2, 4}));
  queue.Pump();
  EXPECT_EQ(ran, (std::vector<int>{2, 4, 1, 5}));
  // Drain has to return although a held entry is left, or a test that holds an answer would hang
  // here.
  queue.Drain();
  EXPECT_EQ(queue.held(), 1);
  // Release does not run the entry itself; that takes another pump.
  queue.Release();
  queue.Pump();
  EXPECT_EQ(ran, (std::vector<int>{2, 4, 1, 5, 3}));
  EXPECT_EQ(queue.pending(), 0);
}

TEST(ScriptedSocialNetwork, InitFailsAsScriptedAndCompletesOnlyOnAPump) {
  ScriptedSocialNetwork sdk;
  sdk.failingInits = 1;
  int done = 0;
  sdk.Init([&] { ++done; }, nullptr);
  EXPECT_EQ(done, 0);
  sdk.completions().Pump();
  // The callback runs after a failed start as well, so it does not prove success. IsInitialized
  // has to be asked.
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(sdk.IsInitialized());
  sdk.Init([&] { ++done; }, nullptr);
  sdk.completions().Pump();
  EXPECT_TRUE(sdk.IsInitialized());
  EXPECT_EQ(sdk.CallCount("Init"), 2);
}

TEST(ScriptedSocialNetwork, SignInGrantsCancelsOrFailsAndCoversTheGame) {
  struct Case {
    ScriptedSocialNetwork::LoginOutcome outcome;
    bool loggedIn;
    bool error;
  };
  for (const Case& c : {Case{ScriptedSocialNetwork::LoginOutcome::Grant, true, false},
                        Case{ScriptedSocialNetwork::LoginOutcome::Cancel, false, false},
                        Case{ScriptedSocialNetwork::LoginOutcome::Error, false, true}}) {
    ScriptedSocialNetwork sdk;
    std::vector<bool> shown;
    sdk.Init({}, [&](bool s) { shown.push_back(s); });
    sdk.completions().Pump();
    sdk.loginOutcome = c.outcome;
    // Keeps the answer back beyond the single pump below, so the covered game can be seen before
    // the result arrives.
    sdk.loginFrames = 3;
    std::optional<SocialLoginResult> result;
    sdk.LogInWithReadPermissions({"public_profile", "email"},
                                 [&](const SocialLoginResult& r) { result = r; });
    sdk.completions().Pump();
    EXPECT_EQ(shown, std::vector<bool>{false});
    EXPECT_FALSE(result);  // a slow answer
    sdk.completions().Drain();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error.has_value(), c.error);
    EXPECT_EQ(sdk.IsLoggedIn(), c.loggedIn);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    // Only a granted sign-in leaves a token that can be read.
    if (c.loggedIn) {
      EXPECT_EQ(sdk.CurrentAccessToken()->permissions,
                (std::vector<std::string>{"public_profile", "email"}));
    }
  }
}

TEST(ScriptedSocialNetwork, GraphAnswersScriptedRulesFirstAndHeldUntilReleased) {
  ScriptedSocialNetwork sdk;
  sdk.SignInAlready({"42", {"public_profile"}});
  // The rule names the path without its query and still catches the longer request below.
  sdk.FailGraph("/7/picture", "boom", SocialCompletions::kHeld);
  std::vector<SocialGraphResult> results;
  auto keep = [&](const SocialGraphResult& r) { results.push_back(r); };
  sdk.GraphRequest("/7/picture?g&width=90&height=90&redirect=false", keep);
  sdk.GraphRequest("/me?fields=name,email", keep);
  sdk.completions().Drain();
  // The held picture answer is overtaken, so the later request for the profile comes first. It has
  // no email, because only the public profile was granted.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].resultDictionary, (nlohmann::json{{"id", "42"}, {"name", "Ada Lovelace"}}));
  sdk.completions().Release();
  sdk.completions().Pump();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].error, "boom");
  // Paths are recorded in the order of the calls, whatever the order of the answers.
  EXPECT_EQ(sdk.graphPaths.front(), "/7/picture?g&width=90&height=90&redirect=false");
}

TEST(SocialGraphAnswers, PathsTheGameSends) {
  SocialGraphData data;
  data.token = SocialAccessToken{"9", {"public_profile", "user_friends"}};
  data.profile = {{"first_name", "Bo"}, {"email", "bo@example.com"}};
  data.pictureBase = "http://h:1/avatars/";
  data.friends = nlohmann::json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}});
  struct Case {
    std::string path;
    std::optional<std::string> error;
    nlohmann::json reply;
  };
  // The id stays percent-encoded in the picture's address, just as it came in the path.
  const nlohmann::json picture = {{"data",
                                   {{"url", "http://h:1/avatars/u%2F1.png"},
                                    {"width", 90},
                                    {"height", 90},
                                    {"is_silhouette", false}}}};
  // For errors only their presence is compared, so the text "x" just marks a refusal. Refused are
  // an empty id, a negative limit, an unknown list and a path with one part too many. Fields that
  // the profile lacks or the token does not permit are left out without an error.
  const std::vector<Case> cases = {
      {"/me?fields=", std::nullopt, {{"id", "9"}}},
      {"/me?fields=first_name,last_name,email", std::nullopt, {{"id", "9"}, {"first_name", "Bo"}}},
      {"/u%2F1/picture?g&width=90&height=90&redirect=false", std::nullopt, picture},
      {"//picture?g&width=90&height=90&redirect=false", "x", {}},
      {"/me/invitable_friends?limit=2",
       std::nullopt,
       {{"data", nlohmann::json::array({{{"id", "a"}}, {{"id", "b"}}})}}},
      {"/me/invitable_friends?limit=-1", "x", {}},
      {"/me/feed", "x", {}},
      {"/a/b/picture", "x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const SocialGraphResult result = AnswerGraphPath(c.path, data);
    EXPECT_EQ(result.error.has_value(), c.error.has_value());
    if (!c.error) {
      EXPECT_EQ(result.resultDictionary, c.reply);
    }
  }
  // Without a token the profile is refused, but a picture is still answered.
  data.token.reset();
  EXPECT_EQ(AnswerGraphPath("/me?fields=name", data).error, kGraphNoTokenError);
  EXPECT_FALSE(AnswerGraphPath("/9/picture?redirect=false", data).error);
}

}  // namespace
}  // namespace eggfall
