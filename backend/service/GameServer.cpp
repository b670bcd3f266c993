/*
 * Answers the game's requests: script actions, health probes, player pictures, the public
 * leaderboard and the browser page. HttpServer gets three callbacks: Handle makes a complete
 * answer, IsQuick picks out the requests that need no worker, and HandleLater takes plain score
 * uploads and replies after their commit. Script requests are parsed, verified and, for writes,
 * charged to an address budget and then a player budget before they reach the leaderboard or
 * storage. A storage error sets storageFailing_, later successes clear it, and the two probes
 * report it. Bind comes before Serve, as it completes the public URL that answers use.
 */
#include "GameServer.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "Identicon.h"
#include "JsonText.h"
#include "backend/http/ClientAddress.h"
#include "server/protocol/Actions.h"
#include "server/protocol/BoardRequests.h"
#include "server/protocol/IntegerText.h"
#include "server/protocol/PercentEncoding.h"
#include "server/protocol/QueryString.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall::backend {
namespace {

using Json = nlohmann::json;

constexpr const char* kJsonType = "application/json; charset=utf-8";

HttpAnswer JsonAnswer(int status, const Json& body) {
  HttpAnswer answer;
  answer.status = status;
  answer.contentType = kJsonType;
  // By default dump throws on a string that is not valid UTF-8. With "replace" a bad byte becomes
  // the replacement character and the client still gets its answer.
  answer.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return answer;
}

// For bodies already written as JSON text, which saves the score reads from building a Json tree
// first.
HttpAnswer TextJsonAnswer(std::string body) {
  HttpAnswer answer;
  answer.status = 200;
  answer.contentType = kJsonType;
  answer.body = std::move(body);
  return answer;
}

Json NotificationJson(const Notification& n) {
  return Json{{"id", n.id},
              {"title_en", n.titleEn},
              {"desc_en", n.descEn},
              {"title_tr", n.titleTr},
              {"desc_tr", n.descTr},
              {"time_format", std::string(TimeUnitName(n.unit))},
              {"time", n.delay},
              {"s_icon", n.smallIcon},
              {"l_icon", n.largeIcon},
              {"isDeletable", n.deletable}};
}

// A write refused while the disk is full: worth trying again later.
HttpAnswer StorageFullAnswer() {
  HttpAnswer answer = ErrorAnswer(503, "storage full");
  answer.headers.emplace_back("Retry-After", "10");
  return answer;
}

// HandleScript charges the write budgets by this list, so a new action that writes must be added
// here or it goes unlimited. Run requests and key moves are not listed because their handlers
// charge the budgets themselves.
bool IsWrite(Action action) {
  return action == Action::Login || action == Action::UpdateScore ||
         action == Action::NotificationSent || action == Action::NotificationClicked;
}

// A write past its budget (WriteLimits): when to try again.
HttpAnswer TooManyRequests(int waitSeconds) {
  HttpAnswer answer = ErrorAnswer(429, "too many requests");
  answer.headers.emplace_back("Retry-After", std::to_string(waitSeconds));
  return answer;
}

// Meant for a verdict that was not accepted: whatever is not Forbidden comes out as a 400.
HttpAnswer Refusal(Verdict verdict, const std::string& error) {
  return ErrorAnswer(verdict == Verdict::Forbidden ? 403 : 400, error);
}

HttpAnswer Named(HttpAnswer answer, std::string_view action) {
  answer.action = action;
  return answer;
}

// The picture of an id never changes for a build of the server, so a hash of
// its bytes is a stable entity tag.
std::string EntityTag(const std::string& bytes) {
  // Two quotes, sixteen hex digits and the ending null take 19 of these characters. The quotes
  // belong to the tag, as HTTP writes entity tags quoted.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016zx\"", std::hash<std::string>{}(bytes));
  return text;
}

// Whether an If-None-Match value names `tag` (weak comparison, or "*").
bool NoneMatchHits(std::string_view value, const std::string& tag) {
  while (!value.empty()) {
    // Each turn cuts off one item of the list. For W/"a", "b" the first item loses its W/ and is
    // compared as "a", then the second loses its leading space. On the last item there is no
    // comma, and substr with npos takes all that is left.
    std::size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
      item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
      item.remove_suffix(1);
    if (item.starts_with("W/")) {
      item.remove_prefix(2);
    }
    if (item == "*" || item == tag) {
      return true;
    }
  }
  return false;
}

}  // namespace

