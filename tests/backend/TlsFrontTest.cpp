// The deployment's shape for real: nginx ends TLS with a certificate from a CA
// of the test's own and passes the requests to the server; the game's web
// client, trusting that CA, logs in over HTTPS, and refuses a server whose
// certificate another CA signed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestServer.h"
#include "platform/web/WebClient.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using namespace std::chrono_literals;

// Binds a socket to port 0, which makes the system choose a free port, reads the choice back with
// getsockname and closes the socket again so that nginx can bind the number itself.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// True only when the command exits with 0. Its output is thrown away, so a caller that wants to
// explain a failure has to look elsewhere, as SetUp does with nginx's error log.
bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A CA, and a certificate for localhost and 127.0.0.1 that it signed.
bool MakeCertificates(const std::string& folder, const std::string& name) {
  // A path prefix, not a file: with the name "right" the commands below leave right-ca.key,
  // right-ca.pem, right-server.key, right-server.csr and right-server.pem in the folder.
  const std::string ca = folder + "/" + name;
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // openssl reads it.
  std::ofstream(folder + "/san.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
  // The order matters: the third command signs the request made by the second with the CA made by
  // the first. The first failure ends the chain and gives false.
  return Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Eggfall test CA " +
             name + "' -keyout " + ca + "-ca.key -out " + ca + "-ca.pem") &&
         Run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + ca +
             "-server.key -out " + ca + "-server.csr") &&
         Run("openssl x509 -req -days 2 -in " + ca + "-server.csr -CA " + ca + "-ca.pem -CAkey " +
             ca + "-ca.key -CAcreateserial -extfile " + folder + "/san.ext -out " + ca +
             "-server.pem");
}

// The packaged site (packaging/nginx/eggfall.conf) as it is, with the test's
// names, ports, certificate and log paths put in: each of those lines must
// be found, so a change of the packaged file's shape fails here rather than
// going untested. The front reaches the server from an address of its own,
// 127.0.0.2, so the server's log can tell the client from the front.
std::optional<std::string> TestSite(const std::string& folder, int http, int https, int upstream,
                                    const std::string& certificate, const std::string& key) {
  std::ifstream in(std::string(EGGFALL_SOURCE_DIR) + "/packaging/nginx/eggfall.conf");
  std::stringstream text;
  text << in.rdbuf();
  std::string site = text.str();
  // Applied from top to bottom, each to every place it is found. An empty second string drops the
  // line: the second upstream server and the IPv6 listeners go, which leaves one upstream and
  // loopback ports. Only the server_name lines and the certificate paths lose the name
  // game.example; where the site uses it otherwise, it stays.
  const std::pair<std::string, std::string> changes[] = {
      {"    server 127.0.0.1:8081 ", "    server 127.0.0.1:" + std::to_string(upstream) + " "},
      {"    server 127.0.0.1:8082 max_fails=3 fail_timeout=5s;\n", ""},
      {"listen 80;", "listen 127.0.0.1:" + std::to_string(http) + ";"},
      {"    listen [::]:80;\n", ""},
      {"listen 443 ssl default_server;",
       "listen 127.0.0.1:" + std::to_string(https) + " ssl default_server;"},
      {"    listen [::]:443 ssl default_server;\n", ""},
      {"listen 443 ssl http2;", "listen 127.0.0.1:" + std::to_string(https) + " ssl http2;"},
      {"    listen [::]:443 ssl http2;\n", ""},
      {"server_name game.example;", "server_name localhost;"},
      {"/etc/letsencrypt/live/game.example/fullchain.pem", certificate},
      {"/etc/letsencrypt/live/game.example/privkey.pem", key},
      {"/var/log/nginx/eggfall-access.log", folder + "/access.log"},
      {"/var/log/nginx/eggfall-error.log", folder + "/error.log"},
      {"    proxy_http_version 1.1;\n", "    proxy_http_version 1.1;\n    proxy_bind 127.0.0.2;\n"},
  };
  for (const auto& [from, to] : changes) {
    std::size_t at = site.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the packaged site has no '" << from << "'";
      return std::nullopt;
    }
    // The search goes on behind the inserted text. The proxy_http_version replacement contains the
    // very line it replaces, so searching from the same position again would find it forever.
    for (; at != std::string::npos; at = site.find(from, at + to.size())) {
      site.replace(at, from.size(), to);
    }
  }
  return site;
}

