// The leaderboard screen against a game server on 127.0.0.1: the page rows
// and the player's own line, their looks, their pictures, and their removal.
#include <gtest/gtest.h>

#include <SFML/Graphics/Image.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/TextGeometry.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/TextEffect.h"
#include "presentation/UI_Manager.h"
#include "server/LeaderboardManager.h"
#include "server/LeaderboardObject.h"
#include "server/LeaderboardUI.h"
#include "server/OnlineWorld.h"
#include "server/protocol/ApiPassword.h"
#include "services/FacebookManager.h"

namespace eggfall {
namespace {

using test::OnlineWorld;

// A PNG whose pixel at (x, y), counted from the lower left, is red x, green y.
std::string Png(int w, int h) {
  sf::Image image;
  image.create(static_cast<unsigned>(w), static_cast<unsigned>(h));
  // sf::Image counts rows from the top, so y is flipped: in an image 100 high, y = 0 is written to
  // row 99. The remainder keeps the values within one colour byte; up to 256 x 256 each pixel's
  // red and green still give its exact position.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, h - 1 - y, sf::Color(x % 256, y % 256, 7, 255));
  test::TempDir dir;
  // SFML picks the file format from the extension, so the name must end in .png. The directory is
  // a temporary one.
  const std::string path = (dir.path() / "p.png").string();
  EXPECT_TRUE(image.saveToFile(path));
  // Binary mode and a stream buffer iterator hand over the bytes as they are, without skipping
  // whitespace.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TextOf(GameObject& row, const char* child) {
  GameObject* o = row.FindChild(child);
  UiText* t = o ? o->GetComponent<UiText>() : nullptr;
  return t ? t->text : "<none>";
}

// For checks of colour and size. The child and its UiText must exist; TextOf is the one that copes
// with a missing label.
UiText& Label(GameObject& row, const char* child) {
  return *row.FindChild(child)->GetComponent<UiText>();
}

// A row marked for destruction can still be among the container's children, so it is left out of
// the count.
std::vector<GameObject*> LiveChildren(GameObject& container) {
  std::vector<GameObject*> out;
  for (std::size_t i = 0; i < container.childCount(); ++i)
    if (!container.child(i).destroyRequested())
      out.push_back(&container.child(i));
  return out;
}

// Fixture that runs the game scene against a scripted local server. A test sets the server's
// answers first, then calls Open, and compares the rows with those answers and the requests the
// server saw. The social reference points into online, so online has to be declared before it.
struct LeaderboardTest : ::testing::Test {
  OnlineWorld online;
  ScriptedSocialNetwork& social = online.social;
  LeaderboardManager* board = nullptr;
  LeaderboardUI* controls = nullptr;
  // A copy of the identifier at the start; it stays the same when a test signs out or changes
  // myUserId.
  std::string me;

  void SetUp() override {
    online.Start();
    online.Frames(2);
    controls = online.scene->FindComponent<LeaderboardUI>();
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(FacebookManager::Instance, nullptr);
    me = FacebookManager::Instance->myUserId;
  }

