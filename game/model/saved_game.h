// The saved game of each mode in the key-value store: which keys hold what, how a game is
// resumed from them, stored and discarded. The store itself is handed in.
#pragma once

#include <string>
#include <vector>

#include "game/model/session.h"

namespace model {

// What the saved game needs of a key-value store: missing ints read 0, floats 0.0, strings "".
class KeyValues {
  public:
    virtual ~KeyValues() = default;
    virtual int getInt(const std::string& key) = 0;
    virtual float getFloat(const std::string& key) = 0;
    virtual std::string getString(const std::string& key) = 0;
    virtual void setInt(const std::string& key, int v) = 0;
    virtual void setFloat(const std::string& key, float v) = 0;
    virtual void setString(const std::string& key, const std::string& v) = 0;

    // The type a key is stored with, so that a value of the wrong type is not read as 0.
    // Unreadable: stored, but in a form no type reads (damage, or another tool's write).
    enum class Kind { Missing, Int, Float, String, Unreadable };
    virtual Kind kind(const std::string& key) = 0;
    // Stored keys may have been lost to damage: a missing one is no default then.
    virtual bool rowsMayBeMissing() { return false; }
    // Copies these keys, as stored, somewhere a player or developer can find them (a dated
    // file beside the store). Returns where, or "" when there is nowhere to keep them.
    virtual std::string setAside(const std::string& label,
                                 const std::vector<std::string>& keys) = 0;
};

// No real game comes near it, and every whole score below it is exact in a float.
constexpr float kMaxScore = 1.0e7f;
// A hundred years of play, in seconds.
constexpr float kMaxSessionTime = 3.2e9f;

struct Begun {
    Session session;
    bool resumed = false;
    bool offersRestored = false;   // the saved slots came back; otherwise deal new ones
    std::string warning;           // a damaged saved game set aside, or its slots, for the log
    bool setAside = false;         // ... and the player is to be told so
    bool offersDealtAnew = false;  // the board resumed, but its saved slots were damaged
};

// Starts a game of this mode: the saved one when there is a valid one, else a new one of size
// `newSize` (3, or 5 in colour mode). A new normal game also zeroes its play time and marks.
Begun beginGame(KeyValues& keys, Mode mode, int newSize);

// The session takes a begun game. Run-wide counters carry over unless the game sets them;
// power-up requests carry over, the doubled lines are the game's own (a resumed double or none),
// and so are the slots (restored, or dealt from the game's own stream before it is taken).
void takeBegunGame(Session& s, const Begun& b);

// Writes the session's game (or, once it is over, its absence). The caller flushes.
void storeGame(const Session& s, KeyValues& keys);
// Only the size key of this mode's saved game, which alone says one is kept, goes to 0.
void forgetSavedSize(Mode mode, KeyValues& keys);
// Discards the saved game of this mode, and only its keys.
void discardGame(Mode mode, KeyValues& keys);

// The slots as stored beside the board ("shape:colour:used" three times), and back.
std::string encodeOffers(const Session& s);
bool decodeOffers(const std::string& text, int boardSize, Session& s);

}  // namespace model
