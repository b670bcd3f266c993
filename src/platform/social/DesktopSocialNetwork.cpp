/*
 * Plays the social network locally, answering from a remembered session, a fixed friends list and
 * two overlay screens. Init comes first: it loads the session, and its completion sets
 * initialized_, without which sign-in is refused and no token is given out. Results go to the
 * caller through completions_ instead of being called inline. Sign-in, share and request screens
 * exclude each other through ScreenOpen, and each one that opens queues a false to the hide-app
 * handlers, then a true just before its result. The session written by a sign-in feeds the later
 * Graph answers.
 */
#include "platform/social/DesktopSocialNetwork.h"

#include <utility>

#include "platform/core/Log.h"
#include "platform/social/SocialGraphAnswers.h"

namespace eggfall {

namespace {
// The friends a fresh desktop profile has: enough to fill the invitation
// dialog, each with a picture on the game server like any player.
constexpr const char* kFriendNames[][2] = {{"Mia", "Brooks"},
                                           {"Noah", "Kim"},
                                           {"Lena", "Fischer"},
                                           {"Omar", "Haddad"},
                                           {"Sofia", "Rossi"}};

// Strips every trailing slash so that one separator remains: "host//" gives "host/avatars/", and
// an empty address gives "/avatars/".
std::string PictureBase(std::string serverUrl) {
  while (!serverUrl.empty() && serverUrl.back() == '/')
    serverUrl.pop_back();
  return serverUrl + "/avatars/";
}
}  // namespace

// store_ is built from options_.dataFolder, not from the parameter, which has been moved from by
// then. This relies on options_ being declared before store_ in the class.
DesktopSocialNetwork::DesktopSocialNetwork(Log& log, Options options)
    : log_(log), options_(std::move(options)), store_(options_.dataFolder, log) {
  friends_ = nlohmann::json::array();
  for (const auto& name : kFriendNames) {
    // Friends get their ids from the same function as the signed-in player, and the id also names
    // the picture file.
    const std::string id = ProfileIdFor(name[0], name[1]);
    friends_.push_back(
        {{"id", id},
         {"name", std::string(name[0]) + " " + name[1]},
         {"picture", {{"data", {{"url", PictureBase(options_.serverUrl) + id + ".png"}}}}}});
  }
}

void DesktopSocialNetwork::Init(Done done, HideApp hideApp) {
  if (hideApp)
    hideApp_.push_back(std::move(hideApp));
  // The file is read on the first call alone. Later calls keep the session in memory, yet still
  // add their handler and post their own completion.
  if (!loaded_) {
    // The existing sign-in, as the SDK restores its token at start.
    session_ = store_.Load();
    loaded_ = true;
  }
  completions_.Post([this, done = std::move(done)] {
    initialized_ = true;
    if (done)
      done();
  });
}

void DesktopSocialNetwork::LogOut() {
  // A repeated log-out stops here and does not write the file again.
  if (!session_.signedIn)
    return;
  session_.signedIn = false;
  session_.permissions.clear();
  store_.Save(session_);
}

// Init fills session_ before its completion runs, so this check keeps a remembered token hidden
// until initialisation has finished.
std::optional<SocialAccessToken> DesktopSocialNetwork::CurrentAccessToken() const {
  return initialized_ ? session_.Token() : std::nullopt;
}

void DesktopSocialNetwork::NotifyGameShown(bool shown) {
  // Walks a copy because a handler may call Init, whose push_back could invalidate the iteration.
  const std::vector<HideApp> handlers = hideApp_;
  for (const HideApp& handler : handlers)
    handler(shown);
}

// Result is deduced from the callback's parameter, so sign-ins and dialogs share this path. The
// type needs an error and a rawResult field; both carry the message, the second as JSON.
template <class Result>
void DesktopSocialNetwork::Refuse(std::function<void(const Result&)> done, std::string error) {
  completions_.Post([done = std::move(done), error = std::move(error)] {
    Result result;
    result.error = error;
    result.rawResult = nlohmann::json{{"error", error}}.dump();
    if (done)
      done(result);
  });
}

void DesktopSocialNetwork::LogInWithReadPermissions(
    const std::vector<std::string>& permissions,
    std::function<void(const SocialLoginResult&)> done) {
  if (!initialized_)
    return Refuse(std::move(done), "The social network is not initialised");
  if (ScreenOpen())
    return Refuse(std::move(done), "Another sign-in or dialog is open");
  if (!options_.interactive) {
    log_.Info("No window to sign in with; the social sign-in is cancelled");
    completions_.Post([done = std::move(done)] {
      SocialLoginResult result;
      result.cancelled = true;
      if (done)
        done(result);
    });
    return;
  }
  // Queued before the overlay opens, so it stands ahead of the true that the answer posts.
  completions_.Post([this] { NotifyGameShown(false); });
  signIn_.Open(permissions, session_.firstName, session_.lastName,
               [this, done = std::move(done)](const SocialSignInOverlay::Answer& answer) {
                 // The session is updated and saved as soon as the player answers, while the
                 // result waits in the queue. By the time done runs, session_ already holds the
                 // new user id that rawResult reports.
                 if (answer.signedIn)
                   SignedIn(answer);
                 completions_.Post([this, answer, done] {
                   // The handlers hear that the game is back before the caller gets its result.
                   NotifyGameShown(true);
                   SocialLoginResult result;
                   result.cancelled = !answer.signedIn;
                   result.rawResult = answer.signedIn
                                          ? nlohmann::json{{"user_id", session_.userId}}.dump()
                                          : R"({"cancelled":true})";
                   if (done)
                     done(result);
                 });
               });
}

// Overwrites the previous identity completely, including the granted permissions, and sets
// signedIn before saving so that the file describes a finished sign-in.
void DesktopSocialNetwork::SignedIn(const SocialSignInOverlay::Answer& answer) {
  session_.userId = ProfileIdFor(answer.firstName, answer.lastName);
  session_.firstName = answer.firstName;
  session_.lastName = answer.lastName;
  session_.email = ProfileEmailFor(answer.firstName, answer.lastName);
  session_.permissions = answer.granted;
  session_.signedIn = true;
  // A session that cannot be written still signs in for this start.
  store_.Save(session_);
}

void DesktopSocialNetwork::GraphRequest(const std::string& pathWithQuery,
                                        std::function<void(const SocialGraphResult&)> done) {
  SocialGraphData data;
  data.token = CurrentAccessToken();
  // An empty last name gives "Mia" rather than "Mia" with a trailing space.
  const std::string name =
      session_.lastName.empty() ? session_.firstName : session_.firstName + " " + session_.lastName;
  data.profile = {{"name", name},
                  {"first_name", session_.firstName},
                  {"last_name", session_.lastName},
                  {"email", session_.email}};
  data.pictureBase = PictureBase(options_.serverUrl);
  data.friends = friends_;
  // The answer is worked out here, while the capture is built, and just its delivery is queued. A
  // log-out in between does not alter it.
  completions_.Post([result = AnswerGraphPath(pathWithQuery, data), done = std::move(done)] {
    if (done)
      done(result);
  });
}

// A dialog that cannot open ends at once: refused while another screen is
// up, cancelled where nobody is there to answer it (headless, the bot).
bool DesktopSocialNetwork::EndDialogAtOnce(std::function<void(const SocialDialogResult&)>& done) {
  // done is moved from only on the paths that return true. On false it is untouched, and the
  // caller goes on to hand it to the overlay.
  if (ScreenOpen()) {
    Refuse(std::move(done), "Another sign-in or dialog is open");
    return true;
  }
  if (options_.interactive)
    return false;
  completions_.Post([done = std::move(done)] {
    SocialDialogResult result;
    result.cancelled = true;
    if (done)
      done(result);
  });
  return true;
}

void DesktopSocialNetwork::ShareLink(const SocialShareLink& link,
                                     std::function<void(const SocialDialogResult&)> done) {
  if (EndDialogAtOnce(done))
    return;
  completions_.Post([this] { NotifyGameShown(false); });
  dialog_.OpenShare(
      link.title, link.description, link.contentUrl,
      [this, done = std::move(done)](const SocialDialogOverlay::Answer& answer) {
        // The counter is shared with AppRequest and also advances on a cancelled dialog: a
        // cancelled first share takes 1, so a request sent next is number 2. Capturing the value
        // keeps it fixed while the completion waits.
        const int post = ++posts_;
        completions_.Post([this, answer, post, done] {
          NotifyGameShown(true);
          SocialDialogResult result;
          result.cancelled = !answer.sent;
          result.rawResult =
              answer.sent
                  ? nlohmann::json{{"postId", session_.userId + "_" + std::to_string(post)}}.dump()
                  : R"({"cancelled":true})";
          if (done)
            done(result);
        });
      });
}

void DesktopSocialNetwork::AppRequest(const std::string& message,
                                      std::function<void(const SocialDialogResult&)> done) {
  if (EndDialogAtOnce(done))
    return;
  std::vector<SocialDialogOverlay::Friend> people;
  // The overlay receives its own copy of ids and names, without the pictures.
  for (const auto& person : friends_)
    people.push_back({person["id"].get<std::string>(), person["name"].get<std::string>()});
  completions_.Post([this] { NotifyGameShown(false); });
  dialog_.OpenRequest(
      message, std::move(people),
      [this, done = std::move(done)](const SocialDialogOverlay::Answer& answer) {
        // Numbered at the answer, not at opening, from the same counter as shares.
        const int request = ++posts_;
        completions_.Post([this, answer, request, done] {
          NotifyGameShown(true);
          SocialDialogResult result;
          result.cancelled = !answer.sent;
          result.rawResult =
              answer.sent
                  ? nlohmann::json{{"request", std::to_string(request)}, {"to", answer.to}}.dump()
                  : R"({"cancelled":true})";
          if (done)
            done(result);
        });
      });
}

}  // namespace eggfall
