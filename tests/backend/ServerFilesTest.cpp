// The server binary's command line, its files and its secrets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "PostgresCluster.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestServer.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using namespace std::chrono_literals;

// The mask drops the file type and keeps the nine permission bits, so a regular file the owner
// alone may read and write gives 0600. A failed stat is reported with the path but does not end
// the calling test.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// A file that cannot be opened gives an empty string, so a caller may poll for one that does not
// exist yet. Building the string from stream iterators also keeps NUL bytes, which the arguments
// under /proc contain.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The unnamed stream closes at the end of its statement, so the text is written out before the
// mode changes. The explicit chmod makes the mode exact whatever the umask, and a file left from
// an earlier call is truncated and given the new mode.
std::string WriteFile(const std::string& path, const std::string& text, unsigned mode) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
  return path;
}

// A failed send, a missing answer and any status other than 200 all count as false.
bool Answers(int port, const std::string& target) {
  RawConnection connection(port);
  auto answer = connection.Send(GetText(target)) ? connection.Read() : std::nullopt;
  return answer && answer->status == 200;
}

TEST(ServerCommandLine, MisspeltOptionsAreRefusedAndHelpAndVersionWork) {
  TempFolder folder;
  const std::string db = "sqlite:" + folder.path() + "/g.sqlite";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  // A refusal has to exit with 2 and, except for the bare --verbose, name the offending word. The
  // misspelt --title-t is a prefix of the real --title-tr, so a parser that accepted abbreviations
  // or skipped unknown options would fail here.
  const Case cases[] = {
      {{"serve", "--lisen", "127.0.0.1:9000", "--database", db}, 2, "--lisen"},
      {{"notifications", "add", "--database", db, "--id", "1", "--title-en", "Hi", "--title-t",
        "Selam", "--unit", "HOURS", "--delay", "1"},
       2,
       "--title-t"},
      {{"notifications", "add", "--database", db, "--id", "1", "--title-en", "Hi", "--unit",
        "HOURS", "--delay", "1", "stray"},
       2,
       "stray"},
      {{"reports", "list", "--database", db, "--kinds", "sent"}, 2, "--kinds"},
      {{"--verbose"}, 2, "unknown option"},
      {{"--version"}, 0, "eggfall-server "},
      {{"-h"}, 0, "Usage:"},
      {{"--help"}, 0, "Usage:"},
      {{"serve", "--help"}, 0, "--public-url"},
      {{"serve", "-h"}, 0, "--listen"},
      {{"notifications", "add", "-h"}, 0, "--title-tr"},
      {{"notifications", "list", "--help"}, 0, "--database"},
      {{"notifications", "remove", "-h"}, 0, "--id"},
      {{"reports", "list", "-h"}, 0, "--kind"},
  };
  for (const Case& c : cases) {
    std::string output;
    // Each case runs the binary to its end, and the expected text may stand on either standard
    // output or standard error, since both are collected together.
    EXPECT_EQ(RunServerCommand(c.arguments, kTestKey, &output), c.status) << c.arguments[0];
    EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments[0] << ": " << output;
  }
  // Nothing was stored by the refused add.
  std::string output;
  // The empty key leaves EGGFALL_SERVER_KEY out of the child's environment, so listing has to work
  // without it. The listing must succeed first, or the missing title below would prove nothing.
  ASSERT_EQ(RunServerCommand({"notifications", "list", "--database", db}, "", &output), 0);
  EXPECT_EQ(output.find("Selam"), std::string::npos) << output;
}

