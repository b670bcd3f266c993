#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace eggfall {

// The board reads a server may answer beside the seven requests: the players
// ranked around one player, and a player with their friends ranked among
// themselves. They are signed as the seven are (shared key, action name, the
// values in order), so a server checks them with the same code.

// The board every server has: all scores ever sent.
inline constexpr std::string_view kAllTimeBoard = "all";

// "/tavolin/gameservices2.php?action=getScoresAround&apiKey=<40
// hex>&board=<b>&userId=<id>&range=<n>": the player's row with up to `range` rows above and below
// it.
std::string GetScoresAroundRequest(std::string_view sharedKey, std::string_view board,
                                   std::string_view userId, std::int32_t range);

// "...?action=getFriendsScores&apiKey=<40 hex>&board=<b>&userId=<id>&friends=<id>,<id>,...":
// the player and the listed friends, ranked among themselves. An id that holds
// a "," cannot be listed.
std::string GetFriendsScoresRequest(std::string_view sharedKey, std::string_view board,
                                    std::string_view userId,
                                    std::span<const std::string> friendIds);

}  // namespace eggfall