  // Opens the board and runs until the page and own line have come.
  void Open(std::size_t pageRows, std::size_t ownLines = 1) {
    controls->leaderboard();
    // Read after the board has been opened, and again on each opening.
    board = LeaderboardManager::Instance;
    ASSERT_NE(board, nullptr);
    // Row counts alone aren't enough: with Open(0, 0) they match before anything was asked. The
    // requests and the end of the loading text show that the answers were dealt with. On a
    // reopening the earlier requests still count as seen, so there the rows and the status text do
    // the waiting.
    ASSERT_TRUE(online.RunUntil([&] {
      return LiveChildren(*board->LBScreen).size() == pageRows &&
             LiveChildren(*board->UserScreen).size() == ownLines &&
             online.server.seen("getAllScores").size() >= 1 &&
             online.server.seen("getPersonalScore").size() >= 1 &&
             board->statusText->text != LeaderboardManager::kLoadingText;
    }));
    // Gives the new rows frames of their own before their texts and looks are read.
    online.Frames(2);
  }
  // Collected afresh on each call, because going back to the menu destroys the rows and leaves
  // older pointers dangling.
  std::vector<GameObject*> Page() { return LiveChildren(*board->LBScreen); }
};

TEST_F(LeaderboardTest, RowsFollowTheAnswerOrderWithTheirTextsUnchanged) {
  online.server.Answer("getAllScores", R"({"result":[
      {"id":"a","first_name":"Ann","score":"0100","ordering":"1"},
      {"id":"b","first_name":"Bo & Co","score":90,"ordering":2},
      {"id":"c","first_name":"Cy","score":"-5","ordering":"3"},
      {},
      {"id":"e","first_name":"Eve","score":"1","ordering":"10"}]})");
  // The empty object counts as a row too, so five are expected.
  Open(5);
  auto rows = Page();
  ASSERT_EQ(rows.size(), 5u);
  const char* names[] = {"Ann", "Bo & Co", "Cy", "", "Eve"};
  // Scores are shown as sent: "0100" keeps its zero, and the JSON number 90 reads the same as a
  // string would.
  const char* scores[] = {"0100", "90", "-5", "", "1"};
  const char* ranks[] = {"1", "2", "3", "", "10"};
  const char* ids[] = {"a", "b", "c", "", "e"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->name(), "lbUserPrefab(Clone)");
    EXPECT_TRUE(rows[i]->CompareTag("lbUser"));
    EXPECT_TRUE(rows[i]->activeInHierarchy());
    EXPECT_EQ(TextOf(*rows[i], "name"), names[i]) << i;
    EXPECT_EQ(TextOf(*rows[i], "score"), scores[i]) << i;
    EXPECT_EQ(TextOf(*rows[i], "rank"), ranks[i]) << i;
    EXPECT_EQ(rows[i]->GetComponent<LeaderboardObject>()->userId, ids[i]) << i;
  }
  // Gold behind the ranks "1" and "2" only.
  const char* badges[] = {"rank_gold", "rank_gold", "rank_silver", "rank_silver", "rank_silver"};
  // Rank "10" starts with a 1 but gets silver, so the whole text decides. The row without a rank
  // gets silver as well.
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i]->FindChild("rankBack")->GetComponent<UiImage>()->sprite, badges[i]) << i;
  // Stacked top down in answer order.
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(rows[i]->GetComponent<UiRect>()->offset.y,
              rows[i - 1]->GetComponent<UiRect>()->offset.y);

  auto page = online.server.seen("getAllScores");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_TRUE(page[0].target.ends_with("&start=0&limit=10")) << page[0].target;
  // The password is computed over the key, the request's name, the start and the limit, joined
  // without separators, so the text after the key is "getAllScores010". Another order would give
  // another password.
  EXPECT_EQ(page[0].param("apiKey"),
            ApiPassword(std::string(OnlineWorld::kKey) + "getAllScores" + "0" + "10"));
  EXPECT_EQ(board->statusText->text, "");
}

