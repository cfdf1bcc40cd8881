// A saved game made of fuzzed keys: every key a resume reads, each holding a fuzzed value of a
// fuzzed type (a value of the wrong type reads as missing, as in the real store). Whatever the
// store holds, the game begun from it must be one the rules can play, and storing it and
// beginning again must give the same game.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "game/model/saved_game.h"
#include "game/model/shapes.h"

namespace {

using Value = std::variant<int, float, std::string>;

class FuzzKeys : public model::KeyValues {
  public:
    int getInt(const std::string& key) override { return get<int>(key); }
    float getFloat(const std::string& key) override { return get<float>(key); }
    std::string getString(const std::string& key) override { return get<std::string>(key); }
    void setInt(const std::string& key, int v) override { values[key] = v; }
    void setFloat(const std::string& key, float v) override { values[key] = v; }
    void setString(const std::string& key, const std::string& v) override { values[key] = v; }
    Kind kind(const std::string& key) override {
        const auto it = values.find(key);
        if (it == values.end()) return Kind::Missing;
        static constexpr Kind kinds[] = {Kind::Int, Kind::Float, Kind::String};
        return kinds[it->second.index()];
    }
    std::string setAside(const std::string& label, const std::vector<std::string>& keys) override {
        asideLabel = label;
        asideKeys = keys;
        return "aside";
    }

    std::map<std::string, Value> values;
    std::string asideLabel;
    std::vector<std::string> asideKeys;
    std::vector<std::string> read;

  private:
    template <class T>
    T get(const std::string& key) {
        read.push_back(key);
        const auto it = values.find(key);
        if (it == values.end()) return T{};
        const T* v = std::get_if<T>(&it->second);
        return v ? *v : T{};
    }
};

// Says which promise broke before stopping, so the input's report names it.
#define check(ok) ((ok) ? void() : fail(#ok, __LINE__))
[[noreturn]] void fail(const char* what, int line) {
    std::fprintf(stderr, "broken: %s (line %d)\n", what, line);
    std::abort();
}

// The cell index of a cell key of this mode, or -1 when the key is not one.
int cellOfKey(const std::string& key, bool colour) {
    std::string digits = key;
    if (colour) {
        if (key.rfind("cID", 0) == 0)
            digits = key.substr(3);
        else if (key.rfind('c', 0) == 0)
            digits = key.substr(1);
        else
            return -1;
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
    return std::stoi(digits);
}

int readInt(const FuzzKeys& k, const std::string& key) {
    const auto it = k.values.find(key);
    if (it == k.values.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

void checkPlayable(const model::Begun& b, model::Mode mode, int newSize) {
    const model::Session& s = b.session;
    const bool colour = mode == model::Mode::Colour;
    const int n = s.size();
    check(s.mode == mode);
    check(model::validSize(n));
    if (colour) check(n == 5);
    if (!b.resumed) check(n == (colour ? 5 : newSize) && s.board.occupiedCount() == 0);
    s.board.cells().forEach([&](int k) {
        check(k >= 0 && k < s.board.cellCount());
        if (colour) check(s.board.colour(k) >= 1 && s.board.colour(k) <= 6);
    });
    check(std::isfinite(s.score) && std::isfinite(s.scoreRubic) && std::isfinite(s.sessionTime));
    if (b.offersRestored) {
        const auto pool = shapes::poolFor(n);
        bool anyFree = false;
        for (const model::Offer& o : s.offers) {
            check(std::find(pool.begin(), pool.end(), o.shape) != pool.end());
            check(o.colorId >= 1 && o.colorId <= 6);
            anyFree = anyFree || !o.used;
        }
        check(anyFree);
    }
}

}  // namespace

// The input is text, so seeds are easy to write and mutations keep their shape: a first line
// "normal N" or "colour", then one key a line as KEY TYPE VALUE with TYPE i, f or s.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::getline(text, line);
    const bool colour = line.rfind("colour", 0) == 0;
    const auto mode = colour ? model::Mode::Colour : model::Mode::Normal;
    const int asked = line.size() > 7 ? line[7] - '0' : 3;
    const int newSize = colour ? 5 : std::clamp(asked, 3, 5);

    FuzzKeys keys;
    while (std::getline(text, line)) {
        const size_t a = line.find(' ');
        if (a == std::string::npos || a + 1 >= line.size()) continue;
        const std::string key = line.substr(0, a);
        const char type = line[a + 1];
        const std::string value = line.size() > a + 3 ? line.substr(a + 3) : std::string();
        if (type == 'i')
            keys.values[key] = static_cast<int>(std::strtoll(value.c_str(), nullptr, 10));
        else if (type == 'f')
            keys.values[key] = std::strtof(value.c_str(), nullptr);
        else if (type == 's')
            keys.values[key] = value;
    }
    const FuzzKeys before = keys;

    const model::Begun b = model::beginGame(keys, mode, newSize);
    checkPlayable(b, mode, newSize);

    // A resume reads the cell keys of its own board, no others; a damaged game is set aside
    // whole, said once, and never resumed.
    for (const std::string& key : keys.read) {
        const int k = cellOfKey(key, colour);
        if (k >= 0)
            check((b.resumed && k < b.session.board.cellCount()) ||
                  (b.setAside && k < model::kMaxCells));
    }
    if (b.setAside) {
        check(!b.resumed && !b.warning.empty() && !keys.asideKeys.empty());
        check(readInt(keys, colour ? "savedSizeColor" : "savedSize") == 0);
        check(model::beginGame(keys, mode, newSize).warning.empty());
    }
    if (!b.resumed) return 0;

    // The board holds exactly the cubes the store describes.
    for (int k = 0; k < b.session.board.cellCount(); ++k) {
        const std::string i = std::to_string(k);
        if (colour) {
            const int id = readInt(before, "cID" + i);
            const bool cube = readInt(before, "c" + i) == 1 && id >= 1 && id <= 6;
            check(b.session.board.occupied(k) == cube);
            if (cube) check(b.session.board.colour(k) == id);
        } else {
            check(b.session.board.occupied(k) == (readInt(before, i) == 1));
        }
    }

    // Stored and begun again, it is the same game.
    FuzzKeys again;
    model::storeGame(b.session, again);
    const model::Begun b2 = model::beginGame(again, mode, newSize);
    check(b2.resumed && b2.warning.empty());
    check(b2.session.board == b.session.board);
    check(b2.session.modeScore() == b.session.modeScore());
    check(b2.offersRestored == b.offersRestored);
    if (b.offersRestored) {
        for (size_t i = 0; i < 3; ++i) {
            check(b2.session.offers[i].shape == b.session.offers[i].shape);
            check(b2.session.offers[i].colorId == b.session.offers[i].colorId);
            check(b2.session.offers[i].used == b.session.offers[i].used);
        }
    }
    if (!colour) {
        check(b2.session.sessionTime == b.session.sessionTime);
        check(b2.session.scoreLog == b.session.scoreLog);
        check(b2.session.logSessionControl == b.session.logSessionControl);
    }
    return 0;
}