// writes_ and publicPage_ read options_, not the parameter that was moved from, so options_ has to
// be initialised before them. C++ goes by the order of the members in the class, not by the order
// written here.
GameServer::GameServer(Leaderboard& leaderboard, Storage& storage, AccessLog& log,
                       ServerOptions options)
    : leaderboard_(leaderboard),
      storage_(storage),
      log_(log),
      options_(std::move(options)),
      writes_(WriteLimitOptions{options_.writeRate, options_.writeBurst, options_.addressWriteRate,
                                options_.addressWriteBurst}),
      publicPage_(leaderboard_, options_.publicPageRows, options_.publicPageKeep) {
  HttpLimits limits = options_.limits;
  // At least two workers whatever was configured, so a setting of 0 or 1 still gives 2.
  limits.workerThreads = std::max<std::size_t>(options_.threads, 2);
  // The run checker decides whether proofs exist at all. playerKeys_ and proofs_ are made
  // together, so code that has found proofs_ set may use playerKeys_ without testing it.
  if (options_.runChecker) {
    playerKeys_ = std::make_unique<PlayerKeys>(storage_);
    proofs_ = std::make_unique<RunProofs>(storage_, leaderboard_, options_.runChecker,
                                          options_.proof, log_);
    // Works on the raw target, split at its first question mark. Only the services script with a
    // run upload's query passes, and a target without a query does not.
    limits.postTarget = [](std::string_view target) {
      std::size_t mark = target.find('?');
      return mark != std::string_view::npos && target.substr(0, mark) == kServicesScriptPath &&
             RunRequestKindOf(target.substr(mark + 1)) == RunRequestKind::Upload;
    };
    limits.postBodyBytes = kMaxRunBodyBytes;
  }
  HttpServer::Quick quick;
  if (options_.quickReads) {
    quick = [this](const HttpRequest& request) { return IsQuick(request); };
  }
  // Behind a front the access log names the client the front names.
  http_ = std::make_unique<HttpServer>(
      limits,
      [this](const HttpRequest& request) {
        HttpAnswer answer = Handle(request);
        // A script request answered without a storage failure: the
        // storage works again (health goes back to ok).
        if (answer.status < 500 && FindScript(request.path)) {
          storageFailing_ = false;
        }
        answer.client = ClientOf(request);
        return answer;
      },
      log_, std::move(quick),
      [this](const HttpRequest& request, const HttpServer::Reply& reply) {
        // The client is worked out now and captured by value, because the reply may come after
        // HandleLater has returned, when the request can be gone.
        return HandleLater(request, [reply, client = ClientOf(request)](HttpAnswer answer) {
          answer.client = client;
          reply(std::move(answer));
        });
      });
}

