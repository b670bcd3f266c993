// The server on a disk of its own that fills up: a small tmpfs mounted by
// the test (the tests run as root), so the disk's end is real and reached in
// seconds.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include <httplib.h>

#include "ServerProcess.h"
#include "TestServer.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using namespace std::chrono_literals;

// A tmpfs of `megabytes` on a fresh folder, unmounted with the object.
class SmallDisk {
 public:
  explicit SmallDisk(int megabytes) : path_(folder_.path() + "/disk") {
    ::mkdir(path_.c_str(), 0700);
    std::string size = "size=" + std::to_string(megabytes) + "m,mode=0700";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (error_.empty()) {
      ::umount2(path_.c_str(), MNT_DETACH);
    }
  }
  const std::string& path() const { return path_; }
  // Why it could not be mounted; empty once mounted.
  const std::string& error() const { return error_; }

  // Writes a file of zeros at `name` until the disk has no room left.
  void Fill(const std::string& name) {
    std::FILE* file = std::fopen((path_ + "/" + name).c_str(), "ab");
    ASSERT_NE(file, nullptr);
    static const char zeros[65536] = {};
    while (std::fwrite(zeros, 1, sizeof zeros, file) == sizeof zeros && std::fflush(file) == 0) {
    }
    std::fclose(file);
  }
  void Remove(const std::string& name) { std::remove((path_ + "/" + name).c_str()); }
  long long SizeOf(const std::string& name) const {
    struct stat info {};
    return ::stat((path_ + "/" + name).c_str(), &info) == 0 ? info.st_size : -1;
  }

 private:
  TempFolder folder_;
  std::string path_;
  std::string error_;
};

