/*
 * Turns an answer body into a JSON tree and then into plain rows, entries and scores. ParseAnswer
 * builds the tree, MemberOf steps into "result", and the Read functions go through ReadText, so a
 * number and a string holding the same digits are read alike. Members of the wrong shape become
 * empty text or nullopt instead of exceptions, which lets the page and list readers work through
 * uneven answers.
 */
#include "server/protocol/AnswerReader.h"

#include <cctype>

#include "server/protocol/IntegerText.h"

namespace eggfall {
namespace {

using Json = nlohmann::json;

// Builds the tree like the library's own DOM parser, except that fractional
// numbers become their source text: the library would reformat them.
class KeepNumberTextSax {
 public:
  // The false turns exceptions off in the wrapped parser, so broken JSON makes a callback return
  // false instead of throwing.
  explicit KeepNumberTextSax(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  // Stores the token's text and ignores the parsed double, so 1.50 enters the tree as the string
  // "1.50". The library also reports integers too large for 64 bits here, and their digits survive
  // the same way. The copy is needed because the wrapped string callback takes a non-const
  // reference.
  bool number_float(Json::number_float_t, const Json::string_t& text) {
    Json::string_t copy = text;
    return dom_.string(copy);
  }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t count) { return dom_.start_object(count); }
  bool key(Json::string_t& value) { return dom_.key(value); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t count) { return dom_.start_array(count); }
  bool end_array() { return dom_.end_array(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    failed_ = true;
    return dom_.parse_error(position, token, error);
  }
  bool failed() const { return failed_; }

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  bool failed_ = false;
};

std::string Trimmed(std::string text) {
  // The unsigned char parameter matters: std::isspace is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.back())) {
    text.pop_back();
  }
  std::size_t first = 0;
  while (first < text.size() && blank(text[first])) {
    ++first;
  }
  return text.substr(first);
}

LeaderboardRow RowOf(const Json& node) {
  return {ReadText(node, "id"), ReadText(node, "first_name"), ReadText(node, "score"),
          ReadText(node, "ordering")};
}

}  // namespace

std::optional<Json> ParseAnswer(std::string_view body) {
  Json root;
  KeepNumberTextSax sax(root);
  // The final true asks for strict parsing, so anything but blanks after the first JSON value
  // fails the whole body.
  bool ok =
      Json::sax_parse(body.begin(), body.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (!ok || sax.failed() || root.is_discarded()) {
    return std::nullopt;
  }
  return root;
}

// The result refers into `node` or to a shared static null, so it must not outlive `node`. Because
// a missing member comes back as null, lookups can be chained without checks between them.
const Json& MemberOf(const Json& node, std::string_view key) {
  static const Json kNull;
  if (!node.is_object()) {
    return kNull;
  }
  auto found = node.find(key);
  return found == node.end() ? kNull : *found;
}

std::string TextOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get_ref<const std::string&>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    // A tree from ParseAnswer holds no floats, so this case serves values built elsewhere, and
    // dump may format those differently from their source.
    case Json::value_t::number_float:
    case Json::value_t::boolean:
      return value.dump();
    case Json::value_t::null:
      return "null";
    default:
      return {};
  }
}

// Does its own lookup instead of calling MemberOf, since that would turn an absent member into
// null and so into the text "null" rather than empty text.
std::string ReadText(const Json& node, std::string_view key) {
  if (!node.is_object()) {
    return {};
  }
  auto found = node.find(key);
  return found == node.end() ? std::string() : TextOf(*found);
}

// Both 12 and "12" give 12. Absent, null and fractional members give nullopt, as "", "null" and
// "1.0" are not plain digits.
std::optional<std::int32_t> ReadInteger(const Json& node, std::string_view key) {
  return ReadIntegerText(ReadText(node, key));
}

std::optional<bool> ReadBoolean(const Json& node, std::string_view key) {
  std::string text = Trimmed(ReadText(node, key));
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (text == "true") {
    return true;
  }
  if (text == "false") {
    return false;
  }
  return std::nullopt;
}

std::optional<TimeUnit> ReadTimeUnit(const Json& node, std::string_view key) {
  std::string text = ReadText(node, key);
  // The name is tried on the untrimmed text; only the numeric form tolerates surrounding blanks,
  // through ReadIntegerText.
  if (auto named = TimeUnitFromName(text)) {
    return named;
  }
  if (auto number = ReadIntegerText(text)) {
    return static_cast<TimeUnit>(*number);
  }
  return std::nullopt;
}

std::vector<Json> ReadList(const Json& node, std::string_view key) {
  const Json& member = MemberOf(node, key);
  if (!member.is_array()) {
    return {};
  }
  // Copies the elements, so the list stays valid after the parsed tree is gone.
  return std::vector<Json>(member.begin(), member.end());
}

std::optional<std::int32_t> ReadLoginScore(std::string_view body) {
  auto answer = ParseAnswer(body);
  if (!answer) {
    return std::nullopt;
  }
  return ReadInteger(MemberOf(*answer, "result"), "score");
}

std::vector<LeaderboardRow> ReadLeaderboardPage(std::string_view body) {
  std::vector<LeaderboardRow> rows;
  auto answer = ParseAnswer(body);
  if (!answer) {
    return rows;
  }
  for (const Json& element : ReadList(*answer, "result")) {
    // An element that is not an object still adds a row of empty texts, so the row count equals
    // the element count.
    rows.push_back(RowOf(element));
  }
  return rows;
}

std::optional<LeaderboardRow> ReadOwnLine(std::string_view body) {
  auto answer = ParseAnswer(body);
  if (!answer) {
    return std::nullopt;
  }
  return RowOf(MemberOf(*answer, "result"));
}

// A body that is not JSON, or has no "result" array, gives an empty list with `complete` still
// true; the flag speaks only of elements that were reached.
NotificationList ReadNotificationList(std::string_view body) {
  NotificationList list;
  auto answer = ParseAnswer(body);
  if (!answer) {
    return list;
  }
  for (const Json& element : ReadList(*answer, "result")) {
    NotificationEntry entry;
    auto id = ReadInteger(element, "id");
    auto unit = ReadTimeUnit(element, "time_format");
    auto time = ReadInteger(element, "time");
    auto deletable = ReadBoolean(element, "isDeletable");
    // These four must be readable before the entry is filled in. The text members do not stop the
    // reading and may be empty. Entries already added are kept.
    if (!id || !unit || !time || !deletable) {
      list.complete = false;
      break;
    }
    entry.id = *id;
    entry.titleEn = ReadText(element, "title_en");
    entry.descEn = ReadText(element, "desc_en");
    entry.titleTr = ReadText(element, "title_tr");
    entry.descTr = ReadText(element, "desc_tr");
    entry.timeFormat = *unit;
    entry.time = *time;
    entry.smallIcon = ReadText(element, "s_icon");
    entry.largeIcon = ReadText(element, "l_icon");
    entry.isDeletable = *deletable;
    list.entries.push_back(std::move(entry));
  }
  return list;
}

}  // namespace eggfall
