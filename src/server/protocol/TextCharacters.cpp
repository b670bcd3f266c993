/*
 * Decides which characters an id or a name may hold by looking up each code point in one sorted
 * table with a column for ids and one for names. FirstRefusedInId only reports a character, while
 * CleanName builds a new text without the stripped ones. Both go through Decode, which notes where
 * each character's bytes lie, so kept ones are copied as they were and not encoded anew. What is
 * KeptInEmoji depends on its neighbours, so KeptInSequences goes over the whole name before
 * CleanName picks.
 */
#include "server/protocol/TextCharacters.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace eggfall {
namespace {

using enum CharacterRule;

// Sorted by range; a character in none of them is allowed in ids and names.
constexpr CharacterRange kTable[] = {
    {0x0000, 0x001F, Refused, Refused, "C0 controls",
     "move the cursor, switch modes and split lines in the operators' terminals and tools"},
    {0x007F, 0x007F, Refused, Refused, "DEL", "a terminal control"},
    {0x0080, 0x009F, Refused, Refused, "C1 controls", "terminal controls (CSI, OSC)"},
    {0x00AD, 0x00AD, Refused, Stripped, "soft hyphen", "invisible: two names look alike"},
    {0x034F, 0x034F, Refused, Stripped, "combining grapheme joiner", "invisible"},
    {0x061C, 0x061C, Refused, Stripped, "Arabic letter mark",
     "an invisible direction mark: turns the row it stands in around"},
    {0x115F, 0x1160, Refused, Stripped, "Hangul fillers", "blank: a name that shows as nothing"},
    {0x180E, 0x180E, Refused, Stripped, "Mongolian vowel separator", "invisible"},
    {0x200B, 0x200B, Refused, Stripped, "zero-width space",
     "invisible: hides a name's likeness to another, splits words unseen"},
    {0x200C, 0x200C, Refused, Stripped, "zero-width non-joiner", "invisible"},
    {0x200D, 0x200D, Refused, KeptInEmoji, "zero-width joiner",
     "joins emoji into one (a family, a profession); invisible anywhere else"},
    {0x200E, 0x200F, Refused, Stripped, "left-to-right and right-to-left marks",
     "invisible direction marks: turn the row around"},
    {0x2028, 0x2029, Refused, Refused, "line and paragraph separators", "split lines in logs"},
    {0x202A, 0x202E, Refused, Stripped, "bidi embeddings and overrides",
     "turn the rest of the row around (U+202E shows a name backwards)"},
    {0x2060, 0x2064, Refused, Stripped, "word joiner and invisible operators", "invisible"},
    {0x2066, 0x2069, Refused, Stripped, "bidi isolates", "turn the rest of the row around"},
    {0x206A, 0x206F, Refused, Stripped, "deprecated format characters", "invisible"},
    {0x3164, 0x3164, Refused, Stripped, "Hangul filler", "blank: a name that shows as nothing"},
    {0xFEFF, 0xFEFF, Refused, Stripped, "byte order mark", "invisible"},
    {0xFFA0, 0xFFA0, Refused, Stripped, "halfwidth Hangul filler", "blank"},
    {0xFFF9, 0xFFFB, Refused, Stripped, "interlinear annotation marks", "hide text"},
    {0xFFFE, 0xFFFF, Refused, Stripped, "noncharacters", "not text"},
    {0x1D173, 0x1D17A, Refused, Stripped, "musical format characters", "invisible"},
    {0xE0000, 0xE001F, Refused, Stripped, "unassigned tag range", "invisible"},
    {0xE0020, 0xE007F, Refused, KeptInEmoji, "tag characters",
     "spell a subdivision flag after a black flag; anywhere else an invisible text of its own"},
    {0xE0080, 0xE00FF, Refused, Stripped, "unassigned tag range", "invisible"},
    {0xE0100, 0xE01EF, Refused, Stripped, "variation selectors supplement",
     "invisible outside the few ideographic sequences; nothing of the game's uses them"},
};

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kBlackFlag = 0x1F3F4;
// The last character of the table's "tag characters" range; it closes a flag's tags and is kept
// along with them. The black flag itself has no rule, so it stays even when its tags go.
constexpr char32_t kCancelTag = 0xE007F;

struct Decoded {
  char32_t c;
  // `at` and `size` count bytes, so text.substr(at, size) is the character as it was sent.
  std::size_t at;
  std::size_t size;
};

// `text` is known to be UTF-8 (the query's check comes first).
std::vector<Decoded> Decode(std::string_view text) {
  std::vector<Decoded> out;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length: 0xE2, for example, starts a character of 3 bytes. This holds
    // only for valid UTF-8, as a stray continuation byte would be taken for a lead byte.
    std::size_t size = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    // Keeps the loop below within the text if its last character is cut off.
    size = std::min(size, text.size() - i);
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 80
    // 8D gives 2, then 0x80, then 0x200D, the zero-width joiner.
    char32_t c = size == 1 ? byte : byte & (0x7F >> size);
    for (std::size_t k = 1; k < size; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back({c, i, size});
    i += size;
  }
  return out;
}

// Pictographs and the parts of emoji sequences a joiner sits between (the
// people, objects, hearts and signs; a skin tone or a variation selector
// may stand before the joiner).
bool IsEmojiPart(char32_t c) {
  // Skin tones, U+1F3FB to U+1F3FF, lie within the first range. Letters and digits are in none, so
  // a joiner between two letters is not kept.
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
         (c >= 0x2300 && c <= 0x23FF) || (c >= 0x2B00 && c <= 0x2BFF) || c == 0xFE0F ||
         c == 0x2640 || c == 0x2642 || c == 0x2695 || c == 0x2696 || c == 0x2708 || c == 0x2764 ||
         c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 ||
         (c >= 0x2194 && c <= 0x21AA);
}

// Which of `chars` a name keeps among those KeptInEmoji.
std::vector<bool> KeptInSequences(const std::vector<Decoded>& chars) {
  // Starts out false, so a joiner or tag outside a proper sequence is dropped. CleanName reads an
  // entry only for characters that have a rule.
  std::vector<bool> kept(chars.size(), false);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i].c == kZeroWidthJoiner) {
      // A joiner at either end of the name lacks a neighbour and is not kept; nor are two in a
      // row, since a joiner is no emoji part itself.
      kept[i] = i > 0 && i + 1 < chars.size() && IsEmojiPart(chars[i - 1].c) &&
                IsEmojiPart(chars[i + 1].c);
    } else if (chars[i].c == kBlackFlag) {
      // A flag's tags: letters and digits, ended by the cancel tag.
      std::size_t end = i + 1;
      while (end < chars.size() && chars[end].c >= 0xE0020 && chars[end].c < kCancelTag) {
        ++end;
      }
      // Needs at least one tag and the cancel tag. With the flag at 0, five tags at 1 to 5 and the
      // cancel tag at 6, `end` is 6 and entries 1 to 6 are kept. Without a cancel tag none are.
      if (end > i + 1 && end < chars.size() && chars[end].c == kCancelTag) {
        std::fill(kept.begin() + static_cast<std::ptrdiff_t>(i + 1),
                  kept.begin() + static_cast<std::ptrdiff_t>(end + 1), true);
        // Resumes after the cancel tag, as the loop's own step adds one.
        i = end;
      }
    }
  }
  return kept;
}

}  // namespace

