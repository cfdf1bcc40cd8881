/*
 * Turns finished games into request bodies and the server's replies back into values, doing no
 * input or output of its own. On the way out, submissionBody writes the JSON by hand and Outbox
 * holds such bodies until they are dropped, with outcomeOf sorting the reply's status. On the way
 * in, Reader turns the reply into a tree of Value, and readRanked, readBoard and readError pick
 * their fields from it. A missing field or one of the wrong kind becomes nullopt, or an empty
 * string from readError.
 */
#include "game/model/online.h"

#include <cstdio>
#include <map>
#include <memory>

namespace model {
namespace {

std::string quote(std::string_view s) {
    std::string o = "\"";
    for (char c : s) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
        // control bytes, hence the cast.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            o += '\\';
            o += c;
        } else if (u < 0x20) {
            // Six characters for the escape and one for the terminator fit in the eight.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            o += buf;
        } else {
            o += c;
        }
    }
    return o + "\"";
}

// Just enough JSON to read the server's answers: objects, arrays, strings, integers, and the
// other values skipped over. Anything malformed reads as nothing.
struct Value {
    // Other stands for true, false and numbers with a fraction or an exponent: they are read past,
    // but numberAt takes none of them.
    enum Kind { Null, Number, String, Array, Object, Other } kind = Null;
    int64_t number = 0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> fields;
    // The pointer is into this Value and lasts no longer than it. On a kind other than Object the
    // map is empty, so the answer is nullptr.
    const Value* get(const std::string& k) const {
        auto it = fields.find(k);
        return it == fields.end() ? nullptr : &it->second;
    }
};