// The early returns of false come before anything is replied, which leaves the request to be
// answered through Handle. Each refusal further down replies and returns true, so that a refused
// upload is not answered a second time.
bool GameServer::HandleLater(const HttpRequest& request, const HttpServer::Reply& reply) {
  // Score uploads as the game sends them: checked here, then handed to the
  // group commit, whose writer answers them once committed. No worker thread
  // waits for the commit, so a batch of uploads costs no wake-up of a thread
  // per upload. With proofs required an upload takes another path.
  if (!request.query.starts_with("action=updateScore&") || (proofs_ && proofs_->requireProof())) {
    return false;
  }
  auto script = FindScript(request.path);
  if (!script || *script != Script::Services) {
    return false;
  }
  // Taken from here on, refusals included: the query is read only once. One
  // that parses names updateScore (it begins so, and no key may repeat).
  ParsedQuery query = ParseQuery(request.query);
  if (!query.ok()) {
    reply(ErrorAnswer(400, query.error));
    return true;
  }
  const ActionLayout& layout = LayoutOf(Action::UpdateScore);
  VerifiedRequest verified = VerifyRequest(layout, query, options_.sharedKey);
  // Charged before the verdict is looked at, so uploads with a bad signature use up their
  // address's budget too. The player's budget waits for the verdict, since until then the user id
  // is only a claim.
  if (auto wait = writes_.TakeAddress(ClientOf(request))) {
    reply(Named(TooManyRequests(*wait), layout.name));
    return true;
  }
  if (!verified.accepted()) {
    reply(Named(Refusal(verified.verdict, verified.error), layout.name));
    return true;
  }
  if (auto wait = writes_.TakePlayer(verified.Value(kUserIdKey))) {
    reply(Named(TooManyRequests(*wait), layout.name));
    return true;
  }
  // Copies for the callback, which runs at the commit and must not refer to the request. The path
  // is cut to 64 bytes to keep log lines short.
  std::string action(layout.name);
  std::string path = request.path.substr(0, 64);
  return leaderboard_.UpdateScoreLater(
      verified.Value(kUserIdKey), verified.integers[0],
      [this, reply, action, path](std::optional<std::int32_t> best, std::exception_ptr error) {
        if (best) {
          storageFailing_ = false;
          reply(Named(JsonAnswer(200, Json{{"result", {{"score", *best}}}}), action));
          return;
        }
        // The result arrives through this callback, outside the try block in Handle, so the same
        // mapping of failures to answers is repeated here. Without a best score there must be an
        // exception, because rethrow_exception may not be given a null pointer. A full disk
        // answers 503 and does not mark the storage as failing.
        try {
          std::rethrow_exception(error);
        } catch (const StorageFull&) {
          reply(StorageFullAnswer());
        } catch (const StorageError& failure) {
          storageFailing_ = true;
          log_.Event("error", "storage_failure", {{"path", path}, {"what", failure.what()}});
          reply(ErrorAnswer(500, "storage failure"));
        } catch (const std::exception& failure) {
          log_.Event("error", "internal_failure", {{"path", path}, {"what", failure.what()}});
          reply(ErrorAnswer(500, "internal failure"));
        } catch (...) {
          reply(ErrorAnswer(500, "internal failure"));
        }
      });
}

// A guess from the raw text, made without parsing or checking the query. A read with its keys in
// another order misses the list, which only means a worker answers it.
bool GameServer::IsQuick(const HttpRequest& request) const {
  if (!FindScript(request.path)) {
    return true;  // pictures, health, unknown paths: no storage at all
  }
  // Only the leaderboard and notification reads, as the game sends them;
  // anything else (writes, odd orders) goes to the workers.
  for (const char* read :
       {"action=getAllScores&", "action=getPersonalScore&", "action=getNotifications&",
        "action=getScoresAround&", "action=getFriendsScores&"}) {
    // The "&" closing each entry makes the whole action name match: "action=getAllScoresX&" is not
    // taken for getAllScores.
    if (request.query.starts_with(read)) {
      return true;
    }
  }
  return false;
}

GameServer::~GameServer() = default;

// Without a configured public URL one is made from the host and the port really bound, so it can
// only be done after binding. An IPv6 host such as "::1" gets brackets, or its colons would run
// into the one before the port. Call this before Serve: requests read the URL without a lock.
int GameServer::Bind() {
  int port = http_->Bind(options_.host, options_.port);
  if (port > 0 && options_.publicUrl.empty()) {
    bool v6 = options_.host.find(':') != std::string::npos;
    options_.publicUrl =
        "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port);
  }
  // Paths are added with their own leading slash, so one left here would come out doubled.
  while (!options_.publicUrl.empty() && options_.publicUrl.back() == '/') {
    options_.publicUrl.pop_back();
  }
  return port;
}

bool GameServer::Serve() {
  return http_->Serve();
}

void GameServer::Stop() {
  // Set before the HTTP server is told to stop, so a readiness probe answered during the shutdown
  // already says "stopping".
  stopping_ = true;
  http_->Stop();
}

