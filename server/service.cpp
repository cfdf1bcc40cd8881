/*
 * Answers the endpoints as plain values: a Reply with a status and a JSON body, which the HTTP
 * layer sends. A submitted game goes from cheap checks to costly ones: the body's form, the
 * player's allowance, its agreement with the record, the rules of a daily game, then the replay.
 * Only a score that the replay reproduces reaches the store. The store, the wall clock, the day's
 * seed and the replay all come in through ServiceDeps. Days are UTC dates as YYYY-MM-DD text
 * throughout. admit is meant to run before the other calls, as it alone counts requests per
 * address.
 */
#include "server/service.h"

#include <charconv>
#include <chrono>

namespace server {
namespace {

using nlohmann::json;

// The "error" key is also what the HTTP layer looks for when it logs a refusal.
Reply error(int status, std::string message) {
    return {status, json{{"error", message}}};
}

bool isMode(const std::string& m) {
    return m == "normal" || m == "colour";
}

// Decodes one UTF-8 sequence at s[i]; 0 when it is not valid (overlong, surrogate, cut short).
size_t utf8Length(const std::string& s, size_t i, uint32_t& cp) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2 bytes. A continuation byte in
    // first place matches nothing and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // The mask keeps the lead byte's payload, 0x1f for 2 bytes. For C3 A9 that is 3, and (3 << 6)
    // | 0x29 makes 0xE9.
    cp = n == 1 ? c : c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
        auto t = static_cast<unsigned char>(s[i + k]);
        if ((t >> 6) != 0x2) return 0;
        cp = (cp << 6) | (t & 0x3f);
    }
    // The smallest code point that needs n bytes. C0 80 decodes to 0, below 0x80, so it is refused
    // as overlong.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

bool isControl(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 || cp == 0xfeff;
}

// A player's id: what the game keeps in its profile, a string or a number.
std::optional<std::string> playerOf(const json& v) {
    // The number 42 and the string "42" are the same player. Negative numbers and fractions fail
    // both tests and give nullopt.
    if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
    if (!v.is_string()) return std::nullopt;
    auto s = v.get<std::string>();
    if (s.empty() || s.size() > 128) return std::nullopt;
    for (char c : s)
        if (c < 0x21 || c > 0x7e) return std::nullopt;
    return s;
}

// The whole text must be one number: from_chars skips no spaces, takes no "+" and reports
// overflow, and the end check refuses "12x". Negative numbers pass, so callers check the range.
std::optional<int64_t> parseInt(const std::string& s) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

json entriesOf(const std::vector<BoardEntry>& rows) {
    // Starts as an array so that an empty board is written as [] and not null.
    json out = json::array();
    for (const auto& e : rows)
        out.push_back({{"rank", e.rank}, {"name", e.name}, {"score", e.score}, {"id", e.id}});
    return out;
}

}  // namespace

bool isDay(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    // Digits are checked first because std::stoi below throws on text without any. The calendar
    // check then refuses 2023-02-29 but takes 2024-02-29.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    using namespace std::chrono;
    year_month_day d{year(std::stoi(s.substr(0, 4))), month(unsigned(std::stoi(s.substr(5, 2)))),
                     day(unsigned(std::stoi(s.substr(8, 2))))};
    return d.ok();
}

std::string dayOf(int64_t unixMs) {
    using namespace std::chrono;
    // floor, unlike duration_cast, rounds times before 1970 to the earlier day as well.
    auto days = floor<std::chrono::days>(sys_time<milliseconds>(milliseconds(unixMs)));
    year_month_day d{days};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()),
                  unsigned(d.day()));
    return buf;
}

// Length is counted in code points, not bytes, so 20 accented letters fit. Invalid UTF-8 or a
// control character refuses the whole name.
bool isName(const std::string& s) {
    size_t count = 0;
    bool blank = true;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        size_t n = utf8Length(s, i, cp);
        if (n == 0 || isControl(cp)) return false;
        // Space, no-break space and ideographic space may stand in a name but cannot make one up
        // alone.
        if (cp != ' ' && cp != 0xa0 && cp != 0x3000) blank = false;
        i += n;
        ++count;
    }
    return count >= 1 && count <= 20 && !blank;
}

Service::Service(ServiceDeps deps, Limits limits)
    : deps_(std::move(deps)),
      perPlayer_(limits.gamesPerPlayerMinute),
      perAddress_(limits.requestsPerAddressMinute) {}

std::optional<Reply> Service::admit(const std::string& address) {
    if (perAddress_.take(address, deps_.nowMs())) return std::nullopt;
    Reply r = error(429, "too many requests from this address");
    r.retryAfter = perAddress_.secondsToWait();
    return r;
}

Reply Service::health() const {
    return {200, json{{"ok", true}}};
}

std::string Service::today() const {
    return dayOf(deps_.nowMs());
}

Reply Service::daily() const {
    // Read once, so that the day and its seed agree even if midnight passes in between.
    std::string day = today();
    return {200, json{{"day", day}, {"seed", deps_.dailySeed(day)}, {"mode", "normal"}}};
}