// An nginx that runs in the background for the life of the object. It is no child of the test, so
// the pid file in the folder is the only handle on it, and the folder must outlive the object.
class Nginx {
 public:
  Nginx(const std::string& folder, const std::string& site, int port) : folder_(folder) {
    std::ofstream(folder + "/eggfall.conf") << site;
    // Every path nginx writes to is put into the test's folder, so it needs no access to the
    // system's own nginx directories and leaves nothing behind there.
    std::ofstream(folder + "/nginx.conf") << "worker_processes 1;\n"
                                          << "pid " << folder << "/nginx.pid;\n"
                                          << "error_log " << folder << "/nginx-error.log;\n"
                                          << "events { worker_connections 1024; }\n"
                                          << "http {\n"
                                          << "  access_log off;\n"
                                          << "  client_body_temp_path " << folder << "/body;\n"
                                          << "  proxy_temp_path " << folder << "/proxy;\n"
                                          << "  fastcgi_temp_path " << folder << "/fastcgi;\n"
                                          << "  uwsgi_temp_path " << folder << "/uwsgi;\n"
                                          << "  scgi_temp_path " << folder << "/scgi;\n"
                                          << "  include " << folder << "/eggfall.conf;\n"
                                          << "}\n";
    started_ = Run("nginx -p " + folder + " -c " + folder + "/nginx.conf");
    // The command returning does not prove that the port accepts connections, so it is probed up
    // to 250 times, 20 ms apart: about 5 s. A failed command skips the loop.
    for (int i = 0; started_ && i < 250; ++i) {
      RawConnection probe(port);
      if (probe.connected()) {
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
    // Reached when the command failed or the port never accepted; started() is false for both.
    started_ = false;
  }

  ~Nginx() {
    std::ifstream in(folder_ + "/nginx.pid");
    pid_t pid = 0;
    // Without a readable pid file there is nothing to stop. The check for a positive number
    // matters because kill with 0 would signal the test's own process group.
    if (in >> pid && pid > 0) {
      kill(pid, SIGTERM);
      // Signal 0 delivers nothing and only tells whether the process still exists. Polling stands
      // in for waitpid, which works on children only; it gives up after about 5 s.
      for (int i = 0; i < 250 && kill(pid, 0) == 0; ++i) {
        std::this_thread::sleep_for(20ms);
      }
    }
  }

  bool started() const { return started_; }

 private:
  std::string folder_;
  bool started_ = false;
};

// A file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts line ends, so a last line still without its newline is not counted.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Drives the client by polling until the request is done or 30 s have passed. It may return an
// unfinished request, so isDone() tells a timeout from an answer.
std::shared_ptr<WebRequest> Fetch(CurlWebClient& client, const std::string& url) {
  auto request = client.Get(url);
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
    client.Poll();
    std::this_thread::sleep_for(5ms);
  }
  return request;
}

class TlsFront : public ::testing::Test {
 protected:
  // Each step needs the one before: the site needs the server's port and the certificates, and
  // nginx needs the site. A failed assertion ends the setup, and the test body does not run.
  void SetUp() override {
    ASSERT_TRUE(MakeCertificates(folder.path(), "right"));
    ASSERT_TRUE(MakeCertificates(folder.path(), "wrong"));
    server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"serve", "--listen", "127.0.0.1:0", "--database",
                                 "sqlite:" + folder.path() + "/g.sqlite", "--trusted-proxy",
                                 "127.0.0.2", "--public-url", "https://localhost", "--public-name",
                                 "localhost"},
        kTestKey);
    ASSERT_TRUE(server->ready()) << server->Output();
    auto site = TestSite(folder.path(), http, https, server->port(),
                         folder.path() + "/right-server.pem", folder.path() + "/right-server.key");
    ASSERT_TRUE(site);
    nginx = std::make_unique<Nginx>(folder.path(), *site, https);
    ASSERT_TRUE(nginx->started()) << FileText(folder.path() + "/nginx-error.log");
  }

  // Members are destroyed in reverse order: nginx stops first, then the server, and the folder
  // goes last, since nginx's pid file is read from it. base is built from https, so it has to stay
  // below it.
  TempFolder folder;
  const int http = FreePort();
  const int https = FreePort();
  const std::string base = "https://localhost:" + std::to_string(https);
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<Nginx> nginx;
};

