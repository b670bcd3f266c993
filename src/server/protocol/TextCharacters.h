#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace eggfall {

// What the texts a client sends may hold, character by character: the one
// table below says, for each range that is not plainly allowed, what happens
// to it in an id (a user id, a time text: kept exactly as sent, so refused)
// and in a name (shown on the leaderboard, so a character that only hides,
// turns or splits text is taken out and the rest kept), and why.
enum class CharacterRule {
  Refused,   // the request is refused (400)
  Stripped,  // taken out of the text; the rest is kept
  // Kept where a sequence needs it, stripped elsewhere: the zero-width
  // joiner between two emoji (a family, a profession) and the tag
  // characters of a subdivision flag (a black flag, tags, the cancel tag).
  KeptInEmoji,
};

struct CharacterRange {
  char32_t first;
  char32_t last;
  CharacterRule inId;
  CharacterRule inName;
  const char* what;
  const char* why;
};

// Every range that is not plainly allowed, in ascending order.
std::span<const CharacterRange> CharacterTable();

// The table's entry for `c`; nullptr when `c` is plainly allowed.
const CharacterRange* RuleFor(char32_t c);

// The first character of `text` (known to be UTF-8) that an id may not hold,
// or nothing when every character may stand.
std::optional<char32_t> FirstRefusedInId(std::string_view text);

// `text` (known to be UTF-8) as a name is kept: nothing when it holds a
// character a name may not hold, else the text with the stripped characters
// taken out.
std::optional<std::string> CleanName(std::string_view text);

// "U+202E", for messages.
std::string CodePointName(char32_t c);

}  // namespace eggfall
