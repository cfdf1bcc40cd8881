// zentrel_soak: many seeded greedy games headless in one process. After every drop it checks,
// from the shapes' footprints on the board's faces and not through the game's own end check,
// that the game is over exactly when no offered shape fits. Reports games per second, peak
// memory and how memory grew after the first 100 games.
//
//   zentrel_soak [--games N] [--seed S] [--dt SECONDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/harness.h"
#include "engine/random.h"
#include "game/board/main_cube_create.h"
#include "game/core/game_state.h"
#include "game/core/names.h"
#include "game/model/footprints.h"
#include "game/pieces/swipe_button.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_driver.h"

namespace {

// Memory of this process from /proc, in kB: "VmRSS" now, "VmHWM" at its peak.
double procKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::atof(line + n + 1);
            break;
        }
    std::fclose(f);
    return kb;
}

// Cell of row r, column c of a face grid, written out from the face table on its own: rows run
// down the layers (or along X on the top and bottom), columns along X or Z.
int faceCellOf(int face, int n, int r, int c) {
    int x = 0, y = 0, z = 0;  // y counts layers down from the top
    switch (face) {
        case 1:
            y = r, x = c, z = 0;
            break;
        case 2:
            y = r, x = c, z = n - 1;
            break;
        case 3:
            y = r, z = c, x = n - 1;
            break;
        case 4:
            y = r, z = c, x = 0;
            break;
        case 5:
            x = r, z = c, y = 0;
            break;
        default:
            x = r, z = c, y = n - 1;
            break;
    }
    return y * n * n + x * n + z;
}

// Some footprint of the pattern lies on free cells of some face.
bool fitsSomewhere(const model::Board& b, const std::string& pattern) {
    const int n = b.size();
    for (int face = 1; face <= 6; ++face)
        for (const footprints::Grid& fp : footprints::onFace(face, pattern)) {
            const int rows = static_cast<int>(fp.size());
            const int cols = rows ? static_cast<int>(fp[0].size()) : 0;
            for (int y = 0; y + rows <= n; ++y)
                for (int x = 0; x + cols <= n; ++x) {
                    bool free = true;
                    for (int r = 0; r < rows && free; ++r)
                        for (int c = 0; c < cols && free; ++c)
                            if (fp[size_t(r)][size_t(c)] == 1 &&
                                b.occupied(faceCellOf(face, n, y + r, x + c)))
                                free = false;
                    if (free) return true;
                }
        }
    return false;
}

bool anyOfferedShapeFits(engine::Harness& h) {
    const model::Board& b = game::session().board;
    for (const char* name : {names::kSlot1, names::kSlot2, names::kSlot3}) {
        auto& s = h.component<SwipeButton>(name);
        if (!s.didUsed() && s.currentObject() && fitsSomewhere(b, s.shapeOfCurrent())) return true;
    }
    return false;
}

// Lines full on the board with these cells added.
int linesCompleted(const model::Board& b, const std::vector<int>& covers) {
    const int n = b.size();
    std::vector<bool> occ(size_t(n * n * n));
    for (int k = 0; k < n * n * n; ++k) occ[size_t(k)] = b.occupied(k);
    for (int k : covers) occ[size_t(k)] = true;
    int lines = 0;
    auto full = [&](int start, int stride) {
        for (int i = 0; i < n; ++i)
            if (!occ[size_t(start + i * stride)]) return false;
        return true;
    };
    for (int s = 0; s < n * n * n; s += n) lines += full(s, 1);
    for (int s = 0; s < n * n; ++s) lines += full(s, n * n);
    for (int s = 0; s < n * n * n; ++s)
        if ((s / n) % n == 0) lines += full(s, n);
    return lines;
}

struct Totals {
    long games = 0, drops = 0, reachedFive = 0;
    long overWhileMoveExists = 0;  // the fault this program hunts
    long goesOnWithNoMove = 0;     // the opposite: a game that should have ended
    long driverDisagrees = 0;      // the test driver's moves against the footprints
    long stuck = 0;                // a drag that reached its cell and placed nothing
    long unreachable = 0;          // moves whose cell the pointer could not find from their pose
};

void settle(engine::Harness& h) {
    h.seconds(0.35);  // the clearing pass, then the end check 0.3 s later
    engine::GameObject* s = h.engine.find(names::kScript);
    auto* b = s ? s->getComponent<MainCubeCreate>() : nullptr;
    if (b) h.runUntil([b] { return !b->busy(); }, 20.0);
}