TEST_F(LeaderboardTest, TheOwnLineSitsUnderItsContainerAndTheOwnRowIsHighlighted) {
  online.server.Answer("getAllScores",
                       R"({"result":[{"id":"other","first_name":"Oz","score":"9","ordering":"1"},
                                     {"id":")" +
                           me + R"(","first_name":"Me","score":"5","ordering":"2"}]})");
  online.server.Answer(
      "getPersonalScore",
      R"({"result":{"id":")" + me + R"(","first_name":"Me","score":"5","ordering":"2"}})");
  Open(2);
  auto own = LiveChildren(*board->UserScreen);
  ASSERT_EQ(own.size(), 1u);
  // FindChild returning this very row shows that it hangs directly under the container.
  EXPECT_EQ(board->UserScreen->FindChild("lbUserPrefab(Clone)"), own[0]);
  EXPECT_EQ(TextOf(*own[0], "name"), "Me");
  EXPECT_EQ(TextOf(*own[0], "rank"), "2");
  auto personal = online.server.seen("getPersonalScore");
  ASSERT_EQ(personal.size(), 1u);
  EXPECT_EQ(personal[0].param("userId"), me);
  // Here the user id takes the place of the start and limit in the password's text.
  EXPECT_EQ(personal[0].param("apiKey"),
            ApiPassword(std::string(OnlineWorld::kKey) + "getPersonalScore" + me));

  // The player's own row has black text at size 42 and effects of strength 10; other rows have
  // white text at 36 and effects of strength 0.
  auto expectLook = [](GameObject& row, bool mine) {
    const Color text = mine ? Color{0, 0, 0, 255} : Color{255, 255, 255, 255};
    EXPECT_EQ(Label(row, "name").color, text);
    EXPECT_EQ(Label(row, "name").fontSize, mine ? 42 : 36);
    EXPECT_EQ(Label(row, "score").color, text);
    const float strength = mine ? 10 : 0;
    auto* object = row.GetComponent<LeaderboardObject>();
    for (TextEffect* effect : {object->nameEffect, object->scoreEffect, object->rankEffect}) {
      EXPECT_EQ(effect->strength.x, strength);
      EXPECT_EQ(effect->strength.y, strength);
    }
  };
  auto rows = Page();
  expectLook(*rows[0], false);
  expectLook(*rows[1], true);
  expectLook(*own[0], true);

  // The look follows the player's identifier from one frame to the next.
  FacebookManager::Instance->myUserId = "other";
  online.Frames(1);
  expectLook(*rows[0], true);
  expectLook(*rows[1], false);
  // This line still carries the earlier id, so it loses the look even though it sits in the own
  // line's container. The id decides, not the place.
  expectLook(*own[0], false);
}

TEST_F(LeaderboardTest, ASignOutWhileTheBoardShowsRedoesTheOwnLineUnderTheGuest) {
  // The rank tells the answers apart: "2" is the line from the opening, "7" the one fetched after
  // the sign-out.
  auto ownAnswer = [&](const char* rank) {
    online.server.Answer("getPersonalScore", R"({"result":{"id":")" + me +
                                                 R"(","first_name":"Me","score":"5","ordering":")" +
                                                 rank + R"("}})");
  };
  ownAnswer("2");
  Open(0);
  // Must be set before LogOut, so that the request the sign-out causes already gets the new rank.
  ownAnswer("7");
  FacebookManager::Instance->LogOut();
  // Exactly one live line with the new rank: the old one has to be gone, not left standing beside
  // it.
  ASSERT_TRUE(online.RunUntil([&] {
    auto own = LiveChildren(*board->UserScreen);
    return own.size() == 1 && TextOf(*own[0], "rank") == "7";
  }));
  auto personal = online.server.seen("getPersonalScore");
  // One request from the opening and one from the sign-out. The second must carry the id in force
  // after it.
  ASSERT_EQ(personal.size(), 2u);
  EXPECT_EQ(personal[1].param("userId"), FacebookManager::Instance->myUserId);
}

