/*
 * Turns JSON text, or a value already parsed, into a model::GameRecord or into a message saying
 * what is wrong with it. parseRecord passes its value to recordFromJson, which runs recordOf; that
 * reads the fields in a fixed order and calls moveOf for each move. The helpers throw Bad at the
 * first fault and recordFromJson catches it, so a half-filled record never leaves. Whether the
 * moves can be played, or lead to the stated score, is not tested here.
 */
#include "game/record_json/record_json.h"

#include <nlohmann/json.hpp>

namespace record_json {

namespace {

using nlohmann::json;

// Carries the message from any depth of the walk up to recordFromJson. It does not derive from
// std::exception, so a handler for those would not catch it.
struct Bad {
    std::string why;
};

// An integer within [lo, hi]: JSON numbers written as 3.0 or 1e2 are not counts.
int64_t integerIn(const json& v, const std::string& name, int64_t lo, int64_t hi) {
    if (!v.is_number_integer()) throw Bad{"\"" + name + "\" is not an integer"};
    // The parser stores non-negative integers as unsigned. The comparison has to come before the
    // cast: 18446744073709551615 would become -1 as int64_t and pass as below hi.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) throw Bad{"\"" + name + "\" is out of range"};
        return static_cast<int64_t>(u);
    }
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) throw Bad{"\"" + name + "\" is out of range"};
    return i;
}

// Needs an object, which the callers check first. The result refers into that object and is good
// only while it lives. The prefix serves the message alone: "moves[3]." with "slot" reports
// "moves[3].slot" as missing.
const json& field(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) throw Bad{"\"" + where + key + "\" is missing"};
    return *it;
}

// Refusing unknown keys makes a misspelt optional field an error; otherwise "ownd" would pass and
// quietly leave every count at 0.
void onlyKeys(const json& object, std::initializer_list<const char*> keys,
              const std::string& where) {
    for (const auto& [k, v] : object.items()) {
        bool known = false;
        for (const char* name : keys) known = known || k == name;
        if (!known) throw Bad{"\"" + where + k + "\" is no field of a record"};
    }
}

// The name is read first because it decides which other keys may stand beside it: a drop with
// "cell" or a hammer with "slot" is refused.
model::Move moveOf(const json& v, const std::string& where) {
    if (!v.is_object()) throw Bad{"\"" + where + "\" is not an object"};
    const json& name = field(v, "move", where + ".");
    if (!name.is_string()) throw Bad{"\"" + where + ".move\" is not a text"};
    const auto kind = model::moveNamed(name.get<std::string>());
    if (!kind) throw Bad{"\"" + where + ".move\" is no move: drop, hammer, change or double"};
    model::Move m;
    m.kind = *kind;
    switch (*kind) {
        case model::MoveKind::Drop: {
            onlyKeys(v, {"move", "slot", "cells"}, where + ".");
            m.slot =
                static_cast<int>(integerIn(field(v, "slot", where + "."), where + ".slot", 0, 2));
            const json& cells = field(v, "cells", where + ".");
            // The length is tested before the loop, so an oversized list is refused before any
            // cell is copied.
            if (!cells.is_array() || cells.empty() || cells.size() > kMaxCellsPerDrop)
                throw Bad{"\"" + where + ".cells\" is not a list of 1 to " +
                          std::to_string(kMaxCellsPerDrop) + " cells"};
            for (size_t i = 0; i < cells.size(); ++i)
                m.cells.push_back(static_cast<int>(
                    integerIn(cells[i], where + ".cells[" + std::to_string(i) + "]", 0,
                              model::kMaxCells - 1)));
            break;
        }
        case model::MoveKind::Hammer:
            onlyKeys(v, {"move", "cell"}, where + ".");
            m.cells.push_back(static_cast<int>(integerIn(
                field(v, "cell", where + "."), where + ".cell", 0, model::kMaxCells - 1)));
            break;
        // Change and double take no arguments, so the name is the only key allowed.
        default:
            onlyKeys(v, {"move"}, where + ".");
            break;
    }
    return m;
}

