#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eggfall {

/// The save file's outer layer: a binary remoting stream (MS-NRBF) whose only
/// object is one string. Byte for byte:
///
///   00 | RootId 1 | HeaderId -1 | MajorVersion 1 | MinorVersion 0   (int32 LE)
///   06 | ObjectId 1 | length (7-bit groups, low first, 1..5 bytes) | UTF-8 text
///   0B
class NrbfString {
 public:
  /// The stream holding `text` (its bytes are taken as UTF-8 as they are).
  static std::string Write(std::string_view text);

  /// Reads the string out of a stream. Returns the reason when the bytes are
  /// not such a stream: a wrong or short header, a root object that is not a
  /// string, a length prefix that is malformed or runs past the end, or a
  /// missing end record. Bytes after the end record are ignored, as a stream
  /// reader stops there. `text` is written only on success.
  static std::optional<std::string> Read(std::string_view bytes, std::string& text);

  /// Texts longer than this cannot be framed (the length is a signed int32).
  static constexpr std::size_t kMaxLength = 0x7FFFFFFF;
};

}  // namespace eggfall