std::string GameServer::ClientOf(const HttpRequest& request) const {
  // The qualifier is needed: inside the class a plain ClientOf finds this method, which hides the
  // free function.
  return backend::ClientOf(request, options_.trustedProxies);
}

// Serves both steps of a proven run: a ticket gives out a nonce and a seed, and the upload later
// names that nonce and carries the record as its body. Both pass the same gates in the same order:
// address budget, signature, player budget, player's key. It relies on proofs_ and playerKeys_
// being set, which HandleScript checks before calling.
HttpAnswer GameServer::HandleRun(const HttpRequest& request, const ParsedQuery& query,
                                 RunRequestKind kind) {
  if (kind == RunRequestKind::Upload && request.method != "POST") {
    HttpAnswer answer = ErrorAnswer(405, "a run is uploaded with POST");
    // HTTP asks that a 405 name the methods that would work.
    answer.headers.emplace_back("Allow", "POST");
    return answer;
  }
  if (auto wait = writes_.TakeAddress(ClientOf(request))) {
    return TooManyRequests(*wait);
  }
  VerifiedRunRequest verified = VerifyRunRequest(kind, query, options_.sharedKey, request.body);
  if (!verified.accepted()) {
    return Refusal(verified.verdict, verified.error);
  }
  if (auto wait = writes_.TakePlayer(verified.userId)) {
    return TooManyRequests(*wait);
  }
  // An empty string means the player's key was accepted, and any other text is the reason for the
  // 403. The upload's check also gets the nonce and the body, so it can cover the very record that
  // was sent.
  std::string unowned =
      kind == RunRequestKind::Ticket
          ? playerKeys_->CheckTicket(verified.userId, query)
          : playerKeys_->CheckUpload(verified.userId, verified.nonce, request.body, query);
  if (!unowned.empty()) {
    return ErrorAnswer(403, unowned);
  }
  if (kind == RunRequestKind::Ticket) {
    std::optional<RunProofs::Ticket> issued = proofs_->IssueTicket(verified.userId);
    if (!issued) {
      HttpAnswer answer = ErrorAnswer(429, "too many run tickets for this player");
      answer.headers.emplace_back("Retry-After", std::to_string(RunProofs::kTicketRetrySeconds));
      return answer;
    }
    const RunProofs::Ticket& ticket = *issued;
    // The numbers go out as strings, so a JSON reader that keeps numbers as doubles cannot round
    // the seed.
    return JsonAnswer(200, Json{{"result",
                                 {{"nonce", ticket.nonce},
                                  {"seed", std::to_string(ticket.seed)},
                                  {"expiresIn", std::to_string(ticket.expiresIn)}}}});
  }
  RunProofs::UploadAnswer upload = proofs_->Upload(verified.userId, verified.nonce, request.body);
  // A 202 means the run is stored for checking and not yet judged, hence "queued" and no score in
  // the answer. Any other status is a refusal, with a Retry-After only when there is a wait to
  // name.
  if (upload.status != 202) {
    HttpAnswer answer = ErrorAnswer(upload.status, upload.error);
    if (upload.retryAfterSeconds > 0) {
      answer.headers.emplace_back("Retry-After", std::to_string(upload.retryAfterSeconds));
    }
    return answer;
  }
  return JsonAnswer(
      202, Json{{"result", {{"run", std::to_string(upload.runId)}, {"status", "queued"}}}});
}

