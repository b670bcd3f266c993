#include "backend/storage/RedactPassword.h"

#include <gtest/gtest.h>

#include <string>

#include "ServerProcess.h"

namespace eggfall::backend {
namespace {

TEST(RedactPassword, HidesThePasswordAsWrittenAndDecoded) {
  struct Case {
    const char* uri;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"postgresql://game:hunter2@db:5432/eggfall", "bad password hunter2 for game",
       "bad password *** for game"},
      {"postgresql://game:p%40ss@db/eggfall", "saw p%40ss, meant p@ss", "saw ***, meant ***"},
      {"postgresql://db/eggfall?user=game&password=s3cret&sslmode=require",
       "password=s3cret rejected", "password=*** rejected"},
      {"postgresql://game@db/eggfall", "no password here: game", "no password here: game"},
      {"postgresql://game:@db/eggfall", "empty password", "empty password"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RedactPassword(c.message, c.uri), c.expected) << c.uri;
}

TEST(RedactPassword, ABadDatabaseAddressNeverPrintsItsPassword) {
  std::string output;
  const int status = testing::RunServerCommand(
      {"serve", "--listen", "127.0.0.1:0", "--database",
       "postgresql://game:Zq9%zzsecretword@127.0.0.1:1/eggfall?connect_timeout=2"},
      "some-key", &output);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("cannot open the database"), std::string::npos) << output;
  EXPECT_EQ(output.find("secretword"), std::string::npos) << output;
}

}  // namespace
}  // namespace eggfall::backend