Reply Service::submit(const std::string& body, const std::string& address) {
    if (body.size() > kMaxBody) return error(413, "the body is over 256 KiB");
    // The false turns exceptions off: bad JSON comes back as a discarded value.
    json in = json::parse(body, nullptr, false);
    if (in.is_discarded()) return error(400, "the body is not JSON");
    if (!in.is_object()) return error(400, "the body is not a JSON object");

    // value() needs an object, hence the check above. A missing key becomes null, which fails each
    // type check below except the day's, where null means not a daily game.
    auto player = playerOf(in.value("player", json()));
    if (!player) return error(400, "\"player\" must be an id: 1-128 printable ASCII characters");
    const json& name = in.value("name", json());
    if (!name.is_string() || !isName(name.get<std::string>()))
        return error(400, "\"name\" must be 1-20 printable characters");
    const json& mode = in.value("mode", json());
    if (!mode.is_string() || !isMode(mode.get<std::string>()))
        return error(400, "\"mode\" must be \"normal\" or \"colour\"");
    const json& day = in.value("day", json());
    if (!day.is_null() && !(day.is_string() && isDay(day.get<std::string>())))
        return error(400, "\"day\" must be a day as YYYY-MM-DD, or null");
    const json& seed = in.value("seed", json());
    if (!seed.is_number_unsigned()) return error(400, "\"seed\" must be a whole number");
    const json& score = in.value("score", json());
    // A number beyond the int64_t range turns negative in the conversion and is refused here too.
    if (!score.is_number_integer() || score.get<int64_t>() < 0)
        return error(400, "\"score\" must be a whole number");
    json record = in.value("record", json());
    // A client may send the record as the text it wrote.
    if (record.is_string()) record = json::parse(record.get<std::string>(), nullptr, false);
    if (!record.is_object()) return error(400, "\"record\" must be a game's record");

    // One reading serves the allowance, the day's limits and the stored time, so they cannot
    // disagree.
    int64_t now = deps_.nowMs();
    // Placed after the form checks, so a malformed body costs the player nothing, and before the
    // replay, so the allowance also bounds the replays. A game refused further down has still used
    // one.
    if (!perPlayer_.take(*player, now)) {
        Reply r = error(429, "too many games from this player");
        r.retryAfter = perPlayer_.secondsToWait();
        return r;
    }

    // What the body says must be what the record says: the record is what is proved.
    auto recorded = [&](const char* key) { return record.value(key, json()); };
    if (recorded("seed") != seed) return error(422, "the record's seed is not the game's seed");
    if (recorded("mode") != mode) return error(422, "the record's mode is not the game's mode");
    // A record without a day passes; for a daily game the seed check below still ties it to the
    // day.
    if (record.contains("day") && recorded("day") != day)
        return error(422, "the record's day is not the game's day");

    std::optional<std::string> dayText;
    if (!day.is_null()) {
        dayText = day.get<std::string>();
        if (mode != "normal") return error(422, "a daily game is played in normal mode");
        std::string todayText = dayOf(now);
        // 86400000 ms is one day, so yesterday's game can still be sent. The texts compare as
        // dates because they are fixed-width with the year first: "2024-09-30" < "2024-10-01".
        std::string yesterday = dayOf(now - 86400000);
        if (*dayText > todayText) return error(422, "that day has not begun");
        if (*dayText < yesterday) return error(422, "that day's game is closed");
        if (seed.get<uint64_t>() != deps_.dailySeed(*dayText))
            return error(422, "the seed is not the day's seed");
    }

    auto replayStart = std::chrono::steady_clock::now();
    Replayed played = deps_.replay(record);
    double replayMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - replayStart)
            .count();
    // Refusals from here on carry the replay's time, so the log shows it for refused games too.
    auto refused = [&](std::string why) {
        Reply r = error(422, std::move(why));
        r.replayMs = replayMs;
        return r;
    };
    if (played.error) return refused(*played.error);
    if (played.score != score.get<int64_t>())
        return refused("the score does not match the record: replayed, it scores " +
                       std::to_string(played.score));

    NewGame g;
    g.player = *player;
    g.name = name.get<std::string>();
    g.mode = mode.get<std::string>();
    g.day = dayText;
    // Seeds from 2^63 up are stored as negative numbers with the same bits, as the column is a
    // signed 64-bit one.
    g.seed = static_cast<int64_t>(seed.get<uint64_t>());
    // Score and lines come from the replay; the body's lines are never read.
    g.score = played.score;
    g.lines = played.lines;
    g.record = record.dump();
    g.address = address;
    g.receivedMs = now;
    // The first try is decided by the insert itself, through the unique index on day and player. A
    // lookup beforehand would let two servers both find nothing and go on.
    AddResult r = deps_.store->add(g);
    if (!r.stored) return refused("not the player's first try of the day");
    Reply ok{201, json{{"id", r.id}, {"score", played.score}, {"rank", r.rank}}};
    ok.replayMs = replayMs;
    return ok;
}

Reply Service::leaderboard(const std::optional<std::string>& day,
                           const std::optional<std::string>& mode,
                           const std::optional<std::string>& limit) {
    if (day && !isDay(*day)) return error(400, "day must be YYYY-MM-DD");
    std::string m = mode.value_or("normal");
    if (!isMode(m)) return error(400, "mode must be normal or colour");
    int64_t n = 10;
    if (limit) {
        auto v = parseInt(*limit);
        if (!v || *v < 1) return error(400, "limit must be a whole number from 1");
        // A limit above kMaxBoard is lowered to it rather than refused.
        n = std::min<int64_t>(*v, kMaxBoard);
    }
    auto rows = deps_.store->board(day, m, static_cast<int>(n));
    json out{{"entries", entriesOf(rows)}, {"mode", m}};
    out["day"] = day ? json(*day) : json();
    return {200, out};
}

Reply Service::game(const std::string& id) {
    auto v = parseInt(id);
    // A number too long for 64 bits gets the same answer as an id that no game has.
    if (!v) return error(404, "no such game");
    auto g = deps_.store->find(*v);
    if (!g) return error(404, "no such game");
    json out{{"id", g->id}, {"name", g->name}, {"mode", g->mode}, {"score", g->score}};
    out["day"] = g->day ? json(*g->day) : json();
    return {200, out};
}

}  // namespace server