// A recursive descent over one text with a single cursor, i_, which each step leaves just after
// what it consumed. It holds a view, so the text must outlive it. A failed read does not put the
// cursor back, so a Reader serves for one document() call.
class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}
    // The value has to be the whole text: white space may follow it, but "{} x" gives nullopt.
    std::optional<Value> document() {
        auto v = value(0);
        space();
        if (!v || i_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    void space() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // White space stays skipped even when the character does not match; the cursor then rests on
    // the character that was found instead.
    bool eat(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    std::optional<Value> value(int depth) {
        // The outermost value has depth 0, so 17 values can be nested and an 18th fails. The bound
        // keeps a deeply nested reply from using up the stack.
        if (depth > 16) return std::nullopt;
        space();
        if (i_ >= s_.size()) return std::nullopt;
        Value v;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind = Value::Object;
            // The empty object ends here because the loop below demands a key at once. For the
            // same reason a comma before the closing brace makes the object malformed.
            if (eat('}')) return v;
            do {
                // string() expects the quote right at the cursor and skips nothing itself.
                space();
                auto k = string();
                if (!k || !eat(':')) return std::nullopt;
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                // When a key comes twice, the later value replaces the earlier.
                v.fields[*k] = std::move(*item);
            } while (eat(','));
            if (!eat('}')) return std::nullopt;
        } else if (c == '[') {
            ++i_;
            v.kind = Value::Array;
            if (eat(']')) return v;
            do {
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                v.items.push_back(std::move(*item));
            } while (eat(','));
            if (!eat(']')) return std::nullopt;
        } else if (c == '"') {
            auto t = string();
            if (!t) return std::nullopt;
            v.kind = Value::String;
            v.text = std::move(*t);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const size_t start = i_;
            if (c == '-') ++i_;
            bool whole = true;
            while (i_ < s_.size() &&
                   std::string_view("0123456789.eE+-").find(s_[i_]) != std::string_view::npos) {
                // A fraction or an exponent rules the number out as an integer: 12.5 and 1e3 are
                // consumed but end as Other.
                if (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E') whole = false;
                ++i_;
            }
            // strtoll needs a terminated string, which a view into the text is not, hence the
            // copy. An integer beyond 64 bits comes back as the nearest int64_t limit.
            const std::string n(s_.substr(start, i_ - start));
            v.kind = whole ? Value::Number : Value::Other;
            if (whole) v.number = std::strtoll(n.c_str(), nullptr, 10);
        } else {
            for (std::string_view word : {"true", "false", "null"}) {
                // Near the end of the text substr gives a shorter piece, which simply compares
                // unequal.
                if (s_.substr(i_, word.size()) == word) {
                    i_ += word.size();
                    v.kind = word == "null" ? Value::Null : Value::Other;
                    return v;
                }
            }
            return std::nullopt;
        }
        return v;
    }
    // A string at i_, its escapes read; \u as UTF-8 (a pair of surrogates as one character).
    std::optional<std::string> string() {
        // The cursor must be on the opening quote; on success it ends just after the closing one.
        if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
        ++i_;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    auto cp = hex4();
                    if (!cp) return std::nullopt;
                    uint32_t code = *cp;
                    if (code >= 0xd800 && code < 0xdc00 && s_.substr(i_, 2) == "\\u") {
                        i_ += 2;
                        auto low = hex4();
                        if (!low) return std::nullopt;
                        code = 0x10000 + ((code - 0xd800) << 10) + (*low - 0xdc00);
                    }
                    utf8(code, out);
                    break;
                }
                default:
                    // The escaped character stands for itself, which covers the quote, the
                    // backslash and the slash.
                    out += e;
            }
        }
        // The text ran out before the closing quote.
        return std::nullopt;
    }
    std::optional<uint32_t> hex4() {
        // Checked once here, so the loop can index four characters without looking again.
        if (i_ + 4 > s_.size()) return std::nullopt;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= uint32_t(h - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }
    // Appends the code point in as few bytes as hold it, six bits to each byte after the first:
    // 0xe9 becomes 0xc3 0xa9.
    static void utf8(uint32_t c, std::string& o) {
        if (c < 0x80) {
            o += char(c);
        } else if (c < 0x800) {
            o += char(0xc0 | (c >> 6));
            o += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            o += char(0xe0 | (c >> 12));
            o += char(0x80 | ((c >> 6) & 0x3f));
            o += char(0x80 | (c & 0x3f));
        } else {
            o += char(0xf0 | (c >> 18));
            o += char(0x80 | ((c >> 12) & 0x3f));
            o += char(0x80 | ((c >> 6) & 0x3f));
            o += char(0x80 | (c & 0x3f));
        }
    }

    std::string_view s_;
    size_t i_ = 0;
};

const char* modeText(Mode m) {
    return m == Mode::Colour ? "colour" : "normal";
}

// A key that is missing, null, a string or a fraction gives nullopt, so callers need a single
// test.
std::optional<int64_t> numberAt(const Value& v, const char* key) {
    const Value* f = v.get(key);
    if (!f || f->kind != Value::Number) return std::nullopt;
    return f->number;
}

}  // namespace

// Spaces and slashes at the end go in one loop, so a mix of them is cut whole. The paths added by
// gamesUrl and boardUrl begin with '/', which is why none may remain here.
std::string serverUrl(std::string_view address) {
    while (!address.empty() && (address.front() == ' ' || address.front() == '\t'))
        address.remove_prefix(1);
    while (!address.empty() &&
           (address.back() == ' ' || address.back() == '\t' || address.back() == '/'))
        address.remove_suffix(1);
    if (address.empty()) return {};
    std::string url(address);
    if (url.find("://") == std::string::npos) url = "http://" + url;
    return url;
}

std::string gamesUrl(const std::string& server) {
    return server + "/v1/games";
}

// Without a day the parameter is left out altogether, while mode and limit are present in both
// cases.
std::string boardUrl(const std::string& server, const std::optional<Day>& day, Mode mode,
                     int limit) {
    std::string url =
        server + "/v1/leaderboard?mode=" + modeText(mode) + "&limit=" + std::to_string(limit);
    if (day) url += "&day=" + dayText(*day);
    return url;
}

