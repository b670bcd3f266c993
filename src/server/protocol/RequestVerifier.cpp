/*
 * Takes a raw query through parsing, the lookup of its action, the checks of its fields and the
 * comparison of its signature, and gives back a VerifiedRequest. The first VerifyRequest does the
 * parsing and lookup and hands over to the second, which callers with a parsed query enter
 * directly. Values are gathered in the layout's field order, because SignedText joins them in that
 * order. Names are cleaned after the signature has matched, since it was made over the names as
 * sent.
 */
#include "server/protocol/RequestVerifier.h"

#include "server/protocol/ApiPassword.h"
#include "server/protocol/IntegerText.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/TextCharacters.h"

namespace eggfall {

// Works on bytes without decoding: in UTF-8 a lead byte such as 0xC2 or 0xE2 cannot occur inside
// another character, so a match cannot begin in the middle of one.
bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      return true;
    }
    // Gives 0 past the end, which fits none of the ranges tested below, so a sequence cut off at
    // the end neither matches nor reads outside the text.
    auto next = [&](std::size_t k) {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    // U+0080 to U+009F are encoded as C2 80 to C2 9F; U+0085, for example, is C2 85.
    if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
      return true;
    }
    if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {
      return true;
    }
  }
  return false;
}

// Keeps empty pieces so that CheckValue can refuse them: "a,,b" gives "a", "" and "b". An empty
// list gives no ids at all, not one empty id.
std::vector<std::string> SplitIdList(std::string_view list) {
  std::vector<std::string> ids;
  if (list.empty()) {
    return ids;
  }
  while (true) {
    std::size_t comma = list.find(',');
    // Without a comma, `comma` is npos and substr takes the whole rest, so the last id needs no
    // code of its own.
    ids.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) {
      return ids;
    }
    // After a trailing comma the list is now empty, and the next round adds that empty last id:
    // "a," gives "a" and "".
    list.remove_prefix(comma + 1);
  }
}

namespace {

// Why `value` cannot be the value of `field`, or empty when it can.
std::string CheckValue(const Field& field, const std::string& value, const ValueLimits& limits) {
  std::string name = "'" + std::string(field.key) + "'";
  // Ids and time texts are kept as sent: a character the table refuses in
  // them refuses the request. A name is kept without the characters that
  // only hide or turn it; the controls among them refuse it.
  auto checkText = [&](std::size_t maxBytes, bool isName) -> std::string {
    // A name may be empty; an id or a time text may not.
    if (!isName && value.empty()) {
      return name + " is empty";
    }
    // Comes before the character checks, so the text they decode is bounded by `maxBytes`.
    if (value.size() > maxBytes) {
      return name + " longer than " + std::to_string(maxBytes) + " bytes";
    }
    if (isName) {
      // Here CleanName only tests the name. Its result is dropped, and VerifyRequest calls it
      // again once the signature has matched.
      return CleanName(value) ? std::string() : name + " contains control characters";
    }
    if (auto refused = FirstRefusedInId(value)) {
      // RuleFor cannot give null here, because FirstRefusedInId reports only characters that have
      // a rule. The message names the code point, such as U+200B, and does not repeat the
      // character.
      return name + " holds " + CodePointName(*refused) + " (" + RuleFor(*refused)->what +
             "), which it may not";
    }
    return {};
  };
  switch (field.kind) {
    case ValueKind::UserId:
      return checkText(limits.maxUserIdBytes, false);
    case ValueKind::Name:
      return checkText(limits.maxNameBytes, true);
    case ValueKind::TimeText:
      return checkText(limits.maxTimeTextBytes, false);
    case ValueKind::IdList: {
      // Each id is held to the rule of a user id, so a friend can only be
      // listed as the id the server stores.
      if (value.size() > limits.maxIdListBytes) {
        return name + " longer than " + std::to_string(limits.maxIdListBytes) + " bytes";
      }
      // The byte bound above limits this split: 1536 bytes make at most 1537 pieces, which is the
      // case of a list of commas alone.
      std::vector<std::string> ids = SplitIdList(value);
      if (ids.size() > limits.maxIdListCount) {
        return name + " holds more than " + std::to_string(limits.maxIdListCount) + " ids";
      }
      for (const std::string& id : ids) {
        if (id.empty()) {
          return name + " holds an empty id";
        }
        if (id.size() > limits.maxUserIdBytes) {
          return name + " holds an id longer than " + std::to_string(limits.maxUserIdBytes) +
                 " bytes";
        }
        if (auto refused = FirstRefusedInId(id)) {
          return name + " holds " + CodePointName(*refused) + " (" + RuleFor(*refused)->what +
                 "), which it may not";
        }
      }
      return {};
    }
    case ValueKind::Integer: {
      auto number = ParseCanonicalInteger(value);
      if (!number) {
        return name + " is not a 32-bit decimal integer";
      }
      if (*number < 0) {
        return name + " is negative";
      }
      return {};
    }
  }
  return {};
}

}  // namespace