model::GameRecord recordOf(const json& v) {
    if (!v.is_object()) throw Bad{"a record is a JSON object"};
    onlyKeys(v,
             {"format", "seed", "mode", "day", "size", "owned", "moves", "score", "lines", "end"},
             "");
    model::GameRecord r;
    // The wide upper bound lets other format numbers reach the comparison, whose message names the
    // format expected.
    if (integerIn(field(v, "format", ""), "format", 0, INT32_MAX) != model::GameRecord::kFormat)
        throw Bad{"\"format\" is not " + std::to_string(model::GameRecord::kFormat)};
    r.seed = static_cast<uint64_t>(
        integerIn(field(v, "seed", ""), "seed", 0, static_cast<int64_t>(model::kMaxSeed)));
    const json& mode = field(v, "mode", "");
    // Comparing a json value with a text yields false for other types, so a number or null ends at
    // the throw without a type check of its own.
    if (mode == "normal")
        r.mode = model::Mode::Normal;
    else if (mode == "colour")
        r.mode = model::Mode::Colour;
    else
        throw Bad{"\"mode\" is not \"normal\" or \"colour\""};
    const json& day = field(v, "day", "");
    // The key must be present even for a game without a day; null then leaves r.day empty.
    if (!day.is_null()) {
        if (!day.is_string()) throw Bad{"\"day\" is neither null nor \"YYYY-MM-DD\""};
        r.day = model::parseDay(day.get<std::string>());
        if (!r.day) throw Bad{"\"day\" is no date \"YYYY-MM-DD\""};
    }
    // Older writers may leave out the start: a new board of the mode, nothing owned.
    r.size = r.mode == model::Mode::Colour ? 5 : 3;
    // On a const object, operator[] requires the key to exist, hence contains first.
    if (v.contains("size"))
        r.size = static_cast<int>(integerIn(v["size"], "size", model::kMinSize, model::kMaxSize));
    if (v.contains("owned")) {
        const json& owned = v["owned"];
        if (!owned.is_object()) throw Bad{"\"owned\" is not an object"};
        onlyKeys(owned, {"hammer", "change", "double"}, "owned.");
        // A key left out counts as 0: {"hammer": 2} gives 2, 0 and 0.
        auto count = [&](const char* key) {
            return owned.contains(key) ? static_cast<int>(integerIn(
                                             owned[key], std::string("owned.") + key, 0, kMaxOwned))
                                       : 0;
        };
        r.owned = {count("hammer"), count("change"), count("double")};
    }
    const json& moves = field(v, "moves", "");
    if (!moves.is_array()) throw Bad{"\"moves\" is not a list"};
    // Tested before reserve, so the memory set aside is bounded by kMaxMoves and not by the input.
    if (moves.size() > kMaxMoves)
        throw Bad{"\"moves\" holds more than " + std::to_string(kMaxMoves) + " moves"};
    r.moves.reserve(moves.size());
    for (size_t i = 0; i < moves.size(); ++i)
        r.moves.push_back(moveOf(moves[i], "moves[" + std::to_string(i) + "]"));
    r.score = static_cast<int>(integerIn(field(v, "score", ""), "score", 0, kMaxScore));
    r.lines = static_cast<int>(integerIn(field(v, "lines", ""), "lines", 0, kMaxScore));
    const json& end = field(v, "end", "");
    // An end that is no text becomes nullopt here and shares the message for an unknown name.
    const auto e = end.is_string() ? model::endNamed(end.get<std::string>()) : std::nullopt;
    if (!e) throw Bad{"\"end\" is not \"over\" or \"quit\""};
    r.end = *e;
    return r;
}

}  // namespace

// Only Bad becomes an error text; anything else, such as a failed allocation, passes through to
// the caller.
Parsed recordFromJson(const json& value) {
    try {
        return {recordOf(value), {}};
    } catch (const Bad& b) {
        return {std::nullopt, b.why};
    }
}

Parsed parseRecord(std::string_view text) {
    // No exceptions from the parser: a malformed text is one more named error.
    const json v = json::parse(text.begin(), text.end(), nullptr, false);
    if (v.is_discarded()) return {std::nullopt, "the record is not valid JSON"};
    return recordFromJson(v);
}

}  // namespace record_json
