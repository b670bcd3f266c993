#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "Leaderboard.h"
#include "backend/http/HttpServer.h"

namespace eggfall::backend {

// GET /leaderboard: the top of the board as a plain HTML page for anybody
// with a browser, a phone's included. No script; names are HTML-escaped.
//
// The page is rendered at most once per `keepFor`: whoever finds it stale
// renders it while the others wait for that one render, so a flood of
// viewers costs one page read a period instead of one each.
class PublicBoardPage {
 public:
  PublicBoardPage(Leaderboard& leaderboard, std::size_t rows,
                  std::chrono::steady_clock::duration keepFor);

  HttpAnswer Answer();

  // How many times the page was rendered.
  std::uint64_t renders() const;

 private:
  std::string Render();

  Leaderboard& leaderboard_;
  const std::size_t rows_;
  const std::chrono::steady_clock::duration keepFor_;
  mutable std::mutex mutex_;
  std::string page_;
  std::chrono::steady_clock::time_point renderedAt_;
  std::uint64_t renders_ = 0;
};

// `text` with &, <, >, " and ' written as character references.
std::string HtmlEscaped(std::string_view text);

}  // namespace eggfall::backend