// The player and the name are free text and go through quote; the record goes in as it is, being
// JSON already. A raw newline in it would make Outbox::push drop the body.
std::string submissionBody(const GameRecord& r, const std::string& player,
                           const std::string& name) {
    return "{\"player\":" + quote(player) + ",\"name\":" + quote(name) + ",\"mode\":\"" +
           modeText(r.mode) + "\",\"day\":" + (r.day ? quote(dayText(*r.day)) : "null") +
           ",\"seed\":" + std::to_string(r.seed) + ",\"score\":" + std::to_string(r.score) +
           ",\"record\":" + recordToJson(r) + "}";
}

// Trims from the front after reading, so of 25 good lines the last 20 stay.
Outbox Outbox::parse(const std::string& text) {
    Outbox o;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line needs no newline: its end is the end of the text, and the next start lies
        // beyond it, which ends the loop.
        if (end == std::string::npos) end = text.size();
        // A line that is no JSON object is what damage left: it could never be sent.
        if (end > start && text[start] == '{' && text[end - 1] == '}')
            o.bodies_.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    while (o.bodies_.size() > kKept) o.bodies_.erase(o.bodies_.begin());
    return o;
}

// The newline goes between bodies and not after the last. Both push and parse keep newlines out of
// a body, so one line stands for one game.
std::string Outbox::format() const {
    std::string out;
    for (const auto& b : bodies_) {
        if (!out.empty()) out += '\n';
        out += b;
    }
    return out;
}

void Outbox::push(std::string body) {
    if (body.find('\n') != std::string::npos) return;  // would read back as two
    bodies_.push_back(std::move(body));
    // One removal is enough, as the list held at most kKept before this push.
    if (bodies_.size() > kKept) bodies_.erase(bodies_.begin());
}

// Does nothing on an empty outbox, unlike first(), which needs a body to be there.
void Outbox::dropFirst() {
    if (!bodies_.empty()) bodies_.erase(bodies_.begin());
}

// Status 0 stands for no answer. What is not named here, a 404 or a redirect for instance, counts
// as Refused.
SendOutcome outcomeOf(int status) {
    if (status == 201 || status == 200) return SendOutcome::Accepted;
    if (status == 0 || status == 408 || status == 429 || status >= 500) return SendOutcome::Later;
    return SendOutcome::Refused;
}

// All three numbers must be there, and ranks count from 1, so a rank of 0 voids the answer.
std::optional<Ranked> readRanked(std::string_view body) {
    auto v = Reader(body).document();
    if (!v || v->kind != Value::Object) return std::nullopt;
    auto id = numberAt(*v, "id"), score = numberAt(*v, "score"), rank = numberAt(*v, "rank");
    if (!id || !score || !rank || *rank < 1) return std::nullopt;
    return Ranked{*id, *score, *rank};
}

// One bad row rejects the whole board rather than leaving a gap in it. An empty "entries" is a
// good answer with no rows, distinct from nullopt.
std::optional<std::vector<BoardRow>> readBoard(std::string_view body) {
    auto v = Reader(body).document();
    if (!v || v->kind != Value::Object) return std::nullopt;
    const Value* entries = v->get("entries");
    if (!entries || entries->kind != Value::Array) return std::nullopt;
    std::vector<BoardRow> rows;
    for (const Value& e : entries->items) {
        if (e.kind != Value::Object) return std::nullopt;
        auto rank = numberAt(e, "rank"), score = numberAt(e, "score");
        const Value* name = e.get("name");
        if (!rank || !score || !name || name->kind != Value::String) return std::nullopt;
        rows.push_back({*rank, name->text, *score});
    }
    return rows;
}

std::string readError(std::string_view body) {
    auto v = Reader(body).document();
    if (!v || v->kind != Value::Object) return {};
    const Value* e = v->get("error");
    return e && e->kind == Value::String ? e->text : std::string();
}

}  // namespace model
