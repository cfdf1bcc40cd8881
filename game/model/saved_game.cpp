#include "game/model/saved_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "game/model/shapes.h"

namespace model {

namespace {

// Cell keys are made once: a save writes up to 250 of them after every drop.
struct CellKeys {
    std::string plain[kMaxCells], c[kMaxCells], cId[kMaxCells];
    CellKeys() {
        for (int i = 0; i < kMaxCells; ++i) {
            plain[i] = std::to_string(i);
            c[i] = "c" + plain[i];
            cId[i] = "cID" + plain[i];
        }
    }
};
const CellKeys& cellKeys() {
    static const CellKeys keys;
    return keys;
}

const char* offersKey(Mode m) {
    return m == Mode::Colour ? "savedSlotsColor" : "savedSlots";
}

}  // namespace

std::string encodeOffers(const Session& s) {
    std::string out;
    for (const Offer& o : s.offers) {
        if (!out.empty()) out += ',';
        out +=
            std::to_string(o.shape) + ':' + std::to_string(o.colorId) + ':' + (o.used ? '1' : '0');
    }
    return out;
}

bool decodeOffers(const std::string& text, int boardSize, Session& s) {
    std::array<Offer, 3> offers;
    std::istringstream in(text);
    std::string part;
    size_t i = 0;
    const auto pool = shapes::poolFor(boardSize);
    while (std::getline(in, part, ',')) {
        if (i >= offers.size()) return false;
        int shape = -1, colour = 0, used = 0;
        char a = 0, b = 0;
        std::istringstream p(part);
        if (!(p >> shape >> a >> colour >> b >> used) || a != ':' || b != ':' || !p.eof())
            return false;
        // Only what this board could have offered: a damaged key deals new shapes instead.
        if (std::find(pool.begin(), pool.end(), shape) == pool.end()) return false;
        if (colour < 1 || colour > 6 || (used != 0 && used != 1)) return false;
        offers[i++] = {shape, colour, used == 1};
    }
    if (i != offers.size()) return false;
    if (std::all_of(offers.begin(), offers.end(), [](const Offer& o) { return o.used; }))
        return false;
    s.offers = offers;
    return true;
}

Begun beginGame(KeyValues& keys, Mode mode, int newSize) {
    Begun out;
    Session& s = out.session;
    s.mode = mode;
    const bool colour = mode == Mode::Colour;
    const int saved = keys.getInt(colour ? "savedSizeColor" : "savedSize");
    const float lastScore = keys.getFloat(colour ? "lastScoreColor" : "lastScore");
    const bool sizeOk = colour ? saved == 5 : validSize(saved);
    if (saved >= 1 && (!sizeOk || !std::isfinite(lastScore))) {
        // A damaged saved game must not build a wrong board: start afresh, say so once.
        out.warning = std::string(colour ? "SAVED COLOUR GAME IGNORED" : "SAVED GAME IGNORED") +
                      ": size " + std::to_string(saved) + ", score " + std::to_string(lastScore) +
                      " are not a valid game; starting a new one";
        keys.setInt(colour ? "savedSizeColor" : "savedSize", 0);
    } else if (saved >= 1) {
        out.resumed = true;
        s.board = Board(saved);
        const CellKeys& ck = cellKeys();
        for (int k = 0; k < s.board.cellCount(); ++k) {
            if (colour) {
                if (keys.getInt(ck.c[k]) != 1) continue;
                // Without a colour number no line could clear it: free, as a save stores it.
                const int v = keys.getInt(ck.cId[k]);
                if (v >= 1 && v <= 6) s.board.place(k, v);
            } else if (keys.getInt(ck.plain[k]) == 1) {
                s.board.place(k);
            }
        }
        if (colour) {
            s.scoreRubic = lastScore;
        } else {
            s.score = lastScore;
            const float t = keys.getFloat("sessionTime");
            s.sessionTime = std::isfinite(t) && t >= 0.0f ? t : 0.0f;
            s.logSessionControl = keys.getInt("logSessionControl");
            s.scoreLog = keys.getInt("scoreLog");
        }
        out.offersRestored = decodeOffers(keys.getString(offersKey(mode)), saved, s);
    }
    if (!out.resumed) {
        s.board = Board(colour ? 5 : newSize);
        if (!colour) {
            keys.setFloat("sessionTime", 0.0f);
            keys.setInt("scoreLog", 0);
        }
    }
    return out;
}

void storeGame(const Session& s, KeyValues& keys) {
    const bool colour = s.colour();
    if (s.gameover) {
        // A finished game is never resumed.
        if (colour) {
            keys.setInt("savedSizeColor", 0);
            keys.setFloat("lastScoreColor", 0.0f);
        } else {
            keys.setFloat("sessionTime", 0.0f);
            keys.setInt("savedSize", 0);
            keys.setFloat("lastScore", 0.0f);
        }
        return;
    }
    const CellKeys& ck = cellKeys();
    const int cells = s.board.cellCount();
    keys.setString(offersKey(s.mode), encodeOffers(s));
    if (colour) {
        // A cube of no colour could never clear its line after a resume: it is stored free.
        for (int k = 0; k < cells; ++k) keys.setInt(ck.c[k], s.board.colour(k) > 0 ? 1 : 0);
        for (int k = 0; k < cells; ++k) keys.setInt(ck.cId[k], s.board.colour(k));
        keys.setInt("savedSizeColor", 5);
        keys.setFloat("lastScoreColor", s.scoreRubic);
        return;
    }
    keys.setFloat("sessionTime", s.sessionTime);
    keys.setInt("logSessionControl", s.logSessionControl);
    keys.setInt("scoreLog", s.scoreLog);
    for (int k = 0; k < cells; ++k) keys.setInt(ck.plain[k], s.board.occupied(k) ? 1 : 0);
    // The size goes in after the cells it describes.
    keys.setInt("savedSize", s.size());
    keys.setFloat("lastScore", s.score);
}

void discardGame(Mode mode, KeyValues& keys) {
    keys.setFloat("sessionTime", 0.0f);
    if (mode == Mode::Colour) {
        keys.setInt("savedSizeColor", 0);
        keys.setFloat("lastScoreColor", 0.0f);
    } else {
        keys.setInt("logSessionControl", 0);
        keys.setInt("scoreLog", 0);
        keys.setInt("savedSize", 0);
        keys.setFloat("lastScore", 0.0f);
    }
}

}  // namespace model
