/*
 * Turns the player record into compact JSON text and applies such text back onto a record. Writing
 * appends to one growing string through a small helper per value type. Reading parses the whole
 * text, then pulls each known key through a reader that remembers what went wrong, working on a
 * copy that replaces the record in the final step. Both directions spell out the keys by hand, so
 * a new field needs a line in each to survive a save and a load.
 */
#include "game/GameDataJson.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/GameData.h"

namespace eggfall {

namespace {

using nlohmann::json;

// ---- writing ----

void Key(std::string& out, const char* key) {
  // The key goes out unescaped, so it must be a plain literal without quotes or backslashes.
  out += '"';
  out += key;
  out += "\":";
}

void String(std::string& out, const std::string& value) {
  out += json(value).dump(-1, ' ', false, json::error_handler_t::replace);
}

void Bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void Int(std::string& out, long long value) {
  out += std::to_string(value);
}

void Float(std::string& out, float value) {
  // A value that JSON cannot carry is stored as 0 rather than as invalid text.
  if (!std::isfinite(value))
    value = 0;
  // The shortest text of a float or a double fits well within 32 characters, so the result's error
  // code is not looked at.
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // JSON readers (ours included) take numbers as doubles; for a very few
  // floats the shortest float text then rounds twice to a neighbour
  // (7.038531e-26 is one). Those are written as their exact double's
  // shortest text instead, which reads back to the float either way.
  double asDouble = 0;
  std::from_chars(buffer, end, asDouble);
  // 0.2f is written as 0.2; that reads as the double 0.2, which narrows to 0.2f again, so the
  // short text stays.
  if (static_cast<float>(asDouble) != value)
    end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value)).ptr;
  out.append(buffer, end);
}

void Notification(std::string& out, const NotificationAndroid& n) {
  out += '{';
  Key(out, "isDeletable");
  Bool(out, n.isDeletable);
  out += ',';
  Key(out, "id");
  Int(out, n.id);
  out += ',';
  Key(out, "title");
  String(out, n.title);
  out += ',';
  Key(out, "text");
  String(out, n.text);
  out += ',';
  Key(out, "smallIconId");
  String(out, n.smallIconId);
  out += ',';
  Key(out, "largeIconId");
  String(out, n.largeIconId);
  out += ',';
  Key(out, "timeFormat");
  // The enum's numbers are part of the save format: reordering its values would change what
  // existing saves mean.
  Int(out, static_cast<int>(n.timeFormat));
  out += '}';
}

// ---- reading ----

// Reads one field's value; false (with `error` set) when the type is wrong.
class FieldReader {
 public:
  // Holds the object by reference, so the parsed tree must outlive the reader. The context is put
  // before the key in messages, as in "notificationsANDROID[2].id".
  explicit FieldReader(const json& object, std::string context = {})
      : object_(object), context_(std::move(context)) {}

  // A missing key counts as success and leaves the field alone, in every overload. That lets
  // callers chain reads with && and stop only at a real error.
  bool Read(const char* key, bool& field) {
    const json* v = Find(key);
    if (!v)
      return true;
    if (!v->is_boolean())
      return Fail(key, "true or false");
    field = v->get<bool>();
    return true;
  }
  bool Read(const char* key, int& field, long long min = std::numeric_limits<int>::min(),
            long long max = std::numeric_limits<int>::max()) {
    const json* v = Find(key);
    if (!v)
      return true;
    long long value = 0;
    // Must come before the signed test, which also accepts unsigned values. Comparing before the
    // conversion matters: 18446744073709551615 would turn into -1 as a long long and pass as a
    // valid int. The cast of `max` needs a bound that is not negative.
    if (v->is_number_unsigned()) {
      auto u = v->get<unsigned long long>();
      if (u > static_cast<unsigned long long>(max))
        return Fail(key, Range(min, max));
      value = static_cast<long long>(u);
    } else if (v->is_number_integer()) {
      value = v->get<long long>();
    } else {
      // Numbers written with a fraction or exponent land here, so 3.0 is refused although its
      // value is whole.
      return Fail(key, "a whole number");
    }
    if (value < min || value > max)
      return Fail(key, Range(min, max));
    field = static_cast<int>(value);
    return true;
  }
  bool Read(const char* key, float& field) {
    const json* v = Find(key);
    if (!v)
      return true;
    if (!v->is_number())
      return Fail(key, "a number");
    double d = v->get<double>();
    // Values from here on round to infinity as a float.
    constexpr double kFloatOverflow = 0x1.ffffffp+127;
    // The constant lies halfway between the largest float and 2^128: 3.4e38 passes, 3.5e38 is
    // refused. The negated form would turn away NaN as well.
    if (!(std::fabs(d) < kFloatOverflow))
      return Fail(key, "a number within float range");
    field = static_cast<float>(d);
    return true;
  }
  bool Read(const char* key, std::string& field) {
    const json* v = Find(key);
    if (!v)
      return true;
    if (!v->is_string())
      return Fail(key, "a string");
    field = v->get<std::string>();
    return true;
  }

