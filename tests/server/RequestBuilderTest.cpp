/*
 * Checks the exact URLs the request builders produce. Each URL is a fixed script path with its
 * action, then a signature, then the percent-encoded fields in a set order. The signature is
 * recomputed here with ApiPassword over the shared key, the action name and the raw values, so a
 * change in order, encoding or signed text shows up as a mismatch.
 */
#include "server/protocol/RequestBuilder.h"

#include <gtest/gtest.h>

#include "server/protocol/ApiPassword.h"
#include "server/protocol/TimeText.h"

namespace eggfall {
namespace {

constexpr std::string_view kKey = "shared-key";

// The prefix ends right after "apiKey=", where the signature follows directly. Score actions and
// notification actions go to two different scripts.
TEST(RequestBuilder, EveryActionHasItsFixedPathPrefix) {
  struct Case {
    Action action;
    const char* prefix;
  };
  const Case cases[] = {
      {Action::Login, "/tavolin/gameservices2.php?action=login&apiKey="},
      {Action::UpdateScore, "/tavolin/gameservices2.php?action=updateScore&apiKey="},
      {Action::GetAllScores, "/tavolin/gameservices2.php?action=getAllScores&apiKey="},
      {Action::GetPersonalScore, "/tavolin/gameservices2.php?action=getPersonalScore&apiKey="},
      {Action::GetNotifications,
       "/tavolin/gameNotificationsAndroid.php?action=getNotifications&apiKey="},
      {Action::NotificationSent,
       "/tavolin/gameNotificationsAndroid.php?action=notificationSent&apiKey="},
      {Action::NotificationClicked,
       "/tavolin/gameNotificationsAndroid.php?action=notificationClicked&apiKey="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathPrefix(c.action), c.prefix);
  }
}

TEST(RequestBuilder, WholeUrlsHaveKeysInOrderAndSignUnencodedValues) {
  struct Case {
    std::string url;
    std::string signedText;
    std::string rest;  // after the signature
  };
  // The signed text joins key, action and values without separators: user u1 with score 0 gives
  // "u10". Values are signed raw, so "Ann & Bo" is hashed as typed though the URL carries
  // Ann%20%26%20Bo. An empty last name adds nothing to the signed text, yet its key stays in the
  // URL.
  const Case cases[] = {
      {LoginRequest(kKey, "u1", "Ann & Bo", ""), "shared-keyloginu1Ann & Bo",
       "&userId=u1&first_name=Ann%20%26%20Bo&last_name="},
      {UpdateScoreRequest(kKey, "u1", 0), "shared-keyupdateScoreu10", "&userId=u1&score=0"},
      {UpdateScoreRequest(kKey, "u1", -5), "shared-keyupdateScoreu1-5", "&userId=u1&score=-5"},
      {GetAllScoresRequest(kKey, 0, 10), "shared-keygetAllScores010", "&start=0&limit=10"},
      {GetPersonalScoreRequest(kKey, "a=b+c"), "shared-keygetPersonalScorea=b+c",
       "&userId=a%3Db%2Bc"},
      {GetNotificationsRequest(kKey, "14:05:09:7"), "shared-keygetNotifications14:05:09:7",
       "&time=14%3A05%3A09%3A7"},
      {NotificationSentRequest(kKey, "u1", 12, "1:2:3:4"), "shared-keynotificationSentu1121:2:3:4",
       "&user_Id=u1&notification_Id=12&time=1%3A2%3A3%3A4"},
      {NotificationClickedRequest(kKey, "u1", 12, "t"), "shared-keynotificationClickedu112t",
       "&user_Id=u1&notification_Id=12&time=t"},
  };
  for (const Case& c : cases) {
    std::size_t at = c.url.find("&apiKey=");
    ASSERT_NE(at, std::string::npos) << c.url;
    // "&apiKey=" is 8 characters and the signature 40, so the fields start 48 characters after the
    // match.
    std::string signature = c.url.substr(at + 8, 40);
    EXPECT_EQ(signature, ApiPassword(c.signedText)) << c.url;
    EXPECT_EQ(c.url.substr(at + 48), c.rest) << c.url;
    EXPECT_EQ(c.url.find(kKey), std::string::npos) << "shared key leaked: " << c.url;
  }
}

TEST(RequestBuilder, SameServicesRequestSameSignatureTimedOnesDiffer) {
  // Nothing but the arguments enters a score request, so repeating it gives the identical URL; a
  // notification request changes with its time text, here by one millisecond.
  EXPECT_EQ(UpdateScoreRequest(kKey, "u", 57), UpdateScoreRequest(kKey, "u", 57));
  EXPECT_NE(GetNotificationsRequest(kKey, FormatTimeText(14, 5, 9, 7)),
            GetNotificationsRequest(kKey, FormatTimeText(14, 5, 9, 8)));
  // Same millisecond, different notification: the id is signed too.
  EXPECT_NE(NotificationSentRequest(kKey, "u", 1, "t"), NotificationSentRequest(kKey, "u", 2, "t"));
}

TEST(TimeText, MillisecondHasNoLeadingZeros) {
  // Hour, minute and second are padded to two digits but the millisecond is not, so the text
  // varies in length.
  EXPECT_EQ(FormatTimeText(14, 5, 9, 7), "14:05:09:7");
  EXPECT_EQ(FormatTimeText(0, 0, 0, 999), "00:00:00:999");
  EXPECT_EQ(FormatTimeText(23, 59, 59, 0), "23:59:59:0");
}

}  // namespace
}  // namespace eggfall