void playOneGame(engine::Harness& h, Totals& t, long game) {
    h.engine.loadScene(names::kScene1);
    h.frames(1);
    startPlay(false);
    // The flag alone may still be up from the game before the reload.
    auto built = [&h] {
        engine::GameObject* s = h.engine.find(names::kScript);
        auto* b = s ? s->getComponent<MainCubeCreate>() : nullptr;
        return MainCubeCreate::gameStarted && b && b->started() && !b->busy();
    };
    if (!h.runUntil(built, 20.0)) {
        std::fprintf(stderr, "game %ld: the board was never built\n", game);
        std::exit(1);
    }
    h.seconds(1.0);
    auto& rng = engine::random();
    bool five = false;
    for (int drop = 0; drop < 5000 && !game::session().gameover; ++drop) {
        const auto moves = play::legalMoves();
        const bool fits = anyOfferedShapeFits(h);
        if (fits != !moves.empty()) {
            ++t.driverDisagrees;
            if (std::getenv("SOAK_DEBUG")) {
                std::fprintf(stderr,
                             "game %ld drop %d: footprints say %s, driver %zu moves, size %d, busy "
                             "%d, over %d:",
                             game, drop, fits ? "fits" : "no fit", moves.size(),
                             game::session().size(),
                             int(h.component<MainCubeCreate>(names::kScript).busy()),
                             int(game::session().gameover));
                for (const char* name : {names::kSlot1, names::kSlot2, names::kSlot3}) {
                    auto& s = h.component<SwipeButton>(name);
                    std::fprintf(stderr, " [%s used %d obj %d]", s.shapeOfCurrent().c_str(),
                                 int(s.didUsed()), int(static_cast<bool>(s.currentObject())));
                }
                std::fprintf(stderr, "\n");
            }
        }
        if (moves.empty()) {
            if (!fits) break;
            ++t.goesOnWithNoMove;
            return;
        }
        // Greedy: the most lines, ties by the seed.
        int best = -1;
        std::vector<size_t> picks;
        for (size_t i = 0; i < moves.size(); ++i) {
            const int l = linesCompleted(game::session().board, moves[i].covers);
            if (l > best) best = l, picks.clear();
            if (l == best) picks.push_back(i);
        }
        // The greedy picks in a seeded order, then the rest: a move whose cell the pointer
        // cannot find from its pose (hidden, or off screen) is the driver's limit, not the game's.
        std::vector<size_t> order;
        while (!picks.empty()) {
            const size_t at = size_t(rng.range(0, int(picks.size())));
            order.push_back(picks[at]);
            picks.erase(picks.begin() + long(at));
        }
        for (size_t i = 0; i < moves.size(); ++i)
            if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
        const int before = game::session().board.occupiedCount();
        bool dragged = false;
        int expected = 0;
        for (size_t i : order) {
            const play::Move& m = moves[i];
            // A random pose first: the drop's own pose must hold whatever came before it.
            play::setCamera(rng.range(0.0f, 360.0f), rng.range(0.0f, 360.0f));
            h.frames(1);
            play::setCamera(m.pitch, m.yaw);
            h.frames(1);
            const int lines = linesCompleted(game::session().board, m.covers);
            if (play::dragSlot(h, m.slot, m.cell)) {
                dragged = true;
                expected = lines;
                break;
            }
            ++t.unreachable;
        }
        if (!dragged) return;  // no move the driver can reach: the game ends here for it
        settle(h);
        ++t.drops;
        if (game::session().board.occupiedCount() == before && expected == 0) {
            ++t.stuck;
            return;
        }
        five = five || game::session().size() == 5;
        const bool over = game::session().gameover;
        const bool stillFits = anyOfferedShapeFits(h);
        if (over && stillFits) {
            ++t.overWhileMoveExists;
            std::fprintf(stderr, "game %ld drop %d: game over while a shape fits (size %d)\n", game,
                         drop, game::session().size());
        }
        if (!over && !stillFits) h.seconds(0.5);  // the end may still be on its way
        if (!game::session().gameover && !anyOfferedShapeFits(h)) {
            ++t.goesOnWithNoMove;
            std::fprintf(stderr, "game %ld drop %d: no shape fits but the game goes on\n", game,
                         drop);
            return;
        }
    }
    t.reachedFive += five;
}

}  // namespace

int main(int argc, char** argv) {
    long games = 1000;
    unsigned long long seed = 1;
    double dt = 0.05;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--games")
            games = std::atol(argv[i + 1]);
        else if (a == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--dt")
            dt = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: zentrel_soak [--games N] [--seed S] [--dt SECONDS]\n");
            return 2;
        }
    }
    if (games < 1 || dt <= 0 || dt > 0.1) {
        std::fprintf(stderr, "zentrel_soak: --games needs at least 1, --dt 0..0.1\n");
        return 2;
    }
    engine::EngineConfig cfg;
    cfg.fixedDeltaTime = dt;
    cfg.seed = seed;
    engine::Harness h(cfg);
    registerScenes(h.engine);
    h.engine.loadSceneNow(names::kScene1);
    h.frames(1);

    Totals t;
    double rssAfter100 = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long g = 0; g < games; ++g) {
        playOneGame(h, t, g);
        ++t.games;
        if (t.games == 100) rssAfter100 = procKb("VmRSS");
        if (t.games % 1000 == 0)
            std::fprintf(stderr, "%ld games, %ld drops, rss %.1f MB\n", t.games, t.drops,
                         procKb("VmRSS") / 1024);
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rss = procKb("VmRSS");
    std::printf(
        "soak: %ld games, %ld drops, %ld reached size 5, %.1f games/s (%.0f drops/s)\n"
        "faults: %ld game overs while a shape fit, %ld games going on with no fit, %ld driver "
        "disagreements, %ld stuck drops (%ld moves out of the pointer's reach, tried past)\n"
        "memory: peak %.1f MB, now %.1f MB, growth after the first 100 games %.2f MB\n",
        t.games, t.drops, t.reachedFive, double(t.games) / secs, double(t.drops) / secs,
        t.overWhileMoveExists, t.goesOnWithNoMove, t.driverDisagrees, t.stuck, t.unreachable,
        procKb("VmHWM") / 1024, rss / 1024, t.games >= 100 ? (rss - rssAfter100) / 1024 : 0.0);
    const bool ok = t.overWhileMoveExists == 0 && t.goesOnWithNoMove == 0 &&
                    t.driverDisagrees == 0 && t.stuck == 0;
    return ok ? 0 : 1;
}