TEST_F(LeaderboardTest, VerifiedRowsCarryTheMarkAndNothingElseChanges) {
  // The fifth member is read alone: it never moves, drops or blanks a row,
  // and only a true value shows the mark.
  online.server.Answer("getAllScores", R"({"result":[
      {"id":"a","first_name":"Ann","score":"300","ordering":"1","verified":true},
      {"id":"b","first_name":"Bo","score":"200","ordering":"2","verified":false},
      {"id":"c","first_name":"Cy","score":"100","ordering":"3"},
      {"id":"d","first_name":"Di","score":"90","ordering":"4","verified":"yes"},
      {"id":"e","first_name":"Ed","score":"80","ordering":"5","verified":{"by":"me"}},
      {"id":"f","first_name":"Fe","score":"70","ordering":"6","verified":"TRUE"}]})");
  online.server.Answer("getPersonalScore",
                       R"({"result":{"id":")" + me +
                           R"(","first_name":"Me","score":"300","ordering":"1","verified":true}})");
  Open(6);
  auto rows = Page();
  ASSERT_EQ(rows.size(), 6u);
  // True and the string "TRUE" show the mark. False, a missing member, "yes" and an object don't,
  // and those rows keep their scores all the same.
  const bool marked[] = {true, false, false, false, false, true};
  const char* scores[] = {"300", "200", "100", "90", "80", "70"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    GameObject* mark = rows[i]->FindChild("verified");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->activeInHierarchy(), marked[i]) << i;
    // The row's field and its visible mark must agree.
    EXPECT_EQ(rows[i]->GetComponent<LeaderboardObject>()->verified, marked[i]) << i;
    EXPECT_EQ(TextOf(*rows[i], "score"), scores[i]) << i;
  }
  auto own = LiveChildren(*board->UserScreen);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_TRUE(own[0]->FindChild("verified")->activeInHierarchy());
  EXPECT_EQ(own[0]->FindChild("verified")->GetComponent<UiImage>()->sprite, "verified");

  // The template keeps its mark hidden: the next page starts clean.
  online.server.Answer("getAllScores",
                       R"({"result":[{"id":"z","first_name":"Zu","score":"1","ordering":"1"}]})");
  controls->mainMenu();
  // The marked rows have to be gone before the next page is counted.
  online.Frames(2);
  Open(1);
  EXPECT_FALSE(Page()[0]->FindChild("verified")->activeInHierarchy());
}

TEST_F(LeaderboardTest, AnswersWithoutResultShowNoRowsAndSaySo) {
  online.server.Answer("getAllScores", R"({"error":"nothing"})");
  online.server.Answer("getPersonalScore", R"({})");
  controls->leaderboard();
  board = LeaderboardManager::Instance;
  ASSERT_NE(board, nullptr);
  // No frame has run since the opening, so this is the text the board starts with.
  EXPECT_EQ(board->statusText->text, LeaderboardManager::kLoadingText)
      << "while the answers are outstanding";
  // Calls leaderboard() again on the open board and then waits. The page gets no rows, but the
  // player's own line is built even without a result.
  Open(0, 1);
  EXPECT_TRUE(Page().empty());
  EXPECT_EQ(board->statusText->text, LeaderboardManager::kEmptyText);
  auto own = LiveChildren(*board->UserScreen);
  ASSERT_EQ(own.size(), 1u) << "an own line without result has empty texts";
  EXPECT_EQ(TextOf(*own[0], "name"), "");
  EXPECT_EQ(TextOf(*own[0], "score"), "");
}

TEST_F(LeaderboardTest, AnswersThatAreNotJsonBuildNothingButTheBoardStays) {
  online.server.Answer("getAllScores", "<html>502</html>");
  online.server.Answer("getPersonalScore", "");
  // Unlike a JSON answer without a result, an unreadable one gives no own line either, and the
  // status says unavailable rather than empty.
  Open(0, 0);
  EXPECT_TRUE(Page().empty());
  EXPECT_EQ(board->statusText->text, LeaderboardManager::kUnavailableText);
  EXPECT_TRUE(UI_Manager::Instance->leaderboard->activeInHierarchy());
}

// An error status is no answer, whatever its body holds.
TEST_F(LeaderboardTest, ErrorStatusesBuildNoRowsAndSayTheBoardIsUnavailable) {
  // A well-formed row that would be shown with a good status, so its absence can be put down to
  // the status alone.
  const std::string row = R"({"id":"x","first_name":"Ghost","score":"9","ordering":"1"})";
  online.server.Answer("getAllScores", 503, R"({"result":[)" + row + "]}");
  online.server.Answer("getPersonalScore", 500, R"({"result":)" + row + "}");
  Open(0, 0);
  EXPECT_TRUE(Page().empty());
  EXPECT_EQ(board->statusText->text, LeaderboardManager::kUnavailableText);
  // Each of the two requests logs a warning of its own with its own status.
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Warning,
                                        "The leaderboard page was not given (HTTP 503)"));
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Warning,
                                        "The own leaderboard line was not given (HTTP 500)"));
}

