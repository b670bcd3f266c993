/*
 * Frames a text as a byte stream and takes it out again. Write appends the header fields, the
 * length prefix, the text and the end byte in one pass. Read walks the same layout through a
 * Cursor and returns a reason at the first mismatch, so later steps may rely on the earlier
 * checks. The Cursor holds one read position over bytes it does not own, so they must outlive it.
 */
#include "game/NrbfString.h"

#include <cstdint>

namespace eggfall {

namespace {

constexpr std::uint8_t kSerializedStreamHeader = 0x00;
constexpr std::uint8_t kBinaryObjectString = 0x06;
constexpr std::uint8_t kMessageEnd = 0x0B;

void PutInt32(std::string& out, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  bool Byte(std::uint8_t& out) {
    if (pos_ >= bytes_.size())
      return false;
    out = static_cast<std::uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool Int32(std::int32_t& out) {
    // Compares what is left, not an end position; pos_ does not pass the size, so the subtraction
    // cannot wrap. A short input leaves pos_ where it was.
    if (bytes_.size() - pos_ < 4)
      return false;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
      bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    out = static_cast<std::int32_t>(bits);
    return true;
  }
  std::size_t left() const { return bytes_.size() - pos_; }
  // The caller must check n against left() first: a larger n would push pos_ past the end and make
  // left() wrap to a huge number.
  std::string_view Take(std::size_t n) {
    std::string_view s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string NrbfString::Write(std::string_view text) {
  std::string out;
  // 28 is the most the frame adds: 17 bytes of header, 1 + 4 for the string record and its id, up
  // to 5 for the length, and 1 for the end.
  out.reserve(text.size() + 28);
  out += static_cast<char>(kSerializedStreamHeader);
  PutInt32(out, 1);   // RootId
  PutInt32(out, -1);  // HeaderId
  PutInt32(out, 1);   // MajorVersion
  PutInt32(out, 0);   // MinorVersion
  out += static_cast<char>(kBinaryObjectString);
  PutInt32(out, 1);  // ObjectId, the root
  std::size_t length = text.size();
  // Runs at least once, so an empty text still gets a length byte of 0. A length of 300 becomes AC
  // 02: the low seven bits 2C with the continue bit, then 2.
  do {
    auto group = static_cast<std::uint8_t>(length & 0x7F);
    length >>= 7;
    if (length != 0)
      group |= 0x80;
    out += static_cast<char>(group);
  } while (length != 0);
  out.append(text);
  out += static_cast<char>(kMessageEnd);
  return out;
}

std::optional<std::string> NrbfString::Read(std::string_view bytes, std::string& text) {
  Cursor in(bytes);
  std::uint8_t record = 0;
  std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
  if (!in.Byte(record))
    return "the file is empty";
  if (record != kSerializedStreamHeader)
    return "not a binary stream (no header record)";
  if (!in.Int32(rootId) || !in.Int32(headerId) || !in.Int32(major) || !in.Int32(minor))
    return "the header record is cut short";
  if (major != 1 || minor != 0)
    return "unknown stream version " + std::to_string(major) + "." + std::to_string(minor);

  if (!in.Byte(record))
    return "the stream holds no object";
  if (record != kBinaryObjectString)
    return "the root object is not a string";
  std::int32_t objectId = 0;
  if (!in.Int32(objectId))
    return "the string record is cut short";
  if (objectId != rootId)
    return "the root object is not a string";

  std::uint64_t length = 0;
  for (int i = 0;; ++i) {
    std::uint8_t group = 0;
    if (!in.Byte(group))
      return "the string's length is cut short";
    // Five groups carry up to 35 bits, more than an int32 holds, so the sum is kept in 64 bits and
    // compared with kMaxLength afterwards.
    length |= static_cast<std::uint64_t>(group & 0x7F) << (7 * i);
    if ((group & 0x80) == 0)
      break;
    if (i == 4)
      return "the string's length takes more than 5 bytes";
  }
  if (length > kMaxLength)
    return "the string's length is out of range";
  if (length > in.left())
    return "the string's length (" + std::to_string(length) + " bytes) runs past the end";
  std::string_view body = in.Take(static_cast<std::size_t>(length));

  if (!in.Byte(record) || record != kMessageEnd)
    return "the stream has no end record";
  text.assign(body);
  return std::nullopt;
}

}  // namespace eggfall