TEST_F(TlsFront, TheGameLogsInThroughNginxWithTheCertificateVerified) {
  CurlWebClient trusting(folder.path() + "/right-ca.pem");
  auto login = Fetch(trusting, base + LoginRequest(kTestKey, "ann", "Ann", ""));
  ASSERT_TRUE(login->isDone());
  EXPECT_EQ(login->error(), "");
  EXPECT_EQ(login->responseCode(), 200) << login->text();
  // The database is new, so the first login finds a score of 0.
  EXPECT_EQ(ReadLoginScore(login->text()), 0) << login->text();
  auto upload = Fetch(trusting, base + UpdateScoreRequest(kTestKey, "ann", 120));
  EXPECT_EQ(upload->responseCode(), 200) << upload->text();
  auto own = Fetch(trusting, base + GetPersonalScoreRequest(kTestKey, "ann"));
  auto line = ReadOwnLine(own->text());
  ASSERT_TRUE(line) << own->text();
  EXPECT_EQ(line->score, "120");

  // A client that trusts another CA does not talk to this server at all.
  CurlWebClient doubting(folder.path() + "/wrong-ca.pem");
  auto refused = Fetch(doubting, base + LoginRequest(kTestKey, "bo", "Bo", ""));
  ASSERT_TRUE(refused->isDone());
  EXPECT_NE(refused->error(), "");
  // No HTTP status at all: the connection failed before any answer, rather than being answered
  // with an error.
  EXPECT_EQ(refused->responseCode(), 0);
  // Nor does one that trusts only the system's CAs.
  CurlWebClient system;
  EXPECT_NE(Fetch(system, base + "/healthz")->error(), "");
  // Nor one that names no host of the site.
  EXPECT_NE(Fetch(trusting, "https://127.0.0.1:" + std::to_string(https) + "/healthz")->error(),
            "");

  // The server's log names the client, not the front; nginx's names no query.
  std::size_t named = 0;
  std::istringstream lines(server->Output());
  for (std::string line; std::getline(lines, line);) {
    // Adds 1 only for a line holding all three parts. Ann's login is the one that got through;
    // Bo's ended before a request was sent, hence exactly one below.
    named += line.find(R"("action":"login")") != std::string::npos &&
             line.find(R"("remote":"127.0.0.1")") != std::string::npos &&
             line.find(R"("via":"127.0.0.2")") != std::string::npos;
  }
  EXPECT_EQ(named, 1u) << server->Output();
  std::string access = FileText(folder.path() + "/access.log");
  // The login, the upload and the personal score make at least three lines.
  EXPECT_GE(LineCount(access), 3u) << access;
  // The question mark catches a query string of whatever content; the other words catch its parts
  // if they are logged in another form.
  for (const char* secret : {"apiKey", "userId", "ann", "?"}) {
    EXPECT_EQ(access.find(secret), std::string::npos) << secret << " in " << access;
  }
}

TEST_F(TlsFront, TheServerAnswersOnlyUnderItsPublicName) {
  struct Case {
    const char* host;
    const char* path;
    int status;
  };
  // Host names compare without regard to case, and the port is ignored: LOCALHOST:8443 counts as
  // localhost. Another name gets 421, except on the two probe paths.
  const Case cases[] = {
      {"localhost", "/ann/picture", 200},
      {"LOCALHOST:8443", "/ann/picture", 200},
      {"evil.example", "/ann/picture", 421},
      {"127.0.0.1", "/ann/picture", 421},
      // A load balancer's probe names the address.
      {"127.0.0.1", "/healthz", 200},
      {"127.0.0.1", "/readyz", 200},
  };
  for (const Case& c : cases) {
    // Goes straight to the server's port, past nginx, so the status is the server's own decision.
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.Send(std::string("GET ") + c.path + " HTTP/1.1\r\nHost: " + c.host +
                                "\r\n\r\n"));
    auto answer = connection.Read();
    ASSERT_TRUE(answer) << c.host;
    EXPECT_EQ(answer->status, c.status) << c.host << c.path;
  }
}

TEST_F(TlsFront, PlainHttpIsSentToThePublicNameWithoutNginxsVersion) {
  RawConnection connection(http);
  ASSERT_TRUE(
      connection.Send("GET /tavolin/gameservices2.php?a=b HTTP/1.1\r\nHost: evil.example\r\n\r\n"));
  auto answer = connection.Read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 301);
  // The target keeps path and query but takes nothing from the Host header sent. It reads
  // game.example, not localhost, because TestSite changes the server_name lines and leaves the
  // redirect as packaged.
  EXPECT_EQ(answer->Header("location"), "https://game.example/tavolin/gameservices2.php?a=b");
  // An exact match: nginx's default header would carry its version after a slash.
  EXPECT_EQ(answer->Header("server"), "nginx");
}

TEST_F(TlsFront, AFloodIsRefusedAtTheFrontAndLeavesItsLogsAlone) {
  CurlWebClient client(folder.path() + "/right-ca.pem");
  // Batches of 200 at once, far past the front's burst of 100 a batch,
  // until the front has refused at least 100 (however slow the machine is,
  // it comes).
  std::size_t served = 0;
  std::size_t limited = 0;
  // Ends as soon as 100 refusals are counted, or after 20 batches, which is 4,000 requests at
  // most.
  for (int batch = 0; batch < 20 && limited < 100; ++batch) {
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < 200; ++i) {
      requests.push_back(client.Get(base + "/healthz"));
    }
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // The whole batch is in flight together, so one deadline covers its 200 requests; one left
    // unfinished fails the assertion below.
    while (client.outstanding() > 0 && std::chrono::steady_clock::now() < deadline) {
      client.Poll();
      std::this_thread::sleep_for(2ms);
    }
    for (const auto& request : requests) {
      ASSERT_TRUE(request->isDone());
      ASSERT_TRUE(request->responseCode() == 200 || request->responseCode() == 429)
          << request->responseCode();
      // Each comparison adds 0 or 1. As the assertion above admits just these two codes, served
      // and limited together account for each request sent.
      served += request->responseCode() == 200;
      limited += request->responseCode() == 429;
    }
  }
  EXPECT_GE(limited, 100u);
  // One access-log line per request served, none per refusal, and nothing
  // in the error log.
  EXPECT_EQ(LineCount(FileText(folder.path() + "/access.log")), served);
  EXPECT_EQ(FileText(folder.path() + "/error.log"), "");
}

}  // namespace
}  // namespace eggfall::backend::testing
