/*
 * Runs tables of strings through CleanName and FirstRefusedInId, then checks the table of
 * character ranges that RuleFor looks up. Name cleaning drops hidden and direction-turning
 * characters but gives up the whole name for a control or a line separator. The id check cleans
 * nothing and reports the first character it refuses.
 */
#include "server/protocol/TextCharacters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace eggfall {
namespace {

// An empty `kept` is not a refusal: the lone Hangul filler cleans to "", while the escape row
// gives no string at all.
struct NameCase {
  const char* what;
  std::string sent;
  std::optional<std::string> kept;  // nothing: refused
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, KeepWhatShowsAndLoseWhatHidesOrTurnsThem) {
  EXPECT_EQ(CleanName(GetParam().sent), GetParam().kept) << GetParam().what;
}

const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
// The joiner here follows the selector U+FE0F, not an emoji directly, so cleaning has to look past
// the selector to keep it.
const std::string kHeartOnFire = "\u2764\uFE0F\u200D\U0001F525";
// The flag, five tags and the cancel tag U+E007F; without that last one the tags are dropped and
// the bare flag stays.
const std::string kEnglandFlag =
    "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F";

// Cases are named by index because gtest allows no spaces in a name, and `what` has them.
INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    ::testing::Values(NameCase{"plain", "Ann", "Ann"},
                      NameCase{"other scripts and emoji", "\u674E\U0001F95A\U0001F525 \u00E9\u0639",
                               "\u674E\U0001F95A\U0001F525 \u00E9\u0639"},
                      NameCase{"right-to-left override", "evil\u202Enna", "evilnna"},
                      NameCase{"isolates", "\u2066x\u2069", "x"},
                      NameCase{"direction marks", "\u200Fa\u200Eb\u061C", "ab"},
                      NameCase{"zero-width space", "a\u200Bb", "ab"},
                      NameCase{"byte order mark", "\uFEFFAnn", "Ann"},
                      NameCase{"soft hyphen", "An\u00ADn", "Ann"},
                      NameCase{"word joiner", "A\u2060nn", "Ann"},
                      NameCase{"Hangul filler alone", "\u3164", ""},
                      NameCase{"tag characters outside a flag", "A\U000E0041\U000E0042", "A"},
                      NameCase{"joiner inside an emoji family", kFamily, kFamily},
                      NameCase{"joiner after a variation selector", kHeartOnFire, kHeartOnFire},
                      NameCase{"joiner between letters", "a\u200Db", "ab"},
                      NameCase{"joiner at the end", "\U0001F468\u200D", "\U0001F468"},
                      NameCase{"a subdivision flag", "x" + kEnglandFlag, "x" + kEnglandFlag},
                      NameCase{"a flag's tags without the cancel tag", "\U0001F3F4\U000E0067",
                               "\U0001F3F4"},
                      NameCase{"escape refused", "a\x1b[31mb", std::nullopt},
                      NameCase{"C1 refused", "a\u0085b", std::nullopt},
                      NameCase{"line separator refused", "a\u2028b", std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct IdCase {
  const char* what;
  std::string sent;
  std::optional<char32_t> refused;
};

class Ids : public ::testing::TestWithParam<IdCase> {};

TEST_P(Ids, AreKeptExactlyOrRefused) {
  EXPECT_EQ(FirstRefusedInId(GetParam().sent), GetParam().refused) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ids,
    ::testing::Values(IdCase{"plain", "310c0bbc-5bcc", std::nullopt},
                      IdCase{"other scripts and emoji", "\u674E\U0001F95A", std::nullopt},
                      IdCase{"override", "a\u202Eb", 0x202E}, IdCase{"isolate", "a\u2067b", 0x2067},
                      IdCase{"zero-width space", "a\u200Bb", 0x200B},
                      IdCase{"joiner, even between emoji", kFamily, 0x200D},
                      IdCase{"tag", "u\U000E0041", 0xE0041},
                      IdCase{"byte order mark", "\uFEFFu", 0xFEFF},
                      IdCase{"control", "a\tb", 0x09}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(CharacterTable, IsSortedWithoutOverlapsAndSaysWhy) {
  char32_t after = 0;
  // The first range has no predecessor, and one starting at 0 would fail against `after`.
  bool first = true;
  for (const CharacterRange& range : CharacterTable()) {
    EXPECT_LE(range.first, range.last) << range.what;
    if (!first) {
      // Strictly greater, as both ends are inclusive: 10-20 may be followed by 21-30 but not by
      // 20-30.
      EXPECT_GT(range.first, after) << range.what;
    }
    first = false;
    after = range.last;
    EXPECT_NE(std::string(range.why), "") << range.what;
    // Compares addresses, so RuleFor must return the entry of this same table and `range` must
    // stay a reference.
    EXPECT_EQ(RuleFor(range.first), &range);
    EXPECT_EQ(RuleFor(range.last), &range);
  }
  // No rule means nullptr. U+2030 lies between U+202E and U+2060, so a lookup settling for the
  // nearest range fails here.
  EXPECT_EQ(RuleFor(U'a'), nullptr);
  EXPECT_EQ(RuleFor(0x2030), nullptr);
}

}  // namespace
}  // namespace eggfall
