/*
 * Answers the game's HTTP requests from the leaderboard and the storage. The constructor sets up
 * the HTTP layer, Bind has to succeed before Serve, and Serve blocks until Stop is called. For a
 * request, the pre-routing handler starts a fresh per-thread note, Handle picks the answer by path
 * and action, and the logger turns the note into a log line. Handle tries the script paths first,
 * then avatars, then picture lookups, and ends in 404. Refuse is the way out for errors and also
 * records the message in the note.
 */
#include "backend/GameServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "backend/Identicon.h"
#include "server/protocol/Actions.h"
#include "server/protocol/IntegerText.h"
#include "server/protocol/PercentEncoding.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall::backend {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// What the handler learnt about the request, for the access-log line that
// the HTTP layer writes after the answer (on the same thread).
struct RequestNote {
  // Left at its default value, this means the pre-routing handler did not run, and the log line
  // then omits the duration.
  Clock::time_point start;
  std::string action;
  std::string error;
};
// One worker thread takes a request from pre-routing to logging, so a note per thread needs no
// lock and cannot mix two requests.
thread_local RequestNote currentNote;

constexpr const char* kJsonType = "application/json; charset=utf-8";

void Answer(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  // The arguments ask for compact output with non-ASCII text left as it is. The replace handler
  // puts U+FFFD in place of invalid UTF-8, where the default handler would throw.
  response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
}

void Refuse(httplib::Response& response, int status, const std::string& message) {
  // The same message reaches the client and the access log, so it must not hold internal details.
  currentNote.error = message;
  Answer(response, status, Json{{"error", message}});
}

Json RowJson(const RankedRow& row) {
  // The game reads all four as text; scores and ranks go out as strings.
  return Json{{"id", row.id},
              {"first_name", row.firstName},
              {"score", FormatInteger(row.score)},
              {"ordering", std::to_string(row.rank)}};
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

// Takes the query as it was sent, before the HTTP library decodes it: "/x?a=b%20c" gives
// "a=b%20c". Without a '?' the result is empty.
std::string RawQuery(const httplib::Request& request) {
  std::size_t mark = request.target.find('?');
  return mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
}

// The Host header if it looks like a host name and port, else the fallback.
std::string PublicHost(const httplib::Request& request, const std::string& fallback) {
  std::string host = request.get_header_value("Host");
  // The client chooses this header and it ends up inside a URL, so other characters or an
  // excessive length bring the fallback. Colons and brackets admit forms such as "[::1]:8080". The
  // lambda takes unsigned char because std::isalnum is undefined for negative values.
  bool plain = !host.empty() && host.size() <= 255 &&
               std::all_of(host.begin(), host.end(), [](unsigned char c) {
                 return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
               });
  return plain ? host : fallback;
}

}  // namespace

// The leaderboard, storage and log are kept as references, so they must outlive the server.
GameServer::GameServer(Leaderboard& leaderboard, Storage& storage, AccessLog& log,
                       ServerOptions options)
    : leaderboard_(leaderboard),
      storage_(storage),
      log_(log),
      options_(std::move(options)),
      http_(std::make_unique<httplib::Server>()) {
  // An open keep-alive connection holds a thread, so with a single one an idle client would block
  // the others. Settings of 0 and 1 both become 2.
  std::size_t threads = std::max<std::size_t>(options_.threads, 2);
  // The HTTP library calls this when it starts listening, after the constructor has returned,
  // hence the capture by value. It also takes ownership of the pool.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Answers are small single writes; without this, Nagle's algorithm meets the
  // client's delayed ACK and every keep-alive answer waits ~40 ms.
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(10000);
  // Limits the request body in bytes, not the query string.
  http_->set_payload_max_length(4096);
  http_->set_read_timeout(5, 0);
  http_->set_write_timeout(5, 0);
  http_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    currentNote = RequestNote{Clock::now(), {}, {}};
    // Unhandled tells the library to go on to normal routing.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  });
  http_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (!log_.enabled()) {
      return;
    }
    Json entry{{"remote", request.remote_addr},
               {"method", request.method},
               {"path", request.path},
               {"status", response.status}};
    if (currentNote.start != Clock::time_point{}) {
      entry["us"] =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - currentNote.start)
              .count();
    }
    if (!currentNote.action.empty()) {
      entry["action"] = currentNote.action;
    }
    if (!currentNote.error.empty()) {
      entry["error"] = currentNote.error;
    }
    log_.Write(std::move(entry));
    // Keeps this note from showing up in the log line of a later request on the same thread that
    // fails before pre-routing.
    currentNote = RequestNote{};
  });
}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// complete type to delete it.
GameServer::~GameServer() = default;

int GameServer::Bind() {
  if (options_.port == 0) {
    return http_->bind_to_any_port(options_.host);
  }
  // bind_to_port returns only a bool, so its result is mapped to what bind_to_any_port gives: the
  // port, or -1 on failure.
  return http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
}

bool GameServer::Serve() {
  return http_->listen_after_bind();
}

// Serve occupies its own thread, so this call has to come from another one.
void GameServer::Stop() {
  http_->stop();
}