TEST_F(LeaderboardTest, GoingBackRemovesEveryRowAndReopeningFetchesAfresh) {
  online.server.Answer("getAllScores",
                       R"({"result":[{"id":"a","first_name":"A","score":"1","ordering":"1"},
                                                     {"id":"b","first_name":"B","score":"0","ordering":"2"}]})");
  online.server.Answer("getPersonalScore",
                       R"({"result":{"id":"a","first_name":"A","score":"1","ordering":"1"}})");
  Open(2);
  EXPECT_FALSE(UI_Manager::Instance->mainUI->activeSelf()) << "the board replaces the main menu";
  controls->mainMenu();
  // One frame is enough for the rows to leave both containers.
  online.Frames(1);
  EXPECT_EQ(board->LBScreen->childCount(), 0u);
  EXPECT_EQ(board->UserScreen->childCount(), 0u);
  // The search by tag covers the scene, so it also finds a row that left its container without
  // being destroyed.
  std::vector<GameObject*> tagged;
  online.scene->FindObjectsWithTag("lbUser", tagged);
  EXPECT_TRUE(tagged.empty());
  EXPECT_TRUE(UI_Manager::Instance->mainUI->activeSelf());
  EXPECT_FALSE(UI_Manager::Instance->leaderboard->activeSelf());

  Open(2);
  // The second opening asks the server again instead of showing the rows of the first.
  EXPECT_EQ(online.server.seen("getAllScores").size(), 2u);
  EXPECT_EQ(Page().size(), 2u) << "rows are not doubled";
}

TEST_F(LeaderboardTest, UpdateMyScoreUploadsSmallRandomScoresForThePlayer) {
  // A fixed seed makes the run of scores repeatable.
  controls->Seed(7);
  for (int i = 0; i < 12; ++i)
    controls->UpdateMyScore();
  // Waits until all twelve uploads have reached the server, so the loop below checks every one of
  // them.
  ASSERT_TRUE(online.RunUntil([&] { return online.server.seen("updateScore").size() == 12; }));
  for (const auto& seen : online.server.seen("updateScore")) {
    EXPECT_EQ(seen.param("userId"), me);
    // The scores sent lie between 0 and 19, both included.
    const int score = std::stoi(seen.param("score"));
    EXPECT_GE(score, 0);
    EXPECT_LE(score, 19);
  }
  EXPECT_TRUE(online.server.seen("getAllScores").empty()) << "the board is not refreshed";
}

// Profile pictures: the lookup path, the download, the crop and the refusals.
struct PictureTest : LeaderboardTest {
  // Differs from the template's own "icon_user", so a test can tell a refused picture, which shows
  // this, from one that was never replaced.
  std::string defaultSprite = "default_picture";

