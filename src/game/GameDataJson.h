#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eggfall {

class GameData;

/// The save file's inner layer: the player record as JSON text.
///
/// Written as one object without whitespace, one key per field in the
/// record's field order, each notification as an object with its keys in
/// field order and `timeFormat` as its number. Strings are escaped (bytes that
/// are not UTF-8 become U+FFFD); `playerSpeed` is the shortest text that reads
/// back to the same float.
class GameDataJson {
 public:
  static std::string Write(const GameData& record);

  /// Applies the text to the record: every field whose key is present takes
  /// the value, fields whose keys are missing keep theirs, unknown keys are
  /// ignored; `notificationsANDROID` is replaced as a whole. When the text is
  /// not a JSON object or any present key holds a value of the wrong type or
  /// out of its field's range, nothing at all is applied and the reason is
  /// returned.
  static std::optional<std::string> Apply(std::string_view text, GameData& record);
};

}  // namespace eggfall
