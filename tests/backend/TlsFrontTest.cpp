// The deployment's shape for real: nginx ends TLS with a certificate from a CA
// of the test's own and passes the requests to the server; the game's web
// client, trusting that CA, logs in over HTTPS, and refuses a server whose
// certificate another CA signed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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

// Binding to port 0 lets the kernel pick a free port, and getsockname reads which one it was. The
// socket is closed again so that nginx can bind the port itself.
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

// The shell's exit status decides, so a program that is not installed gives false, just like one
// that fails.
bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A CA, and a certificate for localhost and 127.0.0.1 that it signed.
bool MakeCertificates(const std::string& folder, const std::string& name) {
  // The name begins each key and certificate file, so two CAs can share a folder: right-ca.pem
  // beside wrong-ca.pem.
  const std::string ca = folder + "/" + name;
  // Clients match the host they asked for against this extension, so it has to list both forms of
  // the local address.
  std::ofstream(folder + "/san.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
  // Each command needs the files of the one before, so the chain stops at the first failure: the
  // CA signs itself, then the server's key and request are made, then the CA signs that request.
  // The keys are left without a passphrase, so nothing waits for input.
  return Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Eggfall test CA " +
             name + "' -keyout " + ca + "-ca.key -out " + ca + "-ca.pem") &&
         Run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + ca +
             "-server.key -out " + ca + "-server.csr") &&
         Run("openssl x509 -req -days 2 -in " + ca + "-server.csr -CA " + ca + "-ca.pem -CAkey " +
             ca + "-ca.key -CAcreateserial -extfile " + folder + "/san.ext -out " + ca +
             "-server.pem");
}

// Keeps a real nginx running for the life of the object. It puts itself in the background, so the
// pid file is the only handle on it.
class Nginx {
 public:
  Nginx(const std::string& folder, int port, int upstream, const std::string& certificate,
        const std::string& key)
      : folder_(folder) {
    // All paths lie in the test's folder, so nginx needs no system directories and its files go
    // away with the folder. Keeping connections to the server open takes HTTP/1.1 and an empty
    // Connection header, as nginx would otherwise send "close". The stream closes at the end of
    // this statement, before nginx reads the file.
    std::ofstream(folder + "/nginx.conf")
        << "worker_processes 1;\n"
        << "pid " << folder << "/nginx.pid;\n"
        << "error_log " << folder << "/nginx-error.log;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n"
        << "  access_log off;\n"
        << "  client_body_temp_path " << folder << "/body;\n"
        << "  proxy_temp_path " << folder << "/proxy;\n"
        << "  fastcgi_temp_path " << folder << "/fastcgi;\n"
        << "  uwsgi_temp_path " << folder << "/uwsgi;\n"
        << "  scgi_temp_path " << folder << "/scgi;\n"
        << "  upstream eggfall { server 127.0.0.1:" << upstream << "; keepalive 4; }\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << port << " ssl;\n"
        << "    ssl_certificate " << certificate << ";\n"
        << "    ssl_certificate_key " << key << ";\n"
        << "    ssl_protocols TLSv1.2 TLSv1.3;\n"
        << "    location / {\n"
        << "      proxy_pass http://eggfall;\n"
        << "      proxy_http_version 1.1;\n"
        << "      proxy_set_header Connection \"\";\n"
        << "      proxy_set_header X-Real-IP $remote_addr;\n"
        << "    }\n"
        << "  }\n"
        << "}\n";
    started_ = Run("nginx -p " + folder + " -c " + folder + "/nginx.conf");
    // The port is tried for up to 5 s (250 times 20 ms). If it never accepts a connection,
    // started_ goes back to false and the test stops at its check.
    for (int i = 0; started_ && i < 250; ++i) {
      RawConnection probe(port);
      if (probe.connected()) {
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
    started_ = false;
  }

  ~Nginx() {
    std::ifstream in(folder_ + "/nginx.pid");
    pid_t pid = 0;
    // With no readable pid there is nothing to stop.
    if (in >> pid && pid > 0) {
      kill(pid, SIGTERM);
      // This nginx is not a child of the test, so waitpid cannot be used; signal 0 only asks
      // whether the process still exists. Waiting for it, up to 5 s, lets it finish before its
      // folder is removed.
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

// The request makes progress through Poll, so the loop has to keep calling it. After 30 s the
// request is returned even if unfinished, which is why callers look at isDone or the result.
std::shared_ptr<WebRequest> Fetch(CurlWebClient& client, const std::string& url) {
  auto request = client.Get(url);
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
    client.Poll();
    std::this_thread::sleep_for(5ms);
  }
  return request;
}

TEST(TlsFront, TheGameLogsInThroughNginxWithTheCertificateVerified) {
  // Objects are destroyed in reverse order: nginx stops first, then the server, and the folder
  // that both use goes last.
  TempFolder folder;
  ASSERT_TRUE(MakeCertificates(folder.path(), "right"));
  ASSERT_TRUE(MakeCertificates(folder.path(), "wrong"));
  ServerProcess server(
      {"serve", "--listen", "127.0.0.1:0", "--database", "sqlite:" + folder.path() + "/g.sqlite",
       "--trusted-proxy", "127.0.0.1", "--public-url", "https://localhost"},
      kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  const int port = FreePort();
  Nginx nginx(folder.path(), port, server.port(), folder.path() + "/right-server.pem",
              folder.path() + "/right-server.key");
  ASSERT_TRUE(nginx.started());
  // The host has to be a name the certificate carries, or even the trusting client would refuse
  // it.
  const std::string base = "https://localhost:" + std::to_string(port);

  CurlWebClient trusting(folder.path() + "/right-ca.pem");
  auto login = Fetch(trusting, base + LoginRequest(kTestKey, "ann", "Ann", ""));
  ASSERT_TRUE(login->isDone());
  EXPECT_EQ(login->error(), "");
  EXPECT_EQ(login->responseCode(), 200) << login->text();
  // Ann is new to this empty database, so her login reports a score of 0; the upload below raises
  // it to 120.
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
  // Code 0 together with an error means that no HTTP answer came back: the exchange ended at the
  // certificate.
  EXPECT_EQ(refused->responseCode(), 0);
  // Nor does one that trusts only the system's CAs.
  CurlWebClient system;
  EXPECT_NE(Fetch(system, base + "/healthz")->error(), "");
}

}  // namespace
}  // namespace eggfall::backend::testing
