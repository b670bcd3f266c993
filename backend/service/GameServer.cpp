#include "GameServer.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "Identicon.h"
#include "JsonText.h"
#include "server/protocol/Actions.h"
#include "server/protocol/IntegerText.h"
#include "server/protocol/PercentEncoding.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall::backend {
namespace {

using Json = nlohmann::json;

constexpr const char* kJsonType = "application/json; charset=utf-8";

HttpAnswer JsonAnswer(int status, const Json& body) {
  HttpAnswer answer;
  answer.status = status;
  answer.contentType = kJsonType;
  answer.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return answer;
}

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

bool IsWrite(Action action) {
  return action == Action::Login || action == Action::UpdateScore ||
         action == Action::NotificationSent || action == Action::NotificationClicked;
}

// The picture of an id never changes for a build of the server, so a hash of
// its bytes is a stable entity tag.
std::string EntityTag(const std::string& bytes) {
  char text[24];
  std::snprintf(text, sizeof text, "\"%016zx\"", std::hash<std::string>{}(bytes));
  return text;
}

// Whether an If-None-Match value names `tag` (weak comparison, or "*").
bool NoneMatchHits(std::string_view value, const std::string& tag) {
  while (!value.empty()) {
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

GameServer::GameServer(Leaderboard& leaderboard, Storage& storage, AccessLog& log,
                       ServerOptions options)
    : leaderboard_(leaderboard),
      storage_(storage),
      log_(log),
      options_(std::move(options)),
      writes_(options_.writeRate, options_.writeBurst) {
  HttpLimits limits = options_.limits;
  limits.workerThreads = std::max<std::size_t>(options_.threads, 2);
  if (options_.runChecker) {
    proofs_ = std::make_unique<RunProofs>(storage_, leaderboard_, options_.runChecker,
                                          options_.proof, log_);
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
  http_ = std::make_unique<HttpServer>(
      limits, [this](const HttpRequest& request) { return Handle(request); }, log_,
      std::move(quick),
      [this](const HttpRequest& request, const HttpServer::Reply& reply) {
        return HandleLater(request, reply);
      });
}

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
  VerifiedRequest verified = VerifyRequest(*script, request.query, options_.sharedKey);
  if (verified.layout == nullptr || verified.layout->action != Action::UpdateScore) {
    return false;
  }
  std::string action(verified.layout->name);
  auto refuse = [&](int status, const std::string& message) {
    HttpAnswer answer = ErrorAnswer(status, message);
    answer.action = action;
    return answer;
  };
  if (!writes_.Allow(ClientOf(request))) {
    HttpAnswer answer = refuse(429, "too many requests");
    answer.headers.emplace_back("Retry-After", "1");
    reply(std::move(answer));
    return true;
  }
  if (!verified.accepted()) {
    reply(refuse(verified.verdict == Verdict::Forbidden ? 403 : 400, verified.error));
    return true;
  }
  std::string path = request.path.substr(0, 64);
  return leaderboard_.UpdateScoreLater(
      verified.Value(kUserIdKey), verified.integers[0],
      [this, reply, action, path](std::optional<std::int32_t> best, std::exception_ptr error) {
        if (best) {
          HttpAnswer answer = JsonAnswer(200, Json{{"result", {{"score", *best}}}});
          answer.action = action;
          reply(std::move(answer));
          return;
        }
        try {
          std::rethrow_exception(error);
        } catch (const StorageFull&) {
          reply(StorageFullAnswer());
        } catch (const StorageError& failure) {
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

bool GameServer::IsQuick(const HttpRequest& request) const {
  if (!FindScript(request.path)) {
    return true;  // pictures, health, unknown paths: no storage at all
  }
  // Only the leaderboard and notification reads, as the game sends them;
  // anything else (writes, odd orders) goes to the workers.
  for (const char* read :
       {"action=getAllScores&", "action=getPersonalScore&", "action=getNotifications&"}) {
    if (request.query.starts_with(read)) {
      return true;
    }
  }
  return false;
}

GameServer::~GameServer() = default;

int GameServer::Bind() {
  int port = http_->Bind(options_.host, options_.port);
  if (port > 0 && options_.publicUrl.empty()) {
    bool v6 = options_.host.find(':') != std::string::npos;
    options_.publicUrl =
        "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port);
  }
  while (!options_.publicUrl.empty() && options_.publicUrl.back() == '/') {
    options_.publicUrl.pop_back();
  }
  return port;
}

bool GameServer::Serve() {
  return http_->Serve();
}

void GameServer::Stop() {
  stopping_ = true;
  http_->Stop();
}

std::string GameServer::ClientOf(const HttpRequest& request) const {
  if (std::find(options_.trustedProxies.begin(), options_.trustedProxies.end(), request.remote) !=
      options_.trustedProxies.end()) {
    std::string_view real = request.Header("x-real-ip");
    if (!real.empty() && real.size() <= 64) {
      return std::string(real);
    }
  }
  return request.remote;
}

HttpAnswer GameServer::HandleRun(const HttpRequest& request, RunRequestKind kind) {
  std::string action(kind == RunRequestKind::Ticket ? kRunTicketAction : kUploadRunAction);
  auto refuse = [&](int status, const std::string& message) {
    HttpAnswer answer = ErrorAnswer(status, message);
    answer.action = action;
    return answer;
  };
  if (kind == RunRequestKind::Upload && request.method != "POST") {
    HttpAnswer answer = refuse(405, "a run is uploaded with POST");
    answer.headers.emplace_back("Allow", "POST");
    return answer;
  }
  if (!writes_.Allow(ClientOf(request))) {
    HttpAnswer answer = refuse(429, "too many requests");
    answer.headers.emplace_back("Retry-After", "1");
    return answer;
  }
  VerifiedRunRequest verified = VerifyRunRequest(request.query, options_.sharedKey, request.body);
  if (!verified.accepted()) {
    return refuse(verified.verdict == Verdict::Forbidden ? 403 : 400, verified.error);
  }
  if (kind == RunRequestKind::Ticket) {
    RunProofs::Ticket ticket = proofs_->IssueTicket(verified.userId);
    HttpAnswer answer = JsonAnswer(200, Json{{"result",
                                              {{"nonce", ticket.nonce},
                                               {"seed", std::to_string(ticket.seed)},
                                               {"expiresIn", std::to_string(ticket.expiresIn)}}}});
    answer.action = action;
    return answer;
  }
  RunProofs::UploadAnswer upload = proofs_->Upload(verified.userId, verified.nonce, request.body);
  if (upload.status != 202) {
    return refuse(upload.status, upload.error);
  }
  HttpAnswer answer = JsonAnswer(
      202, Json{{"result", {{"run", std::to_string(upload.runId)}, {"status", "queued"}}}});
  answer.action = action;
  return answer;
}

HttpAnswer GameServer::HandleScript(const HttpRequest& request) {
  auto script = FindScript(request.path);
  if (proofs_ && *script == Script::Services) {
    if (auto kind = RunRequestKindOf(request.query)) {
      return HandleRun(request, *kind);
    }
  }
  VerifiedRequest verified = VerifyRequest(*script, request.query, options_.sharedKey);
  std::string action = verified.layout != nullptr ? std::string(verified.layout->name) : "";
  auto refuse = [&](int status, const std::string& message) {
    HttpAnswer answer = ErrorAnswer(status, message);
    answer.action = action;
    return answer;
  };
  if (verified.layout != nullptr && IsWrite(verified.layout->action) &&
      !writes_.Allow(ClientOf(request))) {
    HttpAnswer answer = refuse(429, "too many requests");
    answer.headers.emplace_back("Retry-After", "1");
    return answer;
  }
  if (!verified.accepted()) {
    return refuse(verified.verdict == Verdict::Forbidden ? 403 : 400, verified.error);
  }
  auto answered = [&](const Json& body) {
    HttpAnswer answer = JsonAnswer(200, body);
    answer.action = action;
    return answer;
  };
  switch (verified.layout->action) {
    case Action::Login: {
      std::int32_t score = leaderboard_.Login(
          verified.Value(kUserIdKey), verified.Value(kFirstNameKey), verified.Value(kLastNameKey));
      if (proofs_) {
        score = proofs_->LoginScore(verified.Value(kUserIdKey), score);
      }
      return answered(Json{{"result", {{"score", score}}}});
    }
    case Action::UpdateScore: {
      std::int32_t best =
          proofs_ ? proofs_->UpdateScore(verified.Value(kUserIdKey), verified.integers[0])
                  : leaderboard_.UpdateScore(verified.Value(kUserIdKey), verified.integers[0]);
      return answered(Json{{"result", {{"score", best}}}});
    }
    case Action::GetAllScores: {
      std::size_t limit =
          std::min<std::size_t>(static_cast<std::size_t>(verified.integers[1]), options_.pageLimit);
      std::vector<RankedRow> rows =
          leaderboard_.Page(static_cast<std::size_t>(verified.integers[0]), limit);
      std::string body;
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
      HttpAnswer answer = TextJsonAnswer(std::move(body));
      answer.action = action;
      return answer;
    }
    case Action::GetPersonalScore: {
      auto row = leaderboard_.OwnLine(verified.Value(kUserIdKey));
      if (!row) {
        return refuse(404, "unknown player");
      }
      std::string body;
      body.reserve(112);
      body += "{\"result\":";
      AppendRankedRowJson(body, row->id, row->firstName, row->score, row->rank, row->verified);
      body += '}';
      HttpAnswer answer = TextJsonAnswer(std::move(body));
      answer.action = action;
      return answer;
    }
    case Action::GetNotifications: {
      Json list = Json::array();
      for (const Notification& n : storage_.Notifications()) {
        list.push_back(NotificationJson(n));
      }
      return answered(Json{{"result", std::move(list)}});
    }
    case Action::NotificationSent:
    case Action::NotificationClicked: {
      Report report;
      report.kind = verified.layout->action == Action::NotificationSent ? ReportKind::Sent
                                                                        : ReportKind::Clicked;
      report.userId = verified.Value(kNotificationUserIdKey);
      report.notificationId = verified.integers[0];
      report.timeText = verified.Value(kTimeKey);
      report.receivedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
      storage_.AddReport(report);
      return answered(Json{{"result", "ok"}});
    }
  }
  return refuse(400, "unknown action");
}

HttpAnswer GameServer::Health() const {
  if (auto failure = storage_.WriteFailure()) {
    return JsonAnswer(503, Json{{"status", "failing"}, {"writes", *failure}});
  }
  return JsonAnswer(200, Json{{"status", "ok"}});
}

HttpAnswer GameServer::Readiness() const {
  std::string reason;
  if (stopping_) {
    reason = "stopping";
  } else if (auto failure = storage_.WriteFailure()) {
    reason = "writes failing: " + *failure;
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
  answer.headers = {{"Cache-Control", "public, max-age=86400"}, {"ETag", tag}};
  std::string_view noneMatch = request.Header("if-none-match");
  if (!noneMatch.empty() && NoneMatchHits(noneMatch, tag)) {
    answer.status = 304;
    return answer;
  }
  answer.contentType = "image/png";
  answer.body = std::move(png);
  return answer;
}

HttpAnswer GameServer::Handle(const HttpRequest& request) {
  try {
    if (FindScript(request.path)) {
      return HandleScript(request);
    }
    const std::string& path = request.path;
    if (path == "/healthz") {
      return Health();
    }
    if (path == "/readyz") {
      return Readiness();
    }
    const std::string avatars = "/avatars/";
    if (path.starts_with(avatars) && path.ends_with(".png") && path.size() > avatars.size() + 4) {
      std::string id = path.substr(avatars.size(), path.size() - avatars.size() - 4);
      if (id.size() > 256 || !IsValidUtf8(id)) {
        return ErrorAnswer(400, "bad player id");
      }
      return Avatar(request, id);
    }
    const std::string picture = "/picture";
    if (path.ends_with(picture) && path.size() >= 1 + picture.size() && path.front() == '/') {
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
    return ErrorAnswer(404, "unknown path");
  } catch (const StorageFull&) {
    // Told once by the storage when the disk filled, not once a request.
    return StorageFullAnswer();
  } catch (const StorageError& error) {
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
