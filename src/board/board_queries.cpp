/*
 * Turns a request for the board, a tape or the board's page into a whole Reply. What the request
 * supplies is checked first, so a bad value gets its 400 or 404 without a call to the store. What
 * the store returns is then rendered as JSON, raw bytes or HTML, and a StoreUnavailable thrown on
 * the way becomes the same 503 in all three. Nothing is kept between calls, and the current day
 * comes from the caller's nowUnix.
 */
#include "board/board_queries.h"

#include <optional>

#include "board/board_dates.h"
#include "board/board_json.h"
#include "cli/command_line.h"

namespace board {

namespace {

// The refusal in boardReply spells this number out in its text, so the two have to change
// together.
constexpr int kMostListed = 100;
constexpr int kListedByDefault = 10;

Reply refusal(int status, std::string_view message) {
  return Reply{status, "application/json", errorBody(message), {}};
}

Reply unavailable() {
  Reply reply = refusal(503, "the board's database is unavailable; try again later");
  reply.headers.emplace_back("Retry-After", "5");
  return reply;
}

// The one value of `name`; nothing when it is left out, "" (refused) when given twice.
std::optional<std::string> single(const QueryParams& params, const std::string& name) {
  const auto [from, to] = params.equal_range(name);
  if (from == to) return std::nullopt;
  if (std::next(from) != to) return std::string();
  return from->second;
}

// Capitals fail, so a digest written with A to F is refused. What passes holds no quote or line
// break, which lets tapeReply put it into a header unescaped.
bool isDigest(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

Reply boardReply(BoardStore& store, const QueryParams& params, std::int64_t nowUnix) {
  BoardQuery query;
  query.limit = kListedByDefault;
  const std::optional<std::string> kind = single(params, "board");
  if (kind && *kind != "all" && *kind != "daily") return refusal(400, "board is all or daily");
  query.kind = kind && *kind == "daily" ? BoardQuery::Kind::Daily : BoardQuery::Kind::All;
  const std::optional<std::string> date = single(params, "date");
  if (date && !utcDayStart(*date)) return refusal(400, "date is a day as YYYY-MM-DD");
  query.date = date ? *date : utcDate(nowUnix);
  if (const std::optional<std::string> limit = single(params, "limit")) {
    const std::optional<std::uint64_t> value = cli::wholeNumber(*limit, 1, kMostListed);
    if (!value) return refusal(400, "limit is a whole number from 1 to 100");
    query.limit = static_cast<int>(*value);
  }
  // Either board lists each name's best; the all-time board can also list every run.
  const std::optional<std::string> which = single(params, "runs");
  if (which && *which != "best" && *which != "all") return refusal(400, "runs is best or all");
  query.everyRun = which && *which == "all";
  if (query.everyRun && query.kind == BoardQuery::Kind::Daily) {
    return refusal(400, "runs=all is for the all-time board: the daily one lists each name's best");
  }
  // The date was checked even for the all-time board, so board=all with a malformed date is still
  // a 400; a good one is dropped only here.
  if (query.kind == BoardQuery::Kind::All) query.date.clear();
  try {
    const std::vector<ListedRun> runs = store.board(query);
    nlohmann::json list = nlohmann::json::array();
    int place = 0;
    // Places follow the store's order from 1, so two runs tied at the top get 1 and 2, not a
    // shared place.
    for (const ListedRun& listed : runs) list.push_back(listedJson(listed, ++place));
    nlohmann::json answer = {{"board", query.kind == BoardQuery::Kind::All ? "all" : "daily"},
                             {"runs", list}};
    if (query.kind == BoardQuery::Kind::Daily) answer["date"] = query.date;
    return Reply{200, "application/json", verify::jsonText(answer), {}};
  } catch (const StoreUnavailable&) {
    return unavailable();
  }
}

Reply tapeReply(BoardStore& store, const std::string& digest) {
  if (!isDigest(digest)) return refusal(404, "no such tape");
  try {
    std::optional<std::string> tape = store.tape(digest);
    if (!tape) return refusal(404, "no such tape");
    // A digest's tape is not replaced once stored (storeTape refuses a second), so caches may keep
    // the answer for a year, 31536000 seconds.
    return Reply{200,
                 "application/octet-stream",
                 std::move(*tape),
                 {{"Content-Disposition", "attachment; filename=\"" + digest + ".mdr\""},
                  {"Cache-Control", "public, max-age=31536000, immutable"}}};
  } catch (const StoreUnavailable&) {
    return unavailable();
  }
}

Reply boardPageReply(BoardStore& store, const PageLinks& links, std::int64_t nowUnix) {
  const std::string today = utcDate(nowUnix);
  try {
    // The fields left out keep their defaults, so everyRun is false and each name appears once. If
    // either of the two reads throws, the whole page becomes a 503.
    const std::vector<ListedRun> allTime =
        store.board({BoardQuery::Kind::All, "", kListedByDefault});
    const std::vector<ListedRun> daily =
        store.board({BoardQuery::Kind::Daily, today, kListedByDefault});
    return Reply{200, "text/html; charset=utf-8", boardPage(allTime, daily, today, links), {}};
  } catch (const StoreUnavailable&) {
    return unavailable();
  }
}

}  // namespace board