class DiskFull : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(disk_.error().empty())
        << "the test mounts a tmpfs and must run as root: " << disk_.error();
  }

  std::vector<std::string> Serve(int reserveMegabytes) {
    return {"serve",      "--listen",       "127.0.0.1:0",
            "--database", database_,        "--write-rate",
            "0",          "--disk-reserve", std::to_string(reserveMegabytes)};
  }

  // One upload of a new best for `player`; the HTTP status, or -1.
  int Upload(httplib::Client& client, const std::string& player, int score) {
    auto result = client.Get(UpdateScoreRequest(kTestKey, player, score).c_str());
    if (!result) {
      return -1;
    }
    if (result->status == 200) {
      acknowledged_[player] = score;
    }
    return result->status;
  }

  int Get(httplib::Client& client, const std::string& path) {
    auto result = client.Get(path.c_str());
    return result ? result->status : -1;
  }

  // Uploads for new players until one is refused; its status.
  int UploadUntilRefused(httplib::Client& client) {
    for (int i = 0; i < 200'000; ++i) {
      int status = Upload(client, "player-" + std::to_string(next_++), 10);
      if (status != 200) {
        return status;
      }
    }
    return 200;
  }

  // Polls `path` until it answers `status` (at most 20 s).
  bool Eventually(httplib::Client& client, const std::string& path, int status) {
    for (int i = 0; i < 200; ++i) {
      if (Get(client, path) == status) {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  static std::size_t Count(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      ++count;
    }
    return count;
  }

  // Fills the disk until the server's writes wait for space: each round
  // fills it, lets the server find it full and free what it can (its
  // reserve, its WAL: the "disk_full" note says it is done), and fills that
  // too. Once a fill follows the freeing and the server still waits,
  // nothing is left for it to free: it stays full until the test frees the
  // disk.
  void FillUntilWritesWait(httplib::Client& client, const ServerProcess& server) {
    for (int round = 0; round < 10; ++round) {
      std::size_t notes = Count(server.Output(), "\"disk_full\"");
      disk_.Fill("filler-" + std::to_string(fillers_++));
      ASSERT_EQ(UploadUntilRefused(client), 503);
      for (int i = 0; i < 200 && Count(server.Output(), "\"disk_full\"") == notes; ++i) {
        std::this_thread::sleep_for(100ms);
      }
      ASSERT_GT(Count(server.Output(), "\"disk_full\""), notes) << server.Output();
      disk_.Fill("filler-" + std::to_string(fillers_++));
      if (Get(client, "/healthz") == 503) {
        return;
      }
    }
    FAIL() << "the server's writes never waited for space";
  }

  void RemoveFillers() {
    for (int i = 0; i < fillers_; ++i) {
      disk_.Remove("filler-" + std::to_string(i));
    }
    fillers_ = 0;
  }

  void ExpectEveryAcknowledgedScore(httplib::Client& client) {
    for (const auto& [id, score] : acknowledged_) {
      auto result = client.Get(GetPersonalScoreRequest(kTestKey, id).c_str());
      ASSERT_TRUE(result);
      auto own = ReadOwnLine(result->body);
      ASSERT_TRUE(own) << result->body;
      EXPECT_EQ(std::stoi(own->score), score) << id;
    }
  }

  SmallDisk disk_{32};
  std::string database_ = "sqlite:" + disk_.path() + "/game.sqlite";
  std::map<std::string, int> acknowledged_;
  int next_ = 0;
  int fillers_ = 0;
};

TEST_F(DiskFull, WritesWaitForSpaceResumeWhenItReturnsAndTheWalShrinks) {
  ServerProcess server(Serve(2), kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  httplib::Client client("127.0.0.1", server.port());
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(Upload(client, "early-" + std::to_string(i % 50), i + 1), 200);
  }
  const long long walBefore = disk_.SizeOf("game.sqlite-wal");
  ASSERT_GT(walBefore, 2 << 20) << "the uploads should have grown the WAL";

  // The disk fills; the server gives its reserve back and empties its WAL,
  // and whatever that frees is taken too.
  FillUntilWritesWait(client, server);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(Get(client, "/readyz"), 503);
  EXPECT_LT(disk_.SizeOf("game.sqlite-wal"), walBefore / 4);
  EXPECT_NE(Upload(client, "while-full", 5), 200);
  // Reads go on.
  ExpectEveryAcknowledgedScore(client);

  RemoveFillers();
  ASSERT_TRUE(Eventually(client, "/healthz", 200)) << server.Output();
  EXPECT_EQ(Get(client, "/readyz"), 200);
  EXPECT_EQ(Upload(client, "after-space-returned", 77), 200);
  EXPECT_NE(server.Output().find("\"disk_full\""), std::string::npos) << server.Output();
  EXPECT_NE(server.Output().find("\"disk_space_returned\""), std::string::npos);
  ExpectEveryAcknowledgedScore(client);
}

TEST_F(DiskFull, ARestartOnAFullDiskServesWithItsReserveAndWithoutOneExitsClearly) {
  {
    ServerProcess server(Serve(2), kTestKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    httplib::Client client("127.0.0.1", server.port());
    for (int i = 0; i < 500; ++i) {
      ASSERT_EQ(Upload(client, "early-" + std::to_string(i % 40), i + 1), 200);
    }
    server.Kill(SIGKILL);
    server.Wait();
  }
  // Something else fills the disk while the server is down.
  disk_.Fill("filler-1");
  {
    // The reserve given back at the start is the room the opening needs.
    ServerProcess server(Serve(2), kTestKey);
    ASSERT_TRUE(server.ready()) << server.Output();
    httplib::Client client("127.0.0.1", server.port());
    ExpectEveryAcknowledgedScore(client);
    ASSERT_TRUE(Eventually(client, "/healthz", 503)) << server.Output();
    EXPECT_EQ(Upload(client, "while-full", 5), 503);
    disk_.Remove("filler-1");
    ASSERT_TRUE(Eventually(client, "/healthz", 200)) << server.Output();
    EXPECT_EQ(Upload(client, "after-restart", 9), 200);
  }
  // Full to the last byte, and this start keeps nothing in reserve.
  disk_.Fill("filler-2");
  std::string output;
  int status = RunServerCommand(Serve(0), kTestKey, &output);
  EXPECT_EQ(status, 74) << output;
  EXPECT_NE(output.find("the disk is full"), std::string::npos) << output;

  disk_.Remove("filler-2");
  ServerProcess server(Serve(2), kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  httplib::Client client("127.0.0.1", server.port());
  ExpectEveryAcknowledgedScore(client);
  EXPECT_EQ(Upload(client, "after-all", 3), 200);
}

}  // namespace
}  // namespace eggfall::backend::testing
