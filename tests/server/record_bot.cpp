// Plays whole games on the rules alone and prints each one's record, one JSON line per game: the
// server's tests need many real records fast, of any seed and of a given day. Each drop is the
// one that clears the most lines, a tie broken by the seed, so games differ in length and score.
//
// usage: zentrel_record_bot [--count N] [--seed S] [--mode normal|colour] [--day YYYY-MM-DD]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/model/game_record.h"
#include "game/model/rules.h"

namespace {

model::GameRecord play(uint64_t seed, model::Mode mode, std::optional<model::Day> day) {
    model::GameRecord r;
    r.seed = day ? model::dailySeed(*day) : seed;
    r.mode = mode;
    r.day = day;
    r.size = mode == model::Mode::Colour ? 5 : 3;
    model::Start st = model::startOf(r.seed, r.mode, r.size);
    model::Owned owned;
    bool doubled = false;
    uint64_t pick = seed * 6364136223846793005ull + 1442695040888963407ull;
    while (r.moves.size() < 400 && model::anyOfferFits(st.session)) {
        model::Start best = st;
        model::Move bestMove;
        int bestLines = -1;
        uint64_t bestTie = 0;
        for (int slot = 0; slot < 3; ++slot) {
            const model::Offer& o = st.session.offers[size_t(slot)];
            if (!o.offered()) continue;
            for (int face = 1; face <= 6; ++face) {
                if (st.session.colour() && face != o.colorId) continue;
                for (const model::CellSet& p :
                     model::placementsOf(st.session.size(), o.shape, face)) {
                    if (p.intersects(st.session.board.cells())) continue;
                    model::Move m;
                    m.slot = slot;
                    p.forEach([&](int k) { m.cells.push_back(k); });
                    model::Start next = st;
                    model::Owned o2 = owned;
                    bool d2 = doubled;
                    int lines = 0;
                    if (!model::playMove(next.session, next.deal, o2, d2, m, &lines).empty())
                        continue;
                    pick = pick * 6364136223846793005ull + 1442695040888963407ull;
                    if (lines > bestLines || (lines == bestLines && (pick >> 33) > bestTie)) {
                        best = std::move(next);
                        bestMove = std::move(m);
                        bestLines = lines;
                        bestTie = pick >> 33;
                    }
                }
            }
        }
        if (bestLines < 0) break;
        st = std::move(best);
        r.moves.push_back(std::move(bestMove));
    }
    model::Replayed played = model::replay(r);  // the claims, as the rules make them
    r.score = played.score;
    r.lines = played.lines;
    r.end = played.over ? model::GameEnd::Over : model::GameEnd::Quit;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 1;
    uint64_t seed = 1;
    model::Mode mode = model::Mode::Normal;
    std::optional<model::Day> day;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--count")
            count = std::atoi(argv[i + 1]);
        else if (a == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--mode")
            mode = std::strcmp(argv[i + 1], "colour") ? model::Mode::Normal : model::Mode::Colour;
        else if (a == "--day")
            day = model::parseDay(argv[i + 1]);
    }
    for (int i = 0; i < count; ++i) {
        std::string json = model::recordToJson(play(seed + uint64_t(i), mode, day));
        std::printf("%s\n", json.c_str());
    }
    return 0;
}