void GameServer::Handle(const httplib::Request& request, httplib::Response& response) {
  try {
    if (auto script = FindScript(request.path)) {
      VerifiedRequest verified = VerifyRequest(*script, RawQuery(request), options_.sharedKey);
      // Noted before the verdict is checked, so the log names the action of a refused request as
      // well. The layout is null when no action was recognised; the switch below relies on an
      // accepted request having one.
      if (verified.layout != nullptr) {
        currentNote.action = std::string(verified.layout->name);
      }
      if (!verified.accepted()) {
        Refuse(response, verified.verdict == Verdict::Forbidden ? 403 : 400, verified.error);
        return;
      }
      // Each case returns. An action without a case would fall through to the path checks below.
      switch (verified.layout->action) {
        case Action::Login: {
          std::int32_t score =
              leaderboard_.Login(verified.Value(kUserIdKey), verified.Value(kFirstNameKey),
                                 verified.Value(kLastNameKey));
          Answer(response, 200, Json{{"result", {{"score", score}}}});
          return;
        }
        case Action::UpdateScore: {
          std::int32_t best =
              leaderboard_.UpdateScore(verified.Value(kUserIdKey), verified.integers[0]);
          Answer(response, 200, Json{{"result", {{"score", best}}}});
          return;
        }
        case Action::GetAllScores: {
          // The client's limit can only lower the page size: with a pageLimit of 100, asking for
          // 20 gives up to 20 rows and asking for 500 gives up to 100.
          std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(verified.integers[1]),
                                                    options_.pageLimit);
          Json rows = Json::array();
          for (const RankedRow& row :
               leaderboard_.Page(static_cast<std::size_t>(verified.integers[0]), limit)) {
            rows.push_back(RowJson(row));
          }
          Answer(response, 200, Json{{"result", std::move(rows)}});
          return;
        }
        case Action::GetPersonalScore: {
          auto row = leaderboard_.OwnLine(verified.Value(kUserIdKey));
          if (!row) {
            Refuse(response, 404, "unknown player");
            return;
          }
          Answer(response, 200, Json{{"result", RowJson(*row)}});
          return;
        }
        case Action::GetNotifications: {
          Json list = Json::array();
          for (const Notification& n : storage_.Notifications()) {
            list.push_back(NotificationJson(n));
          }
          Answer(response, 200, Json{{"result", std::move(list)}});
          return;
        }
        case Action::NotificationSent:
        case Action::NotificationClicked: {
          Report report;
          report.kind = verified.layout->action == Action::NotificationSent ? ReportKind::Sent
                                                                            : ReportKind::Clicked;
          report.userId = verified.Value(kNotificationUserIdKey);
          report.notificationId = verified.integers[0];
          report.timeText = verified.Value(kTimeKey);
          // The arrival time comes from the server's wall clock, as milliseconds since the epoch,
          // and is stored beside the time text the client sent. The steady clock used for
          // durations has no relation to calendar time.
          report.receivedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
          storage_.AddReport(report);
          Answer(response, 200, Json{{"result", "ok"}});
          return;
        }
      }
    }

    const std::string& path = request.path;
    const std::string avatars = "/avatars/";
    // The size check demands at least one character of id: "/avatars/.png" is exactly 9 + 4 = 13
    // long and fails, while "/avatars/42.png" yields "42".
    if (path.starts_with(avatars) && path.ends_with(".png") && path.size() > avatars.size() + 4) {
      std::string id = path.substr(avatars.size(), path.size() - avatars.size() - 4);
      // The library has already percent-decoded the path, so the id can hold arbitrary bytes. The
      // limit counts bytes, not characters.
      if (id.size() > 256 || !IsValidUtf8(id)) {
        Refuse(response, 400, "bad player id");
        return;
      }
      // The picture is made from the id alone, so clients may keep it for a day.
      response.set_header("Cache-Control", "public, max-age=86400");
      response.set_content(IdenticonPng(id), "image/png");
      return;
    }
    const std::string picture = "/picture";
    // For "/picture" alone the length computed below would wrap around, so the path needs at least
    // one more character. "/42/picture" is 11 long and gives 11 - 1 - 8 = 2 characters, "42".
    if (path.ends_with(picture) && path.size() >= 1 + picture.size() && path.front() == '/') {
      std::string id = path.substr(1, path.size() - 1 - picture.size());
      if (id.find('/') != std::string::npos || id.size() > 256 || !IsValidUtf8(id)) {
        Refuse(response, 400, "bad player id");
        return;
      }
      // The id was decoded on the way in and has to be encoded again. The URL leads back to the
      // avatar branch above.
      std::string url =
          "http://" + PublicHost(request, options_.host) + "/avatars/" + PercentEncode(id) + ".png";
      Answer(response, 200,
             Json{{"data",
                   {{"url", url},
                    {"width", kIdenticonSize},
                    {"height", kIdenticonSize},
                    {"is_silhouette", false}}}});
      return;
    }
    Refuse(response, 404, "unknown path");
  } catch (const StorageError& error) {
    // The detail goes to the log only; the client sees just the general message. The action is
    // empty for avatar and picture paths.
    log_.Event("error", "storage_failure",
               {{"action", currentNote.action}, {"what", error.what()}});
    Refuse(response, 500, "storage failure");
  } catch (const std::exception& error) {
    log_.Event("error", "internal_failure",
               {{"action", currentNote.action}, {"what", error.what()}});
    Refuse(response, 500, "internal failure");
  }
}

}  // namespace eggfall::backend
