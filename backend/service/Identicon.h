#pragma once

#include <string>
#include <string_view>

namespace eggfall::backend {

// Side of the profile picture in pixels; the leaderboard rows show 90 by 90.
inline constexpr int kIdenticonSize = 90;

// A PNG picture that depends only on `playerId`: a left-right symmetric 5 by 5
// pattern in one colour taken from the id's MD5, on a light background. It
// stands in for social-network profile pictures, so rows show distinct faces.
std::string IdenticonPng(std::string_view playerId);

}  // namespace eggfall::backend
