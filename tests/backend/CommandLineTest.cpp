/*
 * Drives the command line in process and checks its exit status and text. The first test follows
 * one SQLite file through both ways in: commands write notifications to it, a test server opened
 * on the same file serves them and takes reports over HTTP, and further commands then list the
 * reports and remove a notification. That file is all the steps share, so their order matters. The
 * second test runs a table of bad invocations, each of which must fail and print a given fragment.
 */
#include "backend/commands/CommandLine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ServerTestBase.h"
#include "backend/storage/OpenStorage.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

// The arguments start at the command word, with no program name in front. `out` must not be null;
// `err` may be, and the error text is then dropped. Both strings are overwritten on each call, so
// a check on `err` sees only the latest run that passed it.
int RunCli(std::vector<std::string> arguments, std::string* out, std::string* err = nullptr) {
  std::ostringstream outStream;
  std::ostringstream errStream;
  int status = RunCommandLine(arguments, outStream, errStream);
  *out = outStream.str();
  if (err != nullptr) {
    *err = errStream.str();
  }
  return status;
}

TEST(CommandLine, NotificationListRoundTripsThroughTheServer) {
  TempFolder folder;
  const std::string database = "sqlite:" + folder.path() + "/game.sqlite";
  std::string out;
  std::string err;
  ASSERT_EQ(RunCli({"notifications", "add",
                    "--database",    database,
                    "--id",          "7",
                    "--title-en",    "Eggs are falling",
                    "--desc-en",     "Come & catch them",
                    "--title-tr",    "Yumurtalar düşüyor",
                    "--desc-tr",     "Gel yakala",
                    "--unit",        "HOURS",
                    "--delay",       "2",
                    "--small-icon",  "icon_0",
                    "--large-icon",  "icon_1",
                    "--undeletable"},
                   &out, &err),
            0)
      << err;
  // This one leaves out the Turkish texts and --undeletable, so the checks below can see the
  // defaults. It is also added after id 7 yet expected before it in the server's answer, which
  // shows that insertion order does not decide the listing.
  ASSERT_EQ(RunCli({"notifications", "add", "--database", database, "--id", "3", "--title-en",
                    "Daily", "--desc-en", "Play", "--unit", "MINUTES", "--delay", "30"},
                   &out, &err),
            0)
      << err;
  // Same id twice, unknown unit, missing delay: refused, nothing changes.
  EXPECT_NE(RunCli({"notifications", "add", "--database", database, "--id", "3", "--title-en", "X",
                    "--unit", "DAYS", "--delay", "1"},
                   &out, &err),
            0);
  EXPECT_NE(RunCli({"notifications", "add", "--database", database, "--id", "4", "--title-en", "X",
                    "--unit", "MILLISECONDS", "--delay", "1"},
                   &out, &err),
            0);
  // The accepted unit is spelled with one L. The refused spelling does not contain it, so an error
  // that merely echoed the bad value would not pass here; the message has to name the accepted
  // unit.
  EXPECT_NE(err.find("MILISECONDS"), std::string::npos);
  EXPECT_NE(RunCli({"notifications", "add", "--database", database, "--id", "5", "--title-en", "X",
                    "--unit", "DAYS"},
                   &out, &err),
            0);

  ASSERT_EQ(RunCli({"notifications", "list", "--database", database}, &out), 0);
  // The tab before the last word matters: "undeletable" contains "deletable", so a looser search
  // could not tell the two states apart.
  EXPECT_NE(out.find("7\tHOURS 2\tundeletable"), std::string::npos) << out;
  EXPECT_NE(out.find("3\tMINUTES 30\tdeletable"), std::string::npos) << out;

  {
    // The enclosing block destroys the server before the commands below run, so the reports they
    // list must come from the database and not from the server's memory.
    TestServer server(OpenStorage(database));
    auto answer = Json::parse(server.Get(GetNotificationsRequest(kTestKey, "1:2:3:4"))->body);
    // Exactly two entries also shows that the three refused adds stored nothing. It is an ASSERT
    // because the lines below index into the array.
    ASSERT_EQ(answer["result"].size(), 2u);
    const Json& seven = answer["result"][1];
    EXPECT_EQ(seven["id"], 7);
    EXPECT_EQ(seven["title_tr"], "Yumurtalar düşüyor");
    EXPECT_EQ(seven["desc_en"], "Come & catch them");
    EXPECT_EQ(seven["isDeletable"], false);
    // Turkish texts fall back to the English ones.
    EXPECT_EQ(answer["result"][0]["title_tr"], "Daily");
    EXPECT_EQ(answer["result"][0]["isDeletable"], true);

    // One report of each kind for the same guest and notification, differing in their time text.
    // The listing below must give that text back unchanged, and the --kind filter must tell the
    // two apart.
    for (const std::string& report :
         {NotificationSentRequest(kTestKey, "guest-1", 7, "09:00:00:5"),
          NotificationClickedRequest(kTestKey, "guest-1", 7, "09:10:00:42")}) {
      auto result = server.Get(report);
      // A request that got no answer yields an empty result, so this must stop the test before the
      // status is read through it.
      ASSERT_TRUE(result) << report;
      EXPECT_EQ(result->status, 200) << result->body;
    }
  }

  ASSERT_EQ(RunCli({"reports", "list", "--database", database}, &out), 0);
  EXPECT_NE(out.find("\tsent\tguest-1\t7\t09:00:00:5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\tclicked\tguest-1\t7\t09:10:00:42\n"), std::string::npos) << out;
  ASSERT_EQ(RunCli({"reports", "list", "--database", database, "--kind", "clicked"}, &out), 0);
  EXPECT_EQ(out.find("\tsent\t"), std::string::npos) << out;

  // Removing an id that is no longer there is an error, not a silent success, so the same command
  // succeeds once and then fails. Only id 3 is left, and as it is deletable, the word
  // "undeletable" must be gone from the list.
  ASSERT_EQ(RunCli({"notifications", "remove", "--database", database, "--id", "7"}, &out), 0);
  EXPECT_NE(RunCli({"notifications", "remove", "--database", database, "--id", "7"}, &out), 0);
  ASSERT_EQ(RunCli({"notifications", "list", "--database", database}, &out), 0);
  EXPECT_EQ(out.find("undeletable"), std::string::npos) << out;
}