TEST(ServerSecrets, AKeyFileOthersCanReadIsRefused) {
  TempFolder folder;
  const std::string db = "sqlite:" + folder.path() + "/g.sqlite";
  // 0640 opens the file to the group alone and 0604 to others alone, so a check of just one of the
  // two sets of bits would be caught.
  for (unsigned mode : {0666u, 0644u, 0640u, 0604u}) {
    std::string key = WriteFile(folder.path() + "/key", "k\n", mode);
    std::string output;
    EXPECT_EQ(
        RunServerCommand({"serve", "--listen", "127.0.0.1:0", "--database", db, "--key-file", key},
                         "", &output),
        2)
        << std::oct << mode;
    EXPECT_NE(output.find("chmod 600"), std::string::npos) << output;
  }
  // Same path and same content as in the loop, so the mode is the one thing that differs between
  // refusal and start. With no key in the environment, the server has to take it from the file.
  std::string key = WriteFile(folder.path() + "/key", "k\n", 0600);
  ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database", db, "--key-file", key},
                       "");
  EXPECT_TRUE(server.ready()) << server.Output();
}

TEST(ServerFiles, DatabaseJournalAndLogAreTheOwnersOnly) {
  TempFolder folder;
  const std::string path = folder.path() + "/g.sqlite";
  const std::string log = folder.path() + "/access.log";
  ServerProcess server(
      {"serve", "--listen", "127.0.0.1:0", "--database", "sqlite:" + path, "--access-log", log},
      kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  // The upload makes the server handle a write and a request before its files are looked for.
  ASSERT_TRUE(Answers(server.port(), UpdateScoreRequest(kTestKey, "ann", 5)));
  for (const std::string& file : {path, path + "-wal", path + "-uploads", path + "-uploads-wal",
                                  path + "-uploads-lock", log}) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // Masking with 077 leaves the bits of group and others: 0600 gives 0, while 0644 would give
    // 044. The owner's own bits are not checked.
    EXPECT_EQ(ModeOf(file) & 077, 0u) << file << " mode " << std::oct << ModeOf(file);
  }
}

TEST(ServerFiles, OneServerPerDatabaseFileAndPort) {
  TempFolder folder;
  const std::string db = "sqlite:" + folder.path() + "/g.sqlite";
  // This server lives until the end of the test, so it holds both its database and its port while
  // the other commands run.
  ServerProcess first({"serve", "--listen", "127.0.0.1:0", "--database", db}, kTestKey);
  ASSERT_TRUE(first.ready()) << first.Output();
  std::string output;
  // Port 0 asks for any free port, so the port cannot be what stops this second server; the shared
  // database file is. The status is 1, not the 2 of a refused command line.
  EXPECT_EQ(
      RunServerCommand({"serve", "--listen", "127.0.0.1:0", "--database", db}, kTestKey, &output),
      1);
  EXPECT_NE(output.find("another server"), std::string::npos) << output;
  output.clear();
  // Now the other way round: the port is taken, and the database file is a different one.
  EXPECT_EQ(RunServerCommand({"serve", "--listen", "127.0.0.1:" + std::to_string(first.port()),
                              "--database", "sqlite:" + folder.path() + "/other.sqlite"},
                             kTestKey, &output),
            1);
  EXPECT_NE(output.find("cannot listen"), std::string::npos) << output;
  // The operator's tools still read and write the database meanwhile.
  output.clear();
  EXPECT_EQ(RunServerCommand({"reports", "list", "--database", db}, "", &output), 0) << output;
  // The first server must have come through both failed starts and still answer.
  EXPECT_TRUE(Answers(first.port(), "/healthz"));
}

