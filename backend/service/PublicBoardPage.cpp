/*
 * Serves the top of the leaderboard as an HTML page kept in memory. Answer holds the mutex while
 * it checks the page's age and, when it is too old, has Render read the board and build a new one;
 * it then copies the page and adds the headers outside the lock. The page, its render time and the
 * render count change together under that mutex.
 */
#include "PublicBoardPage.h"

#include <ctime>

namespace eggfall::backend {
namespace {

// Small, readable on a phone, and nothing fetched from anywhere else.
constexpr const char* kHead =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<title>Eggfall leaderboard</title><style>"
    "body{font-family:sans-serif;margin:0 auto;max-width:34em;padding:1em;"
    "background:#fdf6e3;color:#222}"
    "h1{font-size:1.6em;margin:.2em 0}h2{font-size:1.2em;margin:1em 0 .4em}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{padding:.45em .5em;border-bottom:1px solid #e0d6b8;text-align:left}"
    "td.n,th.n{text-align:right;white-space:nowrap}"
    "td.name{overflow-wrap:anywhere}"
    "tr.gold td{background:#fbe7a1}"
    ".ok{color:#1a7f37;font-weight:bold}"
    "p.note{font-size:.9em;color:#555}"
    "</style></head><body>\n<h1>Eggfall leaderboard</h1>\n";

}  // namespace

// One pass over the input, so the ampersands it writes are not escaped again: a<b&c becomes
// a&lt;b&amp;c. Other bytes go through unchanged, which keeps UTF-8 names whole.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

PublicBoardPage::PublicBoardPage(Leaderboard& leaderboard, std::size_t rows,
                                 std::chrono::steady_clock::duration keepFor)
    : leaderboard_(leaderboard), rows_(rows), keepFor_(keepFor) {}

// Touches none of the cached fields itself; Answer calls it with the mutex held and stores the
// result.
std::string PublicBoardPage::Render() {
  std::string html = kHead;
  html += "<h2>All time</h2>\n";
  std::vector<RankedRow> rows = leaderboard_.Page(0, rows_);
  if (rows.empty()) {
    html += "<p>Nobody has a score yet.</p>\n";
  } else {
    html +=
        "<table><thead><tr><th class=\"n\">Rank</th><th>Player</th><th class=\"n\">Score</th>"
        "</tr></thead><tbody>\n";
    for (const RankedRow& row : rows) {
      html += row.rank <= 2 ? "<tr class=\"gold\">" : "<tr>";
      html += "<td class=\"n\">" + std::to_string(row.rank) + "</td><td class=\"name\">";
      html += row.firstName.empty() ? "(no name)" : HtmlEscaped(row.firstName);
      if (row.verified) {
        html += " <span class=\"ok\" title=\"verified\">&#10003;</span>";
      }
      html += "</td><td class=\"n\">" + std::to_string(row.score) + "</td></tr>\n";
    }
    html += "</tbody></table>\n";
  }
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the caller's own struct, where gmtime would share a static one between threads.
  // The stamp is the time of the render, so a viewer of a kept page can tell how old it is.
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M UTC", &utc);
  html +=
      "<p class=\"note\"><span class=\"ok\">&#10003;</span> verified: the score was reached "
      "in a run the server replayed. As of ";
  html += stamp;
  html += ".</p>\n</body></html>\n";
  return html;
}

HttpAnswer PublicBoardPage::Answer() {
  std::string page;
  {
    std::lock_guard lock(mutex_);
    // Read after the lock is taken: a viewer who waited for somebody else's render compares a
    // current time with the new renderedAt_ and takes that page.
    auto now = std::chrono::steady_clock::now();
    // The count is tested too because renderedAt_ starts at the clock's epoch, which may lie less
    // than keepFor_ back. If Render throws, nothing below has changed and the next viewer tries
    // again.
    if (renders_ == 0 || now - renderedAt_ >= keepFor_) {
      page_ = Render();
      renderedAt_ = now;
      ++renders_;
    }
    page = page_;
  }
  HttpAnswer answer;
  answer.status = 200;
  answer.contentType = "text/html; charset=utf-8";
  answer.body = std::move(page);
  // Whole seconds, rounded down: 1500 ms gives max-age=1. A browser counts from when it got the
  // answer, so with a keepFor of 10 s a page already 9 s old may be shown until it is 19 s old.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(keepFor_).count();
  answer.headers = {{"Cache-Control", "public, max-age=" + std::to_string(seconds)},
                    // Nothing on the page runs or loads: say so, so that a name that got
                    // past the escaping still could not.
                    {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
                    {"X-Content-Type-Options", "nosniff"}};
  return answer;
}

std::uint64_t PublicBoardPage::renders() const {
  std::lock_guard lock(mutex_);
  return renders_;
}

}  // namespace eggfall::backend
