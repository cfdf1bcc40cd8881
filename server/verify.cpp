/*
 * Turns a record's JSON into a score by parsing it, checking its moves and replaying it on the
 * game model, stopping at the first error.
 */
#include "server/verify.h"

#include "game/model/game_record.h"
#include "game/record_json/record_json.h"

namespace server {

Replayed replayRecord(const nlohmann::json& record) {
    Replayed out;
    record_json::Parsed parsed = record_json::recordFromJson(record);
    if (!parsed.record) {
        out.error = "the record does not read: " + parsed.error;
        return out;
    }
    // Runs before the replay, so one move that is not a drop refuses even a legal game.
    for (const model::Move& m : parsed.record->moves) {
        if (m.kind != model::MoveKind::Drop) {
            out.error = "power-ups are not ranked";
            return out;
        }
    }
    model::Replayed played = model::replay(*parsed.record);
    if (!played.ok()) {
        out.error = played.error;
        return out;
    }
    out.score = played.score;
    out.lines = played.lines;
    return out;
}

uint64_t seedOfDay(const std::string& day) {
    auto d = model::parseDay(day);
    // A day that does not parse gives 0, not an error.
    return d ? model::dailySeed(*d) : 0;
}

}  // namespace server
