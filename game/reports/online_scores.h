// Finished games sent to the player's leaderboard server, and what it answered, for the
// game-over screen. Nothing is sent without a server address and the player's yes, asked once;
// a game that cannot go now waits in the profile and goes with the next one, or at the next start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/model/game_record.h"
#include "game/model/online.h"

namespace online {

struct Shown {
    enum State {
        Off,      // no server, or the player said no: the screen shows nothing of it
        Asking,   // the question waits for the player's answer
        Sending,  // the game is on its way
        Ranked,   // rank and top ten below
        Waiting,  // no answer: it goes later
        Refused,  // the server will not take it (note says why)
    } state = Off;
    int64_t rank = 0;
    std::optional<model::Day> day;  // the board shown: that day's, else all time
    model::Mode mode = model::Mode::Normal;
    std::vector<model::BoardRow> top;
    std::string note;
    int version = 0;  // grows with every change, for whoever draws it
};
const Shown& shown();

// The record sink's second reader: a game that ended.
void gameEnded(const model::GameRecord& r);
// The player's answer to the question; yes sends the game that asked it.
void answer(bool yes);
// Sends the games that wait, one after another, until one finds no answer.
void sendWaiting();
// The game-over screen was left: what it showed is done with.
void clearShown();

// The address as stored, and the name the boards show (the player's, else one made of the id).
std::string serverAddress();
std::string playerName();

}  // namespace online