  void SetUp() override {
    LeaderboardTest::SetUp();
    // The rows are cloned from this template, so the default must be set before a test opens a
    // page. The manager hands the template out as const, hence the cast.
    auto* templ = const_cast<GameObject*>(
        online.scene->FindComponent<LeaderboardUI>() ? FindTemplate() : nullptr);
    ASSERT_NE(templ, nullptr);
    templ->GetComponent<LeaderboardObject>()->defaultUserSprite = defaultSprite;
  }
  // The manager is reached by opening the board. Going back and running a frame returns the scene
  // to the menu before the test begins.
  const GameObject* FindTemplate() {
    controls->leaderboard();
    const GameObject* t = LeaderboardManager::Instance->lbUserPrefab;
    controls->mainMenu();
    online.Frames(1);
    return t;
  }
  // Text for failure messages: the requests the server saw, the log and the graph lookups.
  // Together they show how far a picture got, from lookup to download to refusal.
  std::string Dump() {
    std::string out;
    for (const auto& seen : online.server.seen())
      out += seen.target + "\n";
    for (const auto& e : online.world.log.entries())
      out += e.text + "\n";
    for (const auto& p : social.graphPaths)
      out += "graph " + p + "\n";
    return out;
  }
  // One page row with `id`, its picture served as `bytes`.
  LeaderboardObject& RowWithPicture(const std::string& id, const std::string& bytes) {
    // Picture and page answer are in place before the board opens, since the row looks its picture
    // up on its own.
    online.server.Picture("/avatars/" + id + ".png", bytes);
    online.server.Answer("getAllScores", R"({"result":[{"id":")" + id +
                                             R"(","first_name":"P","score":"1","ordering":"1"}]})");
    Open(1);
    LeaderboardObject& row = *Page()[0]->GetComponent<LeaderboardObject>();
    // Ends on either outcome, a picture or the default sprite, so the helper serves accepted and
    // refused pictures alike. It returns a reference, so the check can't be a fatal one.
    EXPECT_TRUE(online.RunUntil([&] {
      return row.userImg && (row.userImg->picture || row.userImg->sprite == defaultSprite);
    })) << Dump();
    return row;
  }
};

TEST_F(PictureTest, TheLookupPathCarriesTheIdAsOnePathSegment) {
  struct Case {
    const char* id;
    const char* path;
  };
  // Letters, digits and hyphens stay as they are. A slash, question mark, equals sign, ampersand
  // or hash inside an id is percent-encoded; otherwise "me/friends?x=1" would ask for another path
  // with a query of its own. An empty id leaves two slashes in a row.
  const Case cases[] = {
      {"1234567890", "/1234567890/picture?g&width=90&height=90&redirect=false"},
      {"3f2b8c1e-0d4a-4e5b-9c7d-112233445566",
       "/3f2b8c1e-0d4a-4e5b-9c7d-112233445566/picture?g&width=90&height=90&redirect=false"},
      {"", "//picture?g&width=90&height=90&redirect=false"},
      {"me/friends?x=1&y#z",
       "/me%2Ffriends%3Fx%3D1%26y%23z/picture?g&width=90&height=90&redirect=false"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LeaderboardObject::PicturePath(c.id), c.path) << c.id;

  social.FailGraph("/", "permission denied");
  online.server.Answer("getAllScores",
                       R"({"result":[{"id":"","first_name":"P","score":"1","ordering":"1"}]})");
  Open(1);
  // Time for the failed lookup to come back, so the checks below see its effect.
  online.Frames(3);
  ASSERT_FALSE(social.graphPaths.empty());
  EXPECT_EQ(social.graphPaths.front(), "//picture?g&width=90&height=90&redirect=false");
  UiImage& pic = *Page()[0]->FindChild("pic")->GetComponent<UiImage>();
  EXPECT_FALSE(pic.picture) << "an error keeps the template's picture";
  // A failed lookup leaves the template's picture alone; the default sprite is for a download that
  // was refused.
  EXPECT_EQ(pic.sprite, "icon_user");
}

TEST_F(PictureTest, ABigPictureShowsItsLowerLeftSquare) {
  // 120 x 100 is over 90 in both directions, so columns and rows both have to be cut.
  LeaderboardObject& row = RowWithPicture("big", Png(120, 100));
  ASSERT_TRUE(row.userImg->picture);
  const Picture& shown = *row.userImg->picture;
  EXPECT_EQ(shown.width, 90);
  EXPECT_EQ(shown.height, 90);
  auto at = [&](int x, int yFromBottom) {
    // Pixels are stored top row first with four bytes each, so the row is flipped again. For (0,
    // 0) that is row 89, and the index is 89 * 90 * 4 = 32040.
    const std::size_t i = (static_cast<std::size_t>(89 - yFromBottom) * 90 + x) * 4;
    return std::pair<int, int>(shown.rgba[i], shown.rgba[i + 1]);
  };
  // Png stores the position as red and green, so a corner names the source pixel it came from. A
  // cut from the top would give green 10 here.
  EXPECT_EQ(at(0, 0), (std::pair<int, int>(0, 0)));
  EXPECT_EQ(at(89, 0), (std::pair<int, int>(89, 0)));
  EXPECT_EQ(at(0, 89), (std::pair<int, int>(0, 89)));
  // Scaling the picture down would bring values near (119, 99) to this corner; (89, 89) shows that
  // it was cut.
  EXPECT_EQ(at(89, 89), (std::pair<int, int>(89, 89)));
}

TEST_F(PictureTest, ASmallPictureIsShownWhole) {
  LeaderboardObject& row = RowWithPicture("small", Png(60, 40));
  ASSERT_TRUE(row.userImg->picture);
  // Below 90 x 90 the picture keeps its size, neither stretched nor padded.
  EXPECT_EQ(row.userImg->picture->width, 60);
  EXPECT_EQ(row.userImg->picture->height, 40);
}

TEST_F(PictureTest, OversizedOrBrokenPicturesShowTheDefault) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string heavy = Png(8, 8);
  // A valid 8 x 8 picture padded with zeros to 2097153 bytes, one over the limit, so its weight is
  // the reason for the refusal and not its dimensions. The "wide" case does the reverse: 4097 is
  // one pixel over 4096 in a light file.
  heavy.resize(2 * 1024 * 1024 + 1, '\0');
  const Case cases[] = {
      {"wide", Png(4097, 2)},
      {"heavy", heavy},
      {"junk", "this is not a picture"},
  };
  for (const Case& c : cases) {
    LeaderboardObject& row = RowWithPicture(c.name, c.bytes);
    EXPECT_FALSE(row.userImg->picture) << c.name;
    EXPECT_EQ(row.userImg->sprite, defaultSprite) << c.name;
    // Closing the board removes the row, so the next case opens a new page and doesn't find this
    // one's row.
    controls->mainMenu();
    online.Frames(1);
  }
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Warning, "larger than 2097152 bytes"));
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Warning, "outside the limit of 4096 x 4096"));
}

