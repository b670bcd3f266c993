// The hand-written answer text must be the very bytes the JSON library's
// dump gives, for any text, so the game's parser never sees a difference.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/service/JsonText.h"

namespace eggfall::backend {
namespace {

using Json = nlohmann::json;

std::string TreeDump(const Json& tree) {
  return tree.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(JsonText, StringsMatchTheLibraryForEveryByte) {
  std::vector<std::string> texts = {
      "",
      "plain",
      "\"",
      "\\",
      "a\"b\\c/d",
      "\x7f",
      "\xc3\xa9\xe2\x82\xac\xf0\x9f\xa5\x9a",  // 2, 3 and 4 byte sequences
      "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf",  // around the surrogates
      "\xff",                                  // never valid
      "a\xc3",                                 // cut short at the end
      "\xe2\x28\xa1 mid",                      // broken in the middle
      "\xc0\xaf",                              // overlong slash
      "\xed\xa0\x80",                          // a surrogate half
      "\xf4\x90\x80\x80",                      // past U+10FFFF
  };
  for (int c = 0; c < 0x20; ++c) {
    texts.push_back(std::string("x") + static_cast<char>(c) + "y");
  }
  for (const std::string& text : texts) {
    std::string out = "prefix";
    AppendJsonString(out, text);
    EXPECT_EQ(out, "prefix" + TreeDump(Json(text)))
        << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
  }
}

TEST(JsonText, RankedRowHasTheTreeLayout) {
  struct Case {
    std::string id, name;
    std::int32_t score;
    std::int64_t rank;
    bool verified;
  };
  for (const Case& c : std::vector<Case>{{"ann", "Ann", 120, 1, true},
                                         {"", "", 0, 1, false},
                                         {"q\"id", "tab\tname", 2147483647, 9000000000, true}}) {
    std::string out;
    AppendRankedRowJson(out, c.id, c.name, c.score, c.rank, c.verified);
    EXPECT_EQ(out, TreeDump(Json{{"id", c.id},
                                 {"first_name", c.name},
                                 {"score", std::to_string(c.score)},
                                 {"ordering", std::to_string(c.rank)},
                                 {"verified", c.verified}}));
  }
}

}  // namespace
}  // namespace eggfall::backend