  const json* Find(const char* key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  // The false result lets a read report its error and leave in one statement.
  bool Fail(const char* key, const std::string& expected) {
    error = "\"" + context_ + key + "\" should be " + expected;
    return false;
  }

  std::string error;

 private:
  static std::string Range(long long min, long long max) {
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  }
  const json& object_;
  std::string context_;
};

// Builds a separate list and hands it over only when every element is good. Each element starts
// from a default notification, so a key missing there gives the default, not the value of the old
// entry at that index.
std::optional<std::string> ReadNotifications(const json& array,
                                             std::vector<NotificationAndroid>& out) {
  std::vector<NotificationAndroid> list;
  list.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    const json& element = array[i];
    std::string context = "notificationsANDROID[" + std::to_string(i) + "].";
    if (!element.is_object())
      return "\"notificationsANDROID[" + std::to_string(i) + "]\" should be an object";
    NotificationAndroid n;
    FieldReader r(element, context);
    // Read as an int because the reader has no enum overload; the 0 to 6 limit is checked before
    // the cast back.
    int timeFormat = static_cast<int>(n.timeFormat);
    bool ok = r.Read("isDeletable", n.isDeletable) && r.Read("id", n.id) &&
              r.Read("title", n.title) && r.Read("text", n.text) &&
              r.Read("smallIconId", n.smallIconId) && r.Read("largeIconId", n.largeIconId) &&
              r.Read("timeFormat", timeFormat, 0, 6);
    if (!ok)
      return r.error;
    n.timeFormat = static_cast<NotificationTimeFormat>(timeFormat);
    list.push_back(std::move(n));
  }
  out = std::move(list);
  return std::nullopt;
}

}  // namespace

std::string GameDataJson::Write(const GameData& d) {
  std::string out;
  // Only an estimate to save reallocations; longer text still fits because the string grows.
  out.reserve(512 + d.notificationsANDROID.size() * 160);
  out += '{';
  Key(out, "playerSpeed");
  Float(out, d.playerSpeed);
  out += ',';
  Key(out, "maxHealth");
  Int(out, d.maxHealth);
  out += ',';
  Key(out, "nonLoggedInId");
  String(out, d.nonLoggedInId);
  out += ',';
  Key(out, "defaultUserName");
  String(out, d.defaultUserName);
  out += ',';
  Key(out, "highscore");
  Int(out, d.highscore);
  out += ',';
  Key(out, "soundOn");
  Bool(out, d.soundOn);
  out += ',';
  Key(out, "fbAutoLogin");
  Bool(out, d.fbAutoLogin);
  out += ',';
  Key(out, "continueTicket");
  Int(out, d.continueTicket);
  out += ',';
  Key(out, "first_name");
  String(out, d.first_name);
  out += ',';
  Key(out, "last_name");
  String(out, d.last_name);
  out += ',';
  Key(out, "userId");
  String(out, d.userId);
  out += ',';
  Key(out, "accessToken");
  String(out, d.accessToken);
  out += ',';
  Key(out, "profileBuilt");
  Bool(out, d.profileBuilt);
  out += ',';
  Key(out, "notificationsANDROID");
  out += '[';
  for (std::size_t i = 0; i < d.notificationsANDROID.size(); ++i) {
    if (i)
      out += ',';
    Notification(out, d.notificationsANDROID[i]);
  }
  out += "]}";
  return out;
}

std::optional<std::string> GameDataJson::Apply(std::string_view text, GameData& record) {
  // With exceptions off, a syntax error gives a discarded value instead of a throw. Empty text
  // ends up there too.
  json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded())
    return std::string("the text is not JSON");
  if (!root.is_object())
    return std::string("the JSON text is not an object");

  // Everything is read into a copy first so a bad value leaves the record whole.
  GameData staged = record;
  FieldReader r(root);
  bool ok =
      r.Read("playerSpeed", staged.playerSpeed) && r.Read("maxHealth", staged.maxHealth) &&
      r.Read("nonLoggedInId", staged.nonLoggedInId) &&
      r.Read("defaultUserName", staged.defaultUserName) && r.Read("highscore", staged.highscore) &&
      r.Read("soundOn", staged.soundOn) && r.Read("fbAutoLogin", staged.fbAutoLogin) &&
      r.Read("continueTicket", staged.continueTicket) && r.Read("first_name", staged.first_name) &&
      r.Read("last_name", staged.last_name) && r.Read("userId", staged.userId) &&
      r.Read("accessToken", staged.accessToken) && r.Read("profileBuilt", staged.profileBuilt);
  if (!ok)
    return r.error;
  // An absent key keeps the old list, while an empty array clears it.
  if (const json* list = r.Find("notificationsANDROID")) {
    if (!list->is_array())
      return std::string("\"notificationsANDROID\" should be an array");
    if (auto error = ReadNotifications(*list, staged.notificationsANDROID))
      return error;
  }
  record = std::move(staged);
  return std::nullopt;
}

}  // namespace eggfall
