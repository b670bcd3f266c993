/*
 * Checks the binary form of a recorded run: what EncodeRunRecord writes must decode to an equal
 * record, and anything else must be refused with a message. SampleRecord supplies a varied valid
 * run, which the tests cut, alter or edit. Since the checksum would stop most damage first, BodyOf
 * takes the body out and Sealed wraps it again with a fresh sum, so that the checks on the
 * contents get their turn. The decoder's result is an error that tests true, so ASSERT_FALSE means
 * the record was read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "game/record/RunRecord.h"
#include "platform/core/Digest.h"

namespace eggfall {
namespace {

RunRecord SampleRecord() {
  RunRecord r;
  r.seed = 0xDEADBEEF;
  r.nonce = "0123456789abcdef0123456789abcdef";
  r.claimedScore = 4242;
  r.start = {1280, 720, 3, 2, 37.25, 41.5, 2233, -1.5f, -4.25f};
  for (int i = 0; i < 500; ++i) {
    RunFrame f;
    // The values vary on purpose. Every 97th frame is longer, the pointer is up for 40 frames and
    // then down for 80, and x drifts by 13 every ten frames with a jump of -900 on every seventh:
    // 4220 at frame 0, 5120 at frame 1.
    f.ticks = i % 97 == 0 ? 7 : 4;
    f.down = (i / 40) % 3 != 0;
    f.x = 640 * 8 + (i / 10) * 13 - (i % 7 == 0 ? 900 : 0);
    f.y = 100 * 8 + (i > 300 ? 3 : 0);
    r.frames.push_back(f);
  }
  // In frame order, with exactly one start, here a head start on frame 0. The last event sits on
  // 499, the final valid index of 500 frames.
  r.events = {{0, RunEventKind::HeadStart, RunEventPhase::InFrame},
              {120, RunEventKind::Pause, RunEventPhase::BeforeFrame},
              {121, RunEventKind::Resume, RunEventPhase::BeforeFrame},
              {400, RunEventKind::Continue, RunEventPhase::InFrame},
              {499, RunEventKind::Pause, RunEventPhase::InFrame}};
  return r;
}

// Wraps body bytes in a header and a correct checksum, so the body's own
// checks are what refuses it.
std::string Sealed(const std::string& body, std::uint16_t version = RunRecord::kVersion) {
  std::string out = "EGRR";
  // Version and size are copied in the machine's own byte order, which matches the format on a
  // little-endian host.
  out.append(reinterpret_cast<const char*>(&version), 2);
  const auto size = static_cast<std::uint32_t>(body.size());
  out.append(reinterpret_cast<const char*>(&size), 4);
  out += body;
  // The sum covers header and body together, so it has to be taken after both are in place.
  const auto sum = Sha256(out);
  out.append(reinterpret_cast<const char*>(sum.data()), sum.size());
  return out;
}

std::string BodyOf(const std::string& bytes) {
  // The header takes 10 bytes (4 magic, 2 version, 4 length) and the SHA-256 at the end 32, so 42
  // bytes are not body.
  return bytes.substr(10, bytes.size() - 42);
}

TEST(RunRecord, RoundTripsEveryField) {
  const RunRecord r = SampleRecord();
  const std::string bytes = EncodeRunRecord(r);
  RunRecord back;
  const auto error = DecodeRunRecord(bytes, back);
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(back, r);
  // The header is pinned: magic, then the version as two little-endian bytes.
  EXPECT_EQ(bytes.substr(0, 6), std::string("EGRR\x01\x00", 6));
}

TEST(RunRecord, AnOfflineRunHasNoNonce) {
  RunRecord r = SampleRecord();
  r.nonce.clear();
  RunRecord back;
  ASSERT_FALSE(DecodeRunRecord(EncodeRunRecord(r), back));
  EXPECT_EQ(back, r);
}

TEST(RunRecord, EveryTruncationIsRefusedWithAMessage) {
  const std::string bytes = EncodeRunRecord(SampleRecord());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    RunRecord out;
    const auto error = DecodeRunRecord(std::string_view(bytes).substr(0, n), out);
    ASSERT_TRUE(error) << "a record cut to " << n << " bytes was read";
    // With fewer than 10 bytes the header itself is incomplete, so only the refusal is required;
    // from there on the message must say what is wrong.
    if (n >= 10) {
      EXPECT_NE(error->find("truncated"), std::string::npos) << *error;
    }
  }
}

TEST(RunRecord, EveryAlteredByteIsRefused) {
  const std::string bytes = EncodeRunRecord(SampleRecord());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string altered = bytes;
    // Flipping one bit always changes the byte. Damage to the magic, version or length may be
    // refused before the sum is compared, so the loop does not look at the message.
    altered[i] = static_cast<char>(altered[i] ^ 0x10);
    RunRecord out;
    ASSERT_TRUE(DecodeRunRecord(altered, out)) << "byte " << i << " altered was read";
  }
  std::string body = bytes;
  // Byte 20 lies past the 10-byte header, so magic, version and length still hold and the checksum
  // has to be what refuses it.
  body[20] = static_cast<char>(body[20] ^ 1);
  RunRecord out;
  const auto error = DecodeRunRecord(body, out);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("checksum"), std::string::npos) << *error;
}

TEST(RunRecord, RefusesWhatIsNotOurs) {
  const std::string good = EncodeRunRecord(SampleRecord());
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  RunRecord v2 = SampleRecord();
  // The encoder writes the version it is given, and the decoder is the one to turn it down.
  v2.version = 2;
  // The huge length claims 4294967295 bytes with none following. It must be called too large, not
  // truncated, so the limit is tested before the length is compared with what is there.
  const Case cases[] = {
      {"empty", "", "not a run record"},
      {"another file", "PK\x03\x04 zip", "not a run record"},
      {"unknown version", EncodeRunRecord(v2), "unknown version 2"},
      {"trailing bytes", good + "x", "unexpected bytes"},
      {"huge body length", std::string("EGRR\x01\x00\xff\xff\xff\xff", 10), "too large"},
      {"empty body", Sealed(""), "bad run record"},
  };
  for (const Case& c : cases) {
    RunRecord out;
    const auto error = DecodeRunRecord(c.bytes, out);
    ASSERT_TRUE(error) << c.name;
    EXPECT_NE(error->find(c.message), std::string::npos) << c.name << ": " << *error;
  }
}

// Bodies that pass the checksum but lie about their contents.
TEST(RunRecord, BoundsEveryCountAndValue) {
  // The edit is made on the record before encoding, so the body stays well formed and just the
  // edited value or count is wrong.
  auto body = [](auto&& edit) {
    RunRecord r = SampleRecord();
    edit(r);
    return Sealed(BodyOf(EncodeRunRecord(r)));
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  std::string hugeFrames = BodyOf(EncodeRunRecord(SampleRecord()));
  // The expected word ties each refusal to its own check. In the last case all twelve bytes have
  // the varint's continuation bit set, so the seed, the first field read, never ends.
  const Case cases[] = {
      {"bad nonce", body([](RunRecord& r) { r.nonce = "ZZ"; }), "nonce"},
      {"upper-case nonce", body([](RunRecord& r) { r.nonce = "0123456789ABCDEF0123456789ABCDEF"; }),
       "nonce"},
      {"no screen", body([](RunRecord& r) { r.start.screenWidth = 0; }), "screen"},
      {"no health", body([](RunRecord& r) { r.start.maxHealth = 0; }), "health"},
      {"clock not a number", body([](RunRecord& r) { r.start.time = std::nan(""); }), "clock"},
      {"frame too long", body([](RunRecord& r) { r.frames[3].ticks = 999; }), "frame time"},
      {"pointer far off", body([](RunRecord& r) { r.frames[9].x = kMaxPointerSteps + 1; }),
       "out of range"},
      {"no frames", body([](RunRecord& r) { r.frames.clear(); }), "frame count"},
      // A few bytes that would cost the server minutes to replay.
      {"longer than a run can last", body([](RunRecord& r) {
         // Count and frame time are each exactly at their own limit and pass alone; only the total
         // length of the run can refuse this one.
         r.frames.assign(static_cast<std::size_t>(kMaxRunFrames), RunFrame{kMaxFrameTicks});
       }),
       "longer than a run can"},
      {"no start", body([](RunRecord& r) { r.events.erase(r.events.begin()); }), "start"},
      {"two starts", body([](RunRecord& r) {
         // Placed on the last frame, level with the final event, so the list stays in order and
         // the second start is the fault found.
         r.events.push_back({499, RunEventKind::Start, RunEventPhase::BeforeFrame});
       }),
       "start"},
      {"event past the end", body([](RunRecord& r) {
         // 500 is one past the last index, since the sample has frames 0 to 499.
         r.events.push_back({500, RunEventKind::Pause, RunEventPhase::BeforeFrame});
       }),
       "outside the frames"},
      {"unknown event", body([](RunRecord& r) { r.events[1].kind = static_cast<RunEventKind>(9); }),
       "unknown"},
      {"overlong varint", Sealed(std::string(12, '\xff')), "seed"},
  };
  for (const Case& c : cases) {
    RunRecord out;
    const auto error = DecodeRunRecord(c.bytes, out);
    ASSERT_TRUE(error) << c.name;
    EXPECT_NE(error->find(c.message), std::string::npos) << c.name << ": " << *error;
  }
}

TEST(RunRecord, RandomBodiesNeverCrash) {
  // Sealed random bytes, and sealed records with random bytes changed: each
  // is read or refused, never more.
  std::mt19937 random(15);
  const std::string good = BodyOf(EncodeRunRecord(SampleRecord()));
  // The generator has a fixed seed, so a failing round comes back on every run. Odd rounds use 0
  // to 199 random bytes, even rounds the sample with up to three bytes changed.
  for (int i = 0; i < 3000; ++i) {
    std::string body;
    if (i % 2) {
      body.resize(random() % 200);
      for (char& c : body)
        c = static_cast<char>(random());
    } else {
      body = good;
      for (int k = 0; k < 3; ++k)
        body[random() % body.size()] = static_cast<char>(random());
    }
    RunRecord out;
    const auto error = DecodeRunRecord(Sealed(body), out);
    // A changed byte may still give a valid record, so being read is no failure; the result must
    // then keep the decoder's limits.
    if (!error) {
      EXPECT_LE(out.frames.size(), static_cast<std::size_t>(kMaxRunFrames));
      EXPECT_FALSE(out.events.empty());
    }
  }
}

TEST(RunRecord, ASteadyRunIsSmall) {
  // Five minutes at 60 frames a second with the finger moving every second:
  // the columns keep it to a few bytes per change.
  RunRecord r = SampleRecord();
  // 18000 frames at 60 a second are 300 seconds. The sample's events all lie below frame 500 and
  // stay valid.
  r.frames.assign(18000, RunFrame{4, true, 5000, 800});
  for (std::size_t i = 0; i < r.frames.size(); ++i)
    r.frames[i].x = 5000 + static_cast<int>(i / 60) % 50 * 40;
  // About 300 pointer positions in under 2000 bytes leaves less than 7 bytes for each; storing
  // every frame separately would take at least 18000.
  EXPECT_LT(EncodeRunRecord(r).size(), 2000u);
}

}  // namespace
}  // namespace eggfall