// A social sign-in's move of the player's key from the guest id: a write of
// the social id, answered {"result":{"moved":"1"}} once stored.
HttpAnswer GameServer::HandleKeyMove(const HttpRequest& request, const ParsedQuery& query) {
  if (auto wait = writes_.TakeAddress(ClientOf(request))) {
    return TooManyRequests(*wait);
  }
  VerifiedKeyMove move = VerifyKeyMoveRequest(query, options_.sharedKey);
  if (!move.accepted()) {
    return Refusal(move.verdict, move.error);
  }
  if (auto wait = writes_.TakePlayer(move.socialId)) {
    return TooManyRequests(*wait);
  }
  const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  PlayerKeys::MoveAnswer moved = playerKeys_->Move(move, nowMs);
  // Zero stands for success here; anything else is the HTTP status to answer with.
  if (moved.status != 0) {
    log_.Event("warning", "player_key_move_refused",
               {{"guest", move.guestId}, {"user", move.socialId}, {"reason", moved.error}});
    return ErrorAnswer(moved.status, moved.error);
  }
  log_.Event("info", "player_key_moved", {{"guest", move.guestId}, {"user", move.socialId}});
  return JsonAnswer(200, Json{{"result", {{"moved", "1"}}}});
}

// A request to a script is read once: the query parsed, the action it names
// found, then that action's check (signature and values), then its handler.
HttpAnswer GameServer::HandleScript(const HttpRequest& request, Script script) {
  ParsedQuery query = ParseQuery(request.query);
  if (!query.ok()) {
    return ErrorAnswer(400, query.error);
  }
  const std::string* name = query.Find(kActionKey);
  if (name == nullptr) {
    return ErrorAnswer(400, "missing 'action'");
  }
  // Looked at before the ordinary actions, and only with proofs on. With them off these names go
  // on to the normal lookup below.
  if (proofs_ && script == Script::Services) {
    if (auto kind = RunRequestKindNamed(*name)) {
      return Named(HandleRun(request, query, *kind), *name);
    }
    if (*name == kMovePlayerKeyAction) {
      return Named(HandleKeyMove(request, query), *name);
    }
  }
  const ActionLayout* layout = FindAction(script, *name);
  if (layout == nullptr && script == Script::Services) {
    // Board actions are found only through the services script, so the same name sent to another
    // script stays unknown.
    layout = FindBoardAction(*name);
  }
  if (layout == nullptr) {
    return ErrorAnswer(400, "unknown action");
  }
  VerifiedRequest verified = VerifyRequest(*layout, query, options_.sharedKey);
  // An address over its rate hears so before whether its request was good;
  // a player's writes count once they are known to be the player's.
  bool write = IsWrite(layout->action);
  if (write) {
    if (auto wait = writes_.TakeAddress(ClientOf(request))) {
      return Named(TooManyRequests(*wait), layout->name);
    }
  }
  if (!verified.accepted()) {
    return Named(Refusal(verified.verdict, verified.error), layout->name);
  }
  if (write) {
    // Notification reports carry the player's id under a key of their own. Reading the wrong key
    // would charge the write to the wrong player's budget.
    bool report =
        layout->action == Action::NotificationSent || layout->action == Action::NotificationClicked;
    if (auto wait =
            writes_.TakePlayer(verified.Value(report ? kNotificationUserIdKey : kUserIdKey))) {
      return Named(TooManyRequests(*wait), layout->name);
    }
  }
  if (layout->action == Action::Login) {
    return Named(Login(verified, query), layout->name);
  }
  return Named((this->*HandlerOf(layout->action))(verified), layout->name);
}

// What each action of the game's protocol does, once its request is verified.
// (A login is handled with its query: the player's signature.)
const GameServer::ActionEntry GameServer::kActions[] = {
    {Action::UpdateScore, &GameServer::UpdateScore},
    {Action::GetAllScores, &GameServer::ScoresPage},
    {Action::GetPersonalScore, &GameServer::PersonalScore},
    {Action::GetNotifications, &GameServer::NotificationList},
    {Action::NotificationSent, &GameServer::NotificationReport},
    {Action::NotificationClicked, &GameServer::NotificationReport},
    {Action::GetScoresAround, &GameServer::ScoresAround},
    {Action::GetFriendsScores, &GameServer::FriendsScores},
};

// Gives back a callable handler in every case, so HandleScript can call the result without a test.
// Login has no entry in the table because its handler has another signature, and HandleScript must
// branch to it first.
GameServer::ActionHandler GameServer::HandlerOf(Action action) {
  for (const ActionEntry& entry : kActions) {
    if (entry.action == action) {
      return entry.handle;
    }
  }
  return &GameServer::UnknownAction;
}

