/*
 * Packs a run into a compact checksummed byte string and unpacks it with every field checked.
 * EncodeRunRecord writes the body through a Writer, frame data column by column, then wraps it in
 * a header and a SHA-256 sum. DecodeRunRecord checks that wrapping from the outside in before
 * ReadBody parses the contents through a Reader. The two sides have no field tags, so the order of
 * fields in EncodeRunRecord and ReadBody must match exactly; changing one means changing the other
 * and the version.
 */
#include "game/record/RunRecord.h"

#include <cmath>
#include <cstring>

#include "platform/core/Digest.h"

namespace eggfall {

namespace {
constexpr char kMagic[4] = {'E', 'G', 'R', 'R'};
// The magic, a 16-bit version and a 32-bit body size, 10 bytes in all.
constexpr std::size_t kHeaderSize = 4 + 2 + 4;
constexpr std::size_t kChecksumSize = 32;
// A body longer than this is not ours: the longest run's columns stay far
// below it, and the bound keeps a hostile length from meaning anything.
constexpr std::uint32_t kMaxBodySize = 16u << 20;

class Writer {
 public:
  // Seven bits per byte, low bits first, with the top bit set on every byte but the last. 300
  // becomes AC 02, and 0 still takes one byte.
  void Varint(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. The right shift by 63 gives all ones for a negative value, which flips the
  // bits.
  void Signed(std::int64_t v) {
    Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  void Byte(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  template <class T>
  void Raw(T v) {
    // Little-endian on every machine we build for; the test pins the bytes.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out_.append(bytes, sizeof(T));
  }
  void Bytes(std::string_view s) { out_.append(s); }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  // Fails at the end of the input or when the value does not fit 64 bits. The read position is not
  // put back on failure, so a caller must stop reading then.
  bool Varint(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos_ >= in_.size())
        return false;
      const auto b = static_cast<std::uint8_t>(in_[pos_++]);
      // The tenth byte has room for one bit only, bit 63. Anything above 1 would lose bits or ask
      // for an eleventh byte.
      if (shift == 63 && b > 1)
        return false;
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80))
        return true;
    }
    return false;
  }
  bool Signed(std::int64_t& v) {
    std::uint64_t u = 0;
    if (!Varint(u))
      return false;
    // Undoes the folding in Writer::Signed: 3 gives 1 ^ -1, which is -2.
    v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
    return true;
  }
  bool Byte(std::uint8_t& v) {
    if (pos_ >= in_.size())
      return false;
    v = static_cast<std::uint8_t>(in_[pos_++]);
    return true;
  }
  template <class T>
  bool Raw(T& v) {
    if (in_.size() - pos_ < sizeof(T))
      return false;
    // Copied byte by byte because a field can start at any offset, where a direct read through a
    // pointer might be misaligned.
    std::memcpy(&v, in_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  bool Bytes(std::size_t n, std::string& out) {
    if (in_.size() - pos_ < n)
      return false;
    out.assign(in_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  bool atEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

// An empty nonce is accepted as a record without one; otherwise the length and digits must fit
// exactly, and upper-case digits are refused.
bool IsNonce(std::string_view s) {
  if (s.empty())
    return true;
  if (s.size() != 32)
    return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  return true;
}

// Frame times, in whichever of two forms is shorter: runs of equal values
// (a steady frame rate), or a half byte per frame holding the value, 15
// meaning "in the list that follows" (a frame rate that jitters).
enum class TimeForm : std::uint8_t { Runs = 0, Nibbles = 1 };
constexpr std::uint16_t kNibbleEscape = 15;

// Builds both forms in full and keeps the smaller, with a leading byte naming it; a tie goes to
// runs. Ticks 2, 2, 2, 40 take five bytes as runs (02, 02 03, 28 01) but three as half bytes (22
// F2, then 28 for the escaped 40).
void WriteFrameTimes(Writer& out, const std::vector<RunFrame>& frames) {
  Writer runs;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> list;
  for (const RunFrame& f : frames) {
    if (!list.empty() && list.back().first == f.ticks)
      ++list.back().second;
    else
      list.emplace_back(f.ticks, 1);
  }
  runs.Varint(list.size());
  for (const auto& [ticks, length] : list) {
    runs.Varint(ticks);
    runs.Varint(length);
  }
  Writer nibbles;
  std::vector<std::uint16_t> escaped;
  for (std::size_t i = 0; i < frames.size(); i += 2) {
    auto code = [&](std::size_t k) -> std::uint8_t {
      // With an odd number of frames the last byte has a spare high half, filled with 0. The
      // reader knows the frame count and skips it.
      if (k >= frames.size())
        return 0;
      if (frames[k].ticks >= kNibbleEscape) {
        escaped.push_back(frames[k].ticks);
        return kNibbleEscape;
      }
      return static_cast<std::uint8_t>(frames[k].ticks);
    };
    // Two separate statements fix the order: the low half's frame adds its escaped value before
    // the high half's, and the reader hands the list out in frame order.
    const std::uint8_t low = code(i);
    const std::uint8_t high = code(i + 1);
    nibbles.Byte(static_cast<std::uint8_t>(low | (high << 4)));
  }
  for (std::uint16_t t : escaped)
    nibbles.Varint(t);
  const bool packed = nibbles.str().size() < runs.str().size();
  out.Byte(static_cast<std::uint8_t>(packed ? TimeForm::Nibbles : TimeForm::Runs));
  out.Bytes(packed ? nibbles.str() : runs.str());
}

// The frames must already have their final number, since the column holds no count of its own;
// only their ticks are filled in.
std::optional<std::string> ReadFrameTimes(Reader& r, std::vector<RunFrame>& frames) {
  std::uint8_t form = 0;
  if (!r.Byte(form))
    return "truncated in the frame times";
  const std::uint64_t count = frames.size();
  if (form == static_cast<std::uint8_t>(TimeForm::Nibbles)) {
    std::vector<std::size_t> escaped;
    for (std::size_t i = 0; i < count; i += 2) {
      std::uint8_t b = 0;
      if (!r.Byte(b))
        return "truncated in the frame times";
      for (std::size_t k = i; k < i + 2 && k < count; ++k) {
        const std::uint8_t code = k == i ? (b & 15) : (b >> 4);
        if (code == kNibbleEscape)
          escaped.push_back(k);
        else
          frames[k].ticks = code;
      }
    }
    // The escaped values follow all the half bytes, so their frames are remembered above and
    // filled in here in the same order.
    for (std::size_t k : escaped) {
      std::uint64_t ticks = 0;
      if (!r.Varint(ticks))
        return "truncated in the frame times";
      // A value below 15 would have fitted in its half byte, so the writer never puts it in the
      // list and it is refused here.
      if (ticks > static_cast<std::uint64_t>(kMaxFrameTicks) || ticks < kNibbleEscape)
        return "a frame time is out of range";
      frames[k].ticks = static_cast<std::uint16_t>(ticks);
    }
    return std::nullopt;
  }
  if (form != static_cast<std::uint8_t>(TimeForm::Runs))
    return "frame times of unknown form";
  std::uint64_t runs = 0;
  // Each run must cover at least one frame, so there cannot be more runs than frames.
  if (!r.Varint(runs) || runs > count)
    return "bad frame time runs";
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < runs; ++i) {
    std::uint64_t ticks = 0, length = 0;
    if (!r.Varint(ticks) || !r.Varint(length))
      return "truncated in the frame times";
    if (ticks > static_cast<std::uint64_t>(kMaxFrameTicks))
      return "a frame time is out of range";
    // Compared with the frames still open because at + length could overflow for a huge length,
    // while count - at cannot wrap.
    if (length == 0 || length > count - at)
      return "the frame times do not cover the frames";
    for (std::size_t f = at; f < at + length; ++f)
      frames[f].ticks = static_cast<std::uint16_t>(ticks);
    at += static_cast<std::size_t>(length);
  }
  if (at != count)
    return "the frame times do not cover the frames";
  return std::nullopt;
}

// One pointer coordinate as a column: its first value, then each change as
// the frames since the last change and the difference.
template <class Get>
void WriteColumn(Writer& w, const std::vector<RunFrame>& frames, Get get) {
  // Still writes a value and a change count, so the column keeps its shape with no frames.
  if (frames.empty()) {
    w.Signed(0);
    w.Varint(0);
    return;
  }
  w.Signed(get(frames[0]));
  std::vector<std::pair<std::size_t, std::int64_t>> changes;
  // The difference is taken in 64 bits, since that of two 32-bit values may not fit in 32.
  for (std::size_t i = 1; i < frames.size(); ++i)
    if (get(frames[i]) != get(frames[i - 1]))
      changes.emplace_back(i, static_cast<std::int64_t>(get(frames[i])) - get(frames[i - 1]));
  w.Varint(changes.size());
  std::size_t last = 0;
  // The values 5, 5, 8, 8, 7 are written as first value 5, a count of 2, then the pairs (2, +3)
  // and (2, -1). Each gap counts from the previous change, the first from frame 0.
  for (const auto& [at, delta] : changes) {
    w.Varint(at - last);
    w.Signed(delta);
    last = at;
  }
}

template <class Set>
std::optional<std::string> ReadColumn(Reader& r, std::vector<RunFrame>& frames, const char* name,
                                      Set set) {
  std::int64_t value = 0;
  std::uint64_t changes = 0;
  if (!r.Signed(value) || !r.Varint(changes))
    return std::string("truncated in the pointer ") + name + " column";
  // The first frame's value is stored apart, so n frames allow at most n - 1 changes.
  if (changes >= frames.size() && changes > 0)
    return std::string("more pointer ") + name + " changes than frames";
  auto inRange = [](std::int64_t v) { return v >= -kMaxPointerSteps && v <= kMaxPointerSteps; };
  if (!inRange(value))
    return std::string("pointer ") + name + " out of range";
  std::size_t at = 0;
  for (std::uint64_t c = 0; c < changes; ++c) {
    std::uint64_t gap = 0;
    std::int64_t delta = 0;
    if (!r.Varint(gap) || !r.Signed(delta))
      return std::string("truncated in the pointer ") + name + " column";
    // A gap of 0 would put two changes on one frame or change frame 0 itself. The upper bound
    // keeps at inside the frames, so the subtraction stays above zero in the next round.
    if (gap == 0 || gap >= frames.size() - at)
      return std::string("a pointer ") + name + " change lies outside the frames";
    // The widest legal jump is from one edge to the other, twice kMaxPointerSteps. Bounding delta
    // first keeps value + delta from overflowing.
    if (delta < -2 * kMaxPointerSteps || delta > 2 * kMaxPointerSteps || !inRange(value + delta))
      return std::string("pointer ") + name + " out of range";
    // The old value holds up to, but not including, the frame of the change; the loop after this
    // one fills the frames behind the last change.
    for (std::size_t i = at; i < at + gap; ++i)
      set(frames[i], static_cast<std::int32_t>(value));
    at += gap;
    value += delta;
  }
  for (std::size_t i = at; i < frames.size(); ++i)
    set(frames[i], static_cast<std::int32_t>(value));
  return std::nullopt;
}

// Reads the fields in the order EncodeRunRecord writes them and checks each number before
// narrowing it or using it as a size. On an error the record is left partly filled, so the caller
// must not use it.
std::optional<std::string> ReadBody(Reader& r, RunRecord& out) {
  std::uint64_t u = 0;
  std::int64_t s = 0;
  if (!r.Varint(u) || u > 0xFFFFFFFFu)
    return "truncated or bad seed";
  out.seed = static_cast<std::uint32_t>(u);
  // This only bounds how much is read; IsNonce below then insists on 0 or 32 characters.
  if (!r.Varint(u) || u > 64)
    return "bad nonce length";
  if (!r.Bytes(static_cast<std::size_t>(u), out.nonce))
    return "truncated in the nonce";
  if (!IsNonce(out.nonce))
    return "the nonce is not 32 lower-case hexadecimal digits";
  if (!r.Signed(s) || s < INT32_MIN || s > INT32_MAX)
    return "bad claimed score";
  out.claimedScore = static_cast<std::int32_t>(s);

  RunStart& st = out.start;
  std::uint64_t w = 0, h = 0;
  std::int64_t health = 0, tickets = 0, trapChance = 0;
  std::uint64_t frameCount = 0;
  if (!r.Varint(w) || !r.Varint(h) || !r.Signed(health) || !r.Signed(tickets) || !r.Raw(st.time) ||
      !r.Raw(st.realtime) || !r.Varint(frameCount) || !r.Raw(st.catcherX) || !r.Raw(st.catcherY) ||
      !r.Raw(st.catcherScaleX) || !r.Raw(st.catcherScaleY) || !r.Signed(trapChance))
    return "truncated in the start conditions";
  if (w < 1 || w > 16384 || h < 1 || h > 16384)
    return "screen size out of range";
  if (health < 1 || health > 1000 || tickets < -1000 || tickets > 1000)
    return "start health or tickets out of range";
  // The clock and catcher values are read as raw bits, which may spell NaN or infinity, so each
  // must be finite as well as within its bounds.
  auto time = [](double t) { return std::isfinite(t) && t >= 0 && t < 1e9; };
  auto place = [](float p) { return std::isfinite(p) && std::fabs(p) < 1e6f; };
  auto size = [](float s) { return std::isfinite(s) && s >= 0 && s <= 100; };
  if (!time(st.time) || !time(st.realtime) || frameCount > (1ull << 40) || !place(st.catcherX) ||
      !place(st.catcherY) || !size(st.catcherScaleX) || !size(st.catcherScaleY))
    return "start clock or catcher out of range";
  if (trapChance < 0 || trapChance > 1000)
    return "start trap share out of range";
  // The ranges checked above make these narrowing casts lossless: a screen side of at most 16384,
  // for one, fits in 16 bits.
  st.trapSpawnChance = static_cast<std::int32_t>(trapChance);
  st.screenWidth = static_cast<std::uint16_t>(w);
  st.screenHeight = static_cast<std::uint16_t>(h);
  st.maxHealth = static_cast<std::int32_t>(health);
  st.continueTickets = static_cast<std::int32_t>(tickets);
  st.frameCount = static_cast<std::int64_t>(frameCount);

  std::uint64_t frames = 0;
  if (!r.Varint(frames))
    return "truncated at the frame count";
  // Checked before the frames are allocated, so the count in the file cannot ask for more memory
  // than the longest run needs.
  if (frames < 1 || frames > static_cast<std::uint64_t>(kMaxRunFrames))
    return "frame count " + std::to_string(frames) + " out of range (1 to " +
           std::to_string(kMaxRunFrames) + ")";
  out.frames.assign(static_cast<std::size_t>(frames), RunFrame{});

  if (auto e = ReadFrameTimes(r, out.frames))
    return e;
  std::int64_t ticks = 0;
  for (const RunFrame& f : out.frames)
    ticks += f.ticks;
  // Each frame time was checked alone; this bounds their sum, which many long frames could still
  // push too high.
  if (ticks > kMaxRunTicks)
    return "the frames last " + std::to_string(ticks / kFrameTicksPerSecond) +
           " s, longer than a run can (" + std::to_string(kMaxRunTicks / kFrameTicksPerSecond) +
           " s)";
  std::uint64_t runs = 0;
  std::size_t at = 0;

  // Pointer down or up: alternating runs, up first (the first may be empty).
  if (!r.Varint(runs) || runs > frames + 1)
    return "bad pointer runs";
  at = 0;
  bool down = false;
  // The state flips after each run and is not stored. Lengths 0, 3, 2 mean down for three frames,
  // then up for two.
  for (std::uint64_t i = 0; i < runs; ++i, down = !down) {
    std::uint64_t length = 0;
    if (!r.Varint(length))
      return "truncated in the pointer runs";
    if ((length == 0 && i > 0) || length > frames - at)
      return "the pointer runs do not cover the frames";
    for (std::size_t f = at; f < at + length; ++f)
      out.frames[f].down = down;
    at += static_cast<std::size_t>(length);
  }
  if (at != frames)
    return "the pointer runs do not cover the frames";

  if (auto e = ReadColumn(r, out.frames, "x", [](RunFrame& f, std::int32_t v) { f.x = v; }))
    return e;
  if (auto e = ReadColumn(r, out.frames, "y", [](RunFrame& f, std::int32_t v) { f.y = v; }))
    return e;

  std::uint64_t events = 0;
  if (!r.Varint(events))
    return "truncated at the event count";
  if (events < 1 || events > static_cast<std::uint64_t>(kMaxRunEvents))
    return "event count out of range";
  out.events.clear();
  out.events.reserve(static_cast<std::size_t>(events));
  std::uint64_t frame = 0;
  for (std::uint64_t i = 0; i < events; ++i) {
    std::uint64_t gap = 0;
    std::uint8_t kind = 0, phase = 0;
    if (!r.Varint(gap) || !r.Byte(kind) || !r.Byte(phase))
      return "truncated in the events";
    // The gap counts from the previous event's frame and may be 0, so several events can share a
    // frame. This test keeps frame below frames.
    if (gap >= frames - frame)
      return "an event lies outside the frames";
    frame += gap;
    if (kind > static_cast<std::uint8_t>(RunEventKind::Continue) || phase > 2)
      return "an event of unknown kind";
    const auto k = static_cast<RunEventKind>(kind);
    const bool opening = k == RunEventKind::Start || k == RunEventKind::HeadStart;
    // An opening kind must come first and nowhere else, and at frame 0. A second Start later in
    // the list is refused just like a list that begins with another kind.
    if (opening != (i == 0) || (i == 0 && frame != 0))
      return "the record does not open with its run's start";
    out.events.push_back({static_cast<std::uint32_t>(frame), k, static_cast<RunEventPhase>(phase)});
  }
  // Leftover bytes mean that the body size and the contents disagree.
  if (!r.atEnd())
    return "unexpected bytes after the events";
  return std::nullopt;
}
}  // namespace

// Writes the values as they are, without range checks, so a record outside the limits of ReadBody
// encodes but will not decode. An empty frame or event list is one such case.
std::string EncodeRunRecord(const RunRecord& record) {
  Writer body;
  body.Varint(record.seed);
  body.Varint(record.nonce.size());
  body.Bytes(record.nonce);
  body.Signed(record.claimedScore);
  const RunStart& st = record.start;
  body.Varint(st.screenWidth);
  body.Varint(st.screenHeight);
  body.Signed(st.maxHealth);
  body.Signed(st.continueTickets);
  body.Raw(st.time);
  body.Raw(st.realtime);
  body.Varint(static_cast<std::uint64_t>(st.frameCount));
  body.Raw(st.catcherX);
  body.Raw(st.catcherY);
  body.Raw(st.catcherScaleX);
  body.Raw(st.catcherScaleY);
  body.Signed(st.trapSpawnChance);

  const auto& frames = record.frames;
  body.Varint(frames.size());
  WriteFrameTimes(body, frames);
  // The list begins with an up run of length 0, which stays 0 if the first frame is already down.
  // Frames down, down, up give 0, 2, 1.
  std::vector<std::uint64_t> downRuns{0};
  bool down = false;
  for (const RunFrame& f : frames) {
    if (f.down != down) {
      downRuns.push_back(0);
      down = f.down;
    }
    ++downRuns.back();
  }
  body.Varint(downRuns.size());
  for (std::uint64_t length : downRuns)
    body.Varint(length);
  WriteColumn(body, frames, [](const RunFrame& f) { return f.x; });
  WriteColumn(body, frames, [](const RunFrame& f) { return f.y; });

  body.Varint(record.events.size());
  std::uint32_t last = 0;
  // Events must be in frame order: the frame numbers are unsigned, so an earlier frame after a
  // later one would wrap to a huge gap that decoding refuses.
  for (const RunEvent& e : record.events) {
    body.Varint(e.frame - last);
    body.Byte(static_cast<std::uint8_t>(e.kind));
    body.Byte(static_cast<std::uint8_t>(e.phase));
    last = e.frame;
  }

  Writer out;
  out.Bytes(std::string_view(kMagic, 4));
  out.Raw(record.version);
  out.Raw(static_cast<std::uint32_t>(body.str().size()));
  out.Bytes(body.str());
  // The sum covers the header too, so a changed version or size is caught as well as a changed
  // body.
  const auto sum = Sha256(out.str());
  out.Bytes(std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
  // str() returns a reference, so without the move the whole record would be copied.
  return std::move(out.str());
}

std::optional<std::string> DecodeRunRecord(std::string_view bytes, RunRecord& out) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
    return std::string("not a run record (it does not start with \"EGRR\")");
  Reader header(bytes.substr(4));
  std::uint16_t version = 0;
  std::uint32_t bodySize = 0;
  if (!header.Raw(version) || !header.Raw(bodySize))
    return "truncated run record: " + std::to_string(bytes.size()) + " bytes";
  if (version != RunRecord::kVersion)
    return "run record of unknown version " + std::to_string(version) + " (this game reads " +
           std::to_string(RunRecord::kVersion) + ")";
  // Checked before the size enters the sum below, which therefore stays small and cannot overflow.
  if (bodySize > kMaxBodySize)
    return "run record body of " + std::to_string(bodySize) + " bytes is too large";
  // The total must match exactly, and the two size checks have to come before the hash, which
  // reads up to this length.
  const std::size_t whole = kHeaderSize + bodySize + kChecksumSize;
  if (bytes.size() < whole)
    return "truncated run record: " + std::to_string(bytes.size()) + " of " +
           std::to_string(whole) + " bytes";
  if (bytes.size() > whole)
    return "run record with " + std::to_string(bytes.size() - whole) +
           " unexpected bytes after its checksum";
  const auto sum = Sha256(bytes.substr(0, kHeaderSize + bodySize));
  if (std::memcmp(sum.data(), bytes.data() + kHeaderSize + bodySize, kChecksumSize) != 0)
    return std::string("run record altered or damaged: its checksum does not match");
  // Up to this point a failure leaves the caller's record untouched; from here on it is reset, and
  // an error in the body leaves it incomplete.
  out = RunRecord{};
  out.version = version;
  // The reader sees only the body, so a bad length inside it cannot run on into the checksum.
  Reader body(bytes.substr(kHeaderSize, bodySize));
  if (auto error = ReadBody(body, out))
    return "bad run record: " + *error;
  return std::nullopt;
}

}  // namespace eggfall