TEST(CommandLine, BadInvocationsFailWithAMessage) {
  TempFolder folder;
  const std::string keyFile = folder.path() + "/key";
  // The temporary stream is closed at the end of this statement, so the key is on disk before the
  // mode changes.
  std::ofstream(keyFile) << "k\n";
  chmod(keyFile.c_str(), 0600);  // a key file must be its owner's alone
  const std::string sqlite = "sqlite:" + folder.path() + "/game.sqlite";
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Numeric cases sit just outside their limits: 65536 for a port, 1 and 4097 for 2 to 4096, 51
  // for 0 to 50. Many give neither key nor database, so the bad value must be reported even when
  // those are absent too. Cases about the read database or the access log pass a usable key file,
  // so that a missing key is not what stops them.
  const Case cases[] = {
      {{"launch"}, "unknown command"},
      {{"notifications", "add"}, "--database"},
      {{"notifications", "frobnicate", "--database", "sqlite:/tmp/x"}, "add, list or remove"},
      {{"reports", "list", "--database", "mysql://x"}, "sqlite:PATH"},
      {{"reports", "list", "--kind", "opened", "--database", "sqlite:/tmp/x"}, "sent or clicked"},
      {{"serve", "--listen"}, "needs a value"},
      {{"serve", "--threads", "1", "--threads", "2"}, "twice"},
      {{"serve", "--key-file", keyFile, "--database", sqlite, "--read-database",
        "postgresql://postgres@/replica"},
       "need a PostgreSQL primary"},
      {{"serve", "--key-file", keyFile, "--database", "postgresql://postgres@/primary",
        "--read-database", sqlite},
       "must be a postgresql://"},
      {{"serve", "--key-file", keyFile, "--database", sqlite, "--read-database"}, "needs a value"},
      {{"serve", "--listen", "8080"}, "--listen must be HOST:PORT"},
      {{"serve", "--listen", "127.0.0.1:65536"}, "--listen must be HOST:PORT"},
      {{"serve", "--threads", "1"}, "--threads must be 2 to 4096"},
      {{"serve", "--threads", "4097"}, "--threads must be 2 to 4096"},
      {{"serve", "--threads", "two"}, "--threads must be a decimal integer"},
      {{"serve", "--page-limit", "0"}, "--page-limit must be a positive integer"},
      {{"serve", "--around-limit", "51"}, "--around-limit must be 0 to 50"},
      {{"serve", "--around-limit", "-1"}, "--around-limit must be 0 to 50"},
      {{"serve", "--write-rate", "-1"}, "--write-rate must be 0 (off) or a positive integer"},
      {{"serve", "--write-burst", "0"}, "--write-burst must be a positive integer"},
      {{"serve", "--max-connections", "0"}, "--max-connections must be a positive integer"},
      {{"serve", "--header-timeout", "0"}, "--header-timeout must be a positive number of seconds"},
      {{"serve", "--idle-timeout", "0"}, "--idle-timeout must be a positive number of seconds"},
      {{"serve", "--io-threads", "257"}, "--io-threads must be 1 to 256"},
      {{"serve", "--verify-threads", "257"}, "--verify-threads must be 1 to 256"},
      {{"serve", "--ticket-lifetime", "59"}, "--ticket-lifetime must be at least 60 seconds"},
      {{"serve", "--access-log", folder.path() + "/no/such/folder/log", "--key-file", keyFile,
        "--database", sqlite},
       "cannot open access log"},
  };
  for (const Case& c : cases) {
    std::string out;
    std::string err;
    // EXPECT rather than ASSERT lets the remaining cases run after a failure. The status alone
    // would not do, since a command can fail for another reason than the one under test.
    EXPECT_NE(RunCli(c.arguments, &out, &err), 0) << c.arguments[0];
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace eggfall::backend::testing