HttpAnswer GameServer::Login(const VerifiedRequest& verified, const ParsedQuery& query) {
  const std::string& id = verified.Value(kUserIdKey);
  const std::string& firstName = verified.Value(kFirstNameKey);
  const std::string& lastName = verified.Value(kLastNameKey);
  std::int32_t score = 0;
  // With proofs required a registered id's name changes only by its own
  // key: anybody else's login (the shared key is in every copy) keeps the
  // name and answers the score as before.
  if (proofs_ && proofs_->requireProof() &&
      !playerKeys_->MayRename(id, firstName, lastName, query)) {
    // Offering a score of 0 gets the player's best back without passing on the names, which is how
    // the stored name stays as it is.
    score = leaderboard_.UpdateScore(id, 0);
    log_.Event("warning", "login_name_kept", {{"user", id}});
  } else {
    score = leaderboard_.Login(id, firstName, lastName);
  }
  if (proofs_) {
    // Applied after both branches, so a login whose name was kept has its score settled by the
    // same rule as any other.
    score = proofs_->LoginScore(id, score);
  }
  return JsonAnswer(200, Json{{"result", {{"score", score}}}});
}

// Takes the uploads HandleLater leaves alone: the ones sent while proofs are required, and the
// ones whose query does not begin with the action.
HttpAnswer GameServer::UpdateScore(const VerifiedRequest& verified) {
  std::int32_t best =
      proofs_ ? proofs_->UpdateScore(verified.Value(kUserIdKey), verified.integers[0])
              : leaderboard_.UpdateScore(verified.Value(kUserIdKey), verified.integers[0]);
  return JsonAnswer(200, Json{{"result", {{"score", best}}}});
}

HttpAnswer GameServer::ScoresPage(const VerifiedRequest& verified) {
  // The second integer is the page size asked for, cut to the server's own limit: 500 asked with a
  // limit of 100 gives 100. A negative value would turn huge in the cast and be cut in the same
  // way.
  std::size_t limit =
      std::min<std::size_t>(static_cast<std::size_t>(verified.integers[1]), options_.pageLimit);
  return RowsAnswer(leaderboard_.Page(static_cast<std::size_t>(verified.integers[0]), limit));
}

HttpAnswer GameServer::ScoresAround(const VerifiedRequest& verified) {
  if (verified.Value(kBoardKey) != kAllTimeBoard) {
    return ErrorAnswer(400, "unknown board");
  }
  std::size_t range =
      std::min<std::size_t>(static_cast<std::size_t>(verified.integers[0]), options_.aroundLimit);
  auto rows = leaderboard_.Around(verified.Value(kUserIdKey), range);
  // No value means the player is unknown. An empty list is a different case and still answers 200
  // with an empty "result".
  if (!rows) {
    return ErrorAnswer(404, "unknown player");
  }
  return RowsAnswer(*rows);
}

HttpAnswer GameServer::FriendsScores(const VerifiedRequest& verified) {
  if (verified.Value(kBoardKey) != kAllTimeBoard) {
    return ErrorAnswer(400, "unknown board");
  }
  auto rows =
      leaderboard_.Friends(verified.Value(kUserIdKey), SplitIdList(verified.Value(kFriendsKey)));
  if (!rows) {
    return ErrorAnswer(404, "unknown player");
  }
  return RowsAnswer(*rows);
}

HttpAnswer GameServer::RowsAnswer(const std::vector<RankedRow>& rows) {
  std::string body;
  // The frame around the rows is 13 characters and 96 is a guess for one row, so 100 rows reserve
  // 9616 bytes. Longer rows only make the string grow.
  body.reserve(16 + rows.size() * 96);
  body += "{\"result\":[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      body += ',';
    }
    AppendRankedRowJson(body, rows[i].id, rows[i].firstName, rows[i].score, rows[i].rank,
                        rows[i].verified);
  }
  body += "]}";
  return TextJsonAnswer(std::move(body));
}