std::span<const CharacterRange> CharacterTable() {
  return kTable;
}

const CharacterRange* RuleFor(char32_t c) {
  // Finds the first range that starts after `c`, so the one before it is the only one that can
  // hold `c`. For U+2010 that is U+200E to U+200F, which ends too early, so there is no rule. This
  // needs the ranges sorted and free of overlap.
  auto found = std::upper_bound(
      std::begin(kTable), std::end(kTable), c,
      [](char32_t value, const CharacterRange& range) { return value < range.first; });
  // Guards the step back below. As long as the table starts at U+0000, no character ends up here.
  if (found == std::begin(kTable)) {
    return nullptr;
  }
  --found;
  return c <= found->last ? &*found : nullptr;
}

std::optional<char32_t> FirstRefusedInId(std::string_view text) {
  for (const Decoded& d : Decode(text)) {
    const CharacterRange* rule = RuleFor(d.c);
    // Each range now in the table refuses ids, so having a rule and being refused come to the
    // same; the test matters once a range allows ids.
    if (rule != nullptr && rule->inId == Refused) {
      return d.c;
    }
  }
  return std::nullopt;
}

// nullopt means the name must be refused. A name made only of stripped characters gives an empty
// text instead, and "A", U+200B, "B" gives "AB".
std::optional<std::string> CleanName(std::string_view text) {
  std::vector<Decoded> chars = Decode(text);
  std::vector<bool> inSequence = KeptInSequences(chars);
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const CharacterRange* rule = RuleFor(chars[i].c);
    if (rule != nullptr) {
      if (rule->inName == Refused) {
        return std::nullopt;
      }
      // Drops the stripped characters and those KeptInEmoji that stand outside a sequence.
      if (rule->inName == Stripped || !inSequence[i]) {
        continue;
      }
    }
    clean.append(text.substr(chars[i].at, chars[i].size));
  }
  return clean;
}

std::string CodePointName(char32_t c) {
  // Room to spare: the longest code point, "U+10FFFF", takes 9 bytes with its end. Short ones are
  // padded to four digits, as in U+00AD.
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace eggfall
