/*
 * Builds the two board read requests by putting the arguments into a list of texts and passing it
 * to BuildRequest with the action and the shared key. The values stand in the order of the
 * action's fields in Actions.cpp, so a change there has to be made here too.
 */
#include "server/protocol/BoardRequests.h"

#include <vector>

#include "server/protocol/IntegerText.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall {

std::string GetScoresAroundRequest(std::string_view sharedKey, std::string_view board,
                                   std::string_view userId, std::int32_t range) {
  std::vector<std::string> values{std::string(board), std::string(userId), FormatInteger(range)};
  return BuildRequest(Action::GetScoresAround, sharedKey, values);
}

std::string GetFriendsScoresRequest(std::string_view sharedKey, std::string_view board,
                                    std::string_view userId,
                                    std::span<const std::string> friendIds) {
  std::string list;
  for (const std::string& id : friendIds) {
    // Ids are joined by ",", so one holding a comma would read as two: "a", "", "b,c", "d" become
    // "a,d".
    if (id.empty() || id.find(',') != std::string::npos) {
      continue;
    }
    if (!list.empty()) {
      list += ',';
    }
    list += id;
  }
  std::vector<std::string> values{std::string(board), std::string(userId), std::move(list)};
  return BuildRequest(Action::GetFriendsScores, sharedKey, values);
}

}  // namespace eggfall