HttpAnswer GameServer::PersonalScore(const VerifiedRequest& verified) {
  auto row = leaderboard_.OwnLine(verified.Value(kUserIdKey));
  if (!row) {
    return ErrorAnswer(404, "unknown player");
  }
  std::string body;
  body.reserve(112);
  // One object here, not a list as in RowsAnswer, since a player has a single line of their own.
  body += "{\"result\":";
  AppendRankedRowJson(body, row->id, row->firstName, row->score, row->rank, row->verified);
  body += '}';
  return TextJsonAnswer(std::move(body));
}

HttpAnswer GameServer::NotificationList(const VerifiedRequest&) {
  Json list = Json::array();
  for (const Notification& n : storage_.Notifications()) {
    list.push_back(NotificationJson(n));
  }
  return JsonAnswer(200, Json{{"result", std::move(list)}});
}

// Serves both report actions, told apart by the layout the request was verified against. The
// client's own time is kept as the text it sent, beside the server's clock reading, so the two can
// differ.
HttpAnswer GameServer::NotificationReport(const VerifiedRequest& verified) {
  Report report;
  report.kind =
      verified.layout->action == Action::NotificationSent ? ReportKind::Sent : ReportKind::Clicked;
  report.userId = verified.Value(kNotificationUserIdKey);
  report.notificationId = verified.integers[0];
  report.timeText = verified.Value(kTimeKey);
  report.receivedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  storage_.AddReport(report);
  return JsonAnswer(200, Json{{"result", "ok"}});
}

// Reached by an action that has a layout but no entry in kActions, for example one added to the
// protocol first.
HttpAnswer GameServer::UnknownAction(const VerifiedRequest&) {
  return ErrorAnswer(400, "unknown action");
}

// The storage's own write failure is asked for first because it comes with a reason.
// storageFailing_ only remembers that a call failed, until a later success clears it.
HttpAnswer GameServer::Health() const {
  if (auto failure = storage_.WriteFailure()) {
    return JsonAnswer(503, Json{{"status", "failing"}, {"writes", *failure}});
  }
  if (storageFailing_) {
    return JsonAnswer(503, Json{{"status", "failing"}, {"storage", "the last call failed"}});
  }
  return JsonAnswer(200, Json{{"status", "ok"}});
}

// Unlike Health this also fails while the server is stopping, so a load balancer can turn away
// from a process that is healthy but about to end.
HttpAnswer GameServer::Readiness() const {
  std::string reason;
  if (stopping_) {
    reason = "stopping";
  } else if (auto failure = storage_.WriteFailure()) {
    reason = "writes failing: " + *failure;
  } else if (storageFailing_) {
    reason = "storage failing";
  }
  if (!reason.empty()) {
    HttpAnswer answer = JsonAnswer(503, Json{{"ready", false}, {"reason", reason}});
    answer.headers.emplace_back("Retry-After", "5");
    return answer;
  }
  return JsonAnswer(200, Json{{"ready", true}});
}

HttpAnswer GameServer::Avatar(const HttpRequest& request, const std::string& id) {
  std::string png = IdenticonPng(id);
  std::string tag = EntityTag(png);
  HttpAnswer answer;
  // Set before the tag is compared, so a 304 carries the same caching headers as the full answer.
  answer.headers = {{"Cache-Control", "public, max-age=86400"}, {"ETag", tag}};
  std::string_view noneMatch = request.Header("if-none-match");
  // The picture has been drawn by now, since its tag is a hash of the bytes. A match saves sending
  // it, not making it.
  if (!noneMatch.empty() && NoneMatchHits(noneMatch, tag)) {
    answer.status = 304;
    return answer;
  }
  answer.contentType = "image/png";
  answer.body = std::move(png);
  return answer;
}

