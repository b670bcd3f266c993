// Usage:
//   eggfall-bench-urls KEY page START LIMIT      one getAllScores path
//   eggfall-bench-urls KEY own USER_ID           one getPersonalScore path
//   eggfall-bench-urls KEY around USER_ID RANGE  one getScoresAround path (all-time board)
//   eggfall-bench-urls KEY uploads COUNT PLAYERS [ROUND]
//                                                 COUNT updateScore paths, each a new best;
//                                                 each ROUND (default 0) scores above the last
//   eggfall-bench-urls KEY pages COUNT PLAYERS    COUNT getAllScores paths of ten rows, each
//                                                 at a random start: pages never read twice
// The key is read from the first argument only to sign; it is never printed.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>

#include "server/protocol/BoardRequests.h"
#include "server/protocol/RequestBuilder.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: eggfall-bench-urls KEY page START LIMIT | own ID | around ID RANGE | "
                 "uploads COUNT PLAYERS [ROUND] | reports COUNT PLAYERS | pages COUNT PLAYERS\n";
    return 2;
  }
  std::string key = argv[1];
  std::string what = argv[2];
  if (what == "page" && argc == 5) {
    std::cout << eggfall::GetAllScoresRequest(key, std::stoi(argv[3]), std::stoi(argv[4])) << "\n";
  } else if (what == "own" && argc == 4) {
    std::cout << eggfall::GetPersonalScoreRequest(key, argv[3]) << "\n";
  } else if (what == "around" && argc == 5) {
    std::cout << eggfall::GetScoresAroundRequest(key, eggfall::kAllTimeBoard, argv[3],
                                                 std::stoi(argv[4]))
              << "\n";
  } else if (what == "uploads" && (argc == 5 || argc == 6)) {
    long count = std::stol(argv[3]);
    long players = std::stol(argv[4]);
    long round = argc == 6 ? std::stol(argv[5]) : 0;
    std::mt19937 random(42 + static_cast<unsigned>(round));
    // Scores above every loaded one, rising, so each upload is a real write.
    for (long i = 0; i < count; ++i) {
      long player = 1 + static_cast<long>(random() % players);
      std::cout << eggfall::UpdateScoreRequest(
                       key, "bench-" + std::to_string(player),
                       static_cast<std::int32_t>(200000 + round * count + i))
                << "\n";
    }
  } else if (what == "reports" && argc == 5) {
    // Notification reports of many players, each a real write (a new row or
    // a count raised).
    long count = std::stol(argv[3]);
    long players = std::stol(argv[4]);
    std::mt19937 random(11);
    for (long i = 0; i < count; ++i) {
      long player = 1 + static_cast<long>(random() % players);
      std::cout << eggfall::NotificationSentRequest(key, "bench-" + std::to_string(player),
                                                    static_cast<std::int32_t>(i % 8), "12:00:00")
                << "\n";
    }
  } else if (what == "pages" && argc == 5) {
    long count = std::stol(argv[3]);
    long players = std::stol(argv[4]);
    std::mt19937 random(7);
    for (long i = 0; i < count; ++i) {
      std::cout << eggfall::GetAllScoresRequest(
                       key, static_cast<std::int32_t>(random() % std::max(1L, players - 10)), 10)
                << "\n";
    }
  } else {
    std::cerr << "eggfall-bench-urls: bad arguments\n";
    return 2;
  }
  return 0;
}
