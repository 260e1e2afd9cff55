/*
 * Renders the all-time and the daily board as one HTML string. Names, titles and links are passed
 * around as raw text and escaped at the point where they enter the markup, so a new text field has
 * to be escaped there too. The store is not read here: the runs must arrive already chosen and in
 * the order in which they are to be shown.
 */
#include "board/board_page.h"

#include <iomanip>
#include <sstream>

#include "board/board_json.h"

namespace board {

// Works in one pass over the source, so the ampersand of a reference just written is not escaped
// again. Both kinds of quote are covered, so the result also fits inside an attribute value. Other
// bytes pass unchanged, which keeps UTF-8 names whole.
std::string htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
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

// With the default links a digest ab12 gives "/?tape=/api/tapes/ab12"; a page URL that already has
// a query is continued with "&". The result is not escaped for HTML, which is left to the caller.
std::string watchLink(const PageLinks& links, std::string_view digest) {
  const char joint = links.pageUrl.find('?') == std::string::npos ? '?' : '&';
  return links.pageUrl + joint + "tape=" + links.boardUrl + tapePath(digest);
}

namespace {

// Minutes and seconds, with the fraction cut off: 125900000 gives "2:05". There is no hours field,
// so an hour shows as "60:00".
std::string gameTime(std::uint64_t micros) {
  const std::uint64_t seconds = micros / 1000000;
  std::ostringstream text;
  text << seconds / 60 << ':' << std::setw(2) << std::setfill('0') << seconds % 60;
  return text.str();
}

std::string table(const std::string& title, const std::vector<ListedRun>& runs,
                  const PageLinks& links) {
  std::string html = "<h2>" + htmlEscaped(title) + "</h2>\n";
  if (runs.empty()) return html + "<p>No runs yet.</p>\n";
  html +=
      "<table>\n<tr><th>#</th><th>Name</th><th>Score</th><th>Level</th><th>Rows</th>"
      "<th>Time</th><th></th></tr>\n";
  // Places are counted from the order of the list and are not stored with the runs, so two equal
  // scores still get different places.
  int place = 0;
  for (const ListedRun& listed : runs) {
    const verify::Run& run = listed.run;
    html += "<tr><td>" + std::to_string(++place) + "</td><td>" + htmlEscaped(run.name) +
            "</td><td>" + std::to_string(run.score) + "</td><td>" + std::to_string(run.level) +
            "</td><td>" + std::to_string(run.rows) + "</td><td>" + gameTime(run.gameMicros) +
            "</td><td><a href=\"" + htmlEscaped(watchLink(links, listed.digest)) +
            "\">watch</a></td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

// `date` only labels the second table; it must be the day the `daily` runs were asked for.
std::string boardPage(const std::vector<ListedRun>& allTime, const std::vector<ListedRun>& daily,
                      const std::string& date, const PageLinks& links) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>MolDrake board</title>\n"
         "<style>body{font-family:sans-serif;margin:1em auto;max-width:40em}"
         "table{border-collapse:collapse}td,th{padding:.2em .6em;text-align:right}"
         "td:nth-child(2),th:nth-child(2){text-align:left}</style>\n"
         "</head>\n<body>\n<h1>MolDrake board</h1>\n<p>Every run here was replayed from its "
         "tape by this server before it was listed.</p>\n" +
         table("All time", allTime, links) + table("Today, " + date + " (UTC)", daily, links) +
         "</body>\n</html>\n";
}

}  // namespace board