// A refused request has no values left, so the bound on `values.size()` makes it answer with the
// empty text even when its layout is known.
const std::string& VerifiedRequest::Value(std::string_view key) const {
  // Static, so that the returned reference outlives the call. A reference to a found value lives
  // only as long as the request's `values`.
  static const std::string kEmpty;
  if (layout != nullptr) {
    for (std::size_t i = 0; i < layout->fields.size() && i < values.size(); ++i) {
      if (layout->fields[i].key == key) {
        return values[i];
      }
    }
  }
  return kEmpty;
}

VerifiedRequest VerifyRequest(Script script, std::string_view rawQuery, std::string_view sharedKey,
                              const ValueLimits& limits, const QueryLimits& queryLimits) {
  // Starts from a fresh request, whose verdict is BadRequest by default and whose layout is null,
  // as no action is known yet.
  auto badRequest = [](std::string error) {
    VerifiedRequest request;
    request.error = std::move(error);
    return request;
  };
  ParsedQuery query = ParseQuery(rawQuery, queryLimits);
  if (!query.ok()) {
    return badRequest(query.error);
  }
  const std::string* actionName = query.Find(kActionKey);
  if (actionName == nullptr) {
    return badRequest("missing 'action'");
  }
  const ActionLayout* layout = FindAction(script, *actionName);
  if (layout == nullptr) {
    return badRequest("unknown action");
  }
  return VerifyRequest(*layout, query, sharedKey, limits);
}

VerifiedRequest VerifyRequest(const ActionLayout& layout, const ParsedQuery& query,
                              std::string_view sharedKey, const ValueLimits& limits) {
  VerifiedRequest request;
  // Drops the values gathered so far, so a refused request hands on none of them. The layout stays
  // set.
  auto refuse = [&request](Verdict verdict, std::string error) {
    request.verdict = verdict;
    request.error = std::move(error);
    request.values.clear();
    request.integers.clear();
    return request;
  };
  // Keeps the address, not a copy: the layout must outlive the returned request.
  request.layout = &layout;
  for (const Field& field : request.layout->fields) {
    const std::string* value = query.Find(field.key);
    if (value == nullptr) {
      return refuse(Verdict::BadRequest, "missing '" + std::string(field.key) + "'");
    }
    std::string problem = CheckValue(field, *value, limits);
    if (!problem.empty()) {
      return refuse(Verdict::BadRequest, problem);
    }
    request.values.push_back(*value);
    if (field.kind == ValueKind::Integer) {
      // Safe to dereference, because CheckValue has already refused a text that does not parse.
      request.integers.push_back(*ParseCanonicalInteger(*value));
    }
  }
  // Looked at after the fields, so a request with both a bad field and a bad signature is a
  // BadRequest, not Forbidden.
  const std::string* signature = query.Find(kApiKeyKey);
  if (signature == nullptr || signature->empty()) {
    return refuse(Verdict::Forbidden, "missing signature");
  }
  std::string expected = ApiPassword(SignedText(request.layout->action, sharedKey, request.values));
  if (!SignaturesEqual(expected, *signature)) {
    return refuse(Verdict::Forbidden, "wrong signature");
  }
  // Signed as sent, kept as shown.
  for (std::size_t i = 0; i < request.layout->fields.size(); ++i) {
    if (request.layout->fields[i].kind == ValueKind::Name) {
      // CheckValue refused each name for which CleanName gives nothing, so there is a result here.
      // It may be empty, if the name held only stripped characters.
      request.values[i] = *CleanName(request.values[i]);
    }
  }
  request.verdict = Verdict::Accepted;
  return request;
}

}  // namespace eggfall