TEST_F(PictureTest, APictureServedWithAnErrorStatusShowsTheDefault) {
  // The bytes are a good picture, so the status alone must cause the refusal.
  online.server.Picture("/avatars/gone.png", Png(20, 20), 404);
  online.server.Answer("getAllScores",
                       R"({"result":[{"id":"gone","first_name":"P","score":"1","ordering":"1"}]})");
  Open(1);
  LeaderboardObject& row = *Page()[0]->GetComponent<LeaderboardObject>();
  // Waits for the log line that names the row's id, which marks the end of the attempt.
  ASSERT_TRUE(online.RunUntil([&] {
    return online.world.log.Contains("Profile picture for gone not shown");
  })) << Dump();
  EXPECT_FALSE(row.userImg->picture);
  EXPECT_EQ(row.userImg->sprite, defaultSprite);
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Warning, "HTTP 404"));
}

TEST_F(PictureTest, AnAnswerWithoutAPictureAddressChangesNothing) {
  SocialGraphResult noAddress;
  // The lookup succeeds but its data holds just a width, with nothing to download from.
  noAddress.resultDictionary = {{"data", {{"width", 90}}}};
  social.AnswerGraph("/", noAddress);
  online.server.Answer("getAllScores",
                       R"({"result":[{"id":"n","first_name":"P","score":"1","ordering":"1"}]})");
  Open(1);
  online.Frames(5);
  UiImage& pic = *Page()[0]->FindChild("pic")->GetComponent<UiImage>();
  EXPECT_FALSE(pic.picture);
  // Neither a picture nor the default sprite: the row stays as the template made it.
  EXPECT_EQ(pic.sprite, "icon_user");
  // No download may even be tried, so no request under /avatars/ can have reached the server.
  for (const auto& seen : online.server.seen())
    EXPECT_FALSE(seen.path.starts_with("/avatars/")) << seen.path;
}

}  // namespace
}  // namespace eggfall