bool GameServer::HostIsOurs(const HttpRequest& request) const {
  // With no public names configured, requests are answered under any host.
  if (options_.publicNames.empty()) {
    return true;
  }
  std::string_view host = request.Header("host");
  // Without its port: "[::1]:8080", "game.example:443".
  if (host.starts_with('[')) {
    // For "[::1]:8080" the bracket closes at 4, which leaves "[::1]", so such a name must be
    // configured with its brackets. With no closing bracket npos + 1 wraps to 0 and the host
    // becomes empty.
    host = host.substr(0, host.find(']') + 1);
  } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  auto same = [&](const std::string& name) {
    // The lengths are compared first because std::equal reads as many characters from the host as
    // the name has. The casts are needed since tolower is undefined for a negative char.
    return name.size() == host.size() &&
           std::equal(name.begin(), name.end(), host.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  };
  return std::any_of(options_.publicNames.begin(), options_.publicNames.end(), same);
}

// One try block around all the routes turns a standard exception from any handler into an answer.
// The fixed paths are tried before the patterns, and the browser page comes last, so its files
// cannot hide a route of the server.
HttpAnswer GameServer::Handle(const HttpRequest& request) {
  try {
    // Health and readiness answer whoever asks (a load balancer's probe
    // names the address); everything else only under a public name.
    if (!HostIsOurs(request) && request.path != "/healthz" && request.path != "/readyz") {
      return ErrorAnswer(421, "unknown host");
    }
    if (auto script = FindScript(request.path)) {
      return HandleScript(request, *script);
    }
    const std::string& path = request.path;
    if (path == "/healthz") {
      return Health();
    }
    if (path == "/readyz") {
      return Readiness();
    }
    if (path == "/leaderboard") {
      return publicPage_.Answer();
    }
    const std::string avatars = "/avatars/";
    // The size test demands at least one character of id. "/avatars/.png" has 13 characters, the
    // two fixed parts alone, and is not a picture; "/avatars/7.png" has 14 and gives the id "7".
    if (path.starts_with(avatars) && path.ends_with(".png") && path.size() > avatars.size() + 4) {
      std::string id = path.substr(avatars.size(), path.size() - avatars.size() - 4);
      // The limit counts bytes, not characters. Invalid UTF-8 is refused before the id reaches the
      // drawing.
      if (id.size() > 256 || !IsValidUtf8(id)) {
        return ErrorAnswer(400, "bad player id");
      }
      return Avatar(request, id);
    }
    const std::string picture = "/picture";
    if (path.ends_with(picture) && path.size() >= 1 + picture.size() && path.front() == '/') {
      // For "/42/picture" this takes 11 - 1 - 8 = 2 characters after the first slash, "42". A
      // plain "/picture" is too short for the test above and falls through to the later routes.
      std::string id = path.substr(1, path.size() - 1 - picture.size());
      if (id.find('/') != std::string::npos || id.size() > 256 || !IsValidUtf8(id)) {
        return ErrorAnswer(400, "bad player id");
      }
      // The base comes from the operator, never from the request's Host.
      std::string url = options_.publicUrl + "/avatars/" + PercentEncode(id) + ".png";
      return JsonAnswer(200, Json{{"data",
                                   {{"url", url},
                                    {"width", kIdenticonSize},
                                    {"height", kIdenticonSize},
                                    {"is_silhouette", false}}}});
    }
    if (options_.webRoot) {
      // No value means the path is not under /play, and the request goes on to the 404. A missing
      // file under /play has already been answered by Serve.
      if (auto answer = options_.webRoot->Serve(request)) {
        return std::move(*answer);
      }
    }
    return ErrorAnswer(404, "unknown path");
  } catch (const StorageFull&) {
    // Told once by the storage when the disk filled, not once a request.
    return StorageFullAnswer();
  } catch (const StorageError& error) {
    // Set only for a storage error: a full disk or a failure elsewhere leaves the flag, and with
    // it this part of the probes, unchanged.
    storageFailing_ = true;
    log_.Event("error", "storage_failure",
               {{"path", request.path.substr(0, 64)}, {"what", error.what()}});
    return ErrorAnswer(500, "storage failure");
  } catch (const std::exception& error) {
    log_.Event("error", "internal_failure",
               {{"path", request.path.substr(0, 64)}, {"what", error.what()}});
    return ErrorAnswer(500, "internal failure");
  }
}

}  // namespace eggfall::backend