TEST(ServerFiles, AccessLogStartsAnewOnSighup) {
  TempFolder folder;
  const std::string log = folder.path() + "/access.log";
  ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database",
                        "sqlite:" + folder.path() + "/g.sqlite", "--access-log", log},
                       kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  ASSERT_TRUE(Answers(server.port(), "/healthz?before"));
  // A rename does not disturb a file that is open: until the server opens the path again, its
  // lines go on into the renamed file.
  std::filesystem::rename(log, log + ".1");  // what logrotate does
  server.Kill(SIGHUP);
  // The signal is handled in the server's own time, so the test waits up to 5 s (250 times 20 ms)
  // for the new file. A request sent sooner could still be logged in the old one.
  for (int i = 0; i < 250 && !std::filesystem::exists(log); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(Answers(server.port(), "/avatars/after.png"));
  std::string fresh;
  // The log line may reach the file later than the answer reaches the client, so the file is read
  // again until the line shows up or 5 s have passed.
  for (int i = 0; i < 250 && fresh.find("/avatars/after.png") == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    fresh = ReadAll(log);
  }
  EXPECT_NE(fresh.find("/avatars/after.png"), std::string::npos) << fresh;
  // The old file must keep the request made before the signal and must not hold the one made after
  // it, so the switch neither loses nor repeats these lines.
  std::string rotated = ReadAll(log + ".1");
  EXPECT_NE(rotated.find("/healthz"), std::string::npos) << rotated;
  EXPECT_EQ(rotated.find("/avatars/after.png"), std::string::npos) << rotated;
  EXPECT_TRUE(server.ready());
}

TEST(ServerSecrets, DatabaseLocationFromAFileOrTheEnvironment) {
  TempFolder folder;
  // The location ends in a newline, as a text file usually does, and the server has to start with
  // it.
  std::string file =
      WriteFile(folder.path() + "/db", "sqlite:" + folder.path() + "/g.sqlite\n", 0600);
  {
    // The enclosing block ends this server before the next one opens the same database, because a
    // second server on a file in use is refused.
    ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database-file", file}, kTestKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    ASSERT_TRUE(Answers(server.port(), LoginRequest(kTestKey, "ann", "Ann", "")));
  }
  // Only the mode has changed since the successful start, so the refusal below comes from the
  // permissions.
  chmod(file.c_str(), 0644);
  std::string output;
  EXPECT_EQ(RunServerCommand({"serve", "--listen", "127.0.0.1:0", "--database-file", file},
                             kTestKey, &output),
            2);
  // The child receives a copy of this process's environment when it is spawned, which happens in
  // the constructor. The variable can therefore be removed right afterwards, and later tests do
  // not inherit it.
  setenv("EGGFALL_DATABASE_URL", ("sqlite:" + folder.path() + "/g.sqlite").c_str(), 1);
  ServerProcess server({"serve", "--listen", "127.0.0.1:0"}, kTestKey);
  unsetenv("EGGFALL_DATABASE_URL");
  ASSERT_TRUE(server.ready()) << server.Output();
  RawConnection connection(server.port());
  // Ann logged in through the server that read its location from the file. Asking for her score
  // here checks that the environment led to the same database.
  connection.Send(GetText(GetPersonalScoreRequest(kTestKey, "ann")));
  auto answer = connection.Read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200) << answer->body;
}

TEST(ServerSecrets, APasswordOnTheCommandLineIsWarnedAboutAndHiddenFromPs) {
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  if (cluster == nullptr) {
    GTEST_SKIP() << skip;
  }
  // The throwaway cluster trusts local connections, so any password serves.
  std::string database = cluster->NewDatabase();
  // The 9 is the length of "postgres@": the user name stays and the password goes between it and
  // the at sign.
  database.replace(database.find("postgres@"), 9, "postgres:Sekrit-Pw@");
  ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database", database}, kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  EXPECT_NE(server.Output().find("warning: a database password"), std::string::npos);
  EXPECT_EQ(server.Output().find("Sekrit-Pw"), std::string::npos);
  // This is the kernel's view of the arguments, the same that ps shows. It is read once the server
  // is ready, so the password must be gone by then.
  std::string commandLine = ReadAll("/proc/" + std::to_string(server.pid()) + "/cmdline");
  // Finding the user name proves that the command line was really read; an empty string would pass
  // the next check as well.
  EXPECT_NE(commandLine.find("postgres:"), std::string::npos) << commandLine;
  EXPECT_EQ(commandLine.find("Sekrit-Pw"), std::string::npos) << commandLine;
}

}  // namespace
}  // namespace eggfall::backend::testing
