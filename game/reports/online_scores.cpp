/*
 * Carries finished games to the leaderboard server through an outbox kept in the profile, and
 * keeps g_shown in step for the screen. gameEnded() filters a game, then asks, queues or drops it
 * by the stored consent. enqueue() stores its body and sendWaiting() posts the first one waiting.
 * The reply reaches sent(), which removes the body or leaves it, and after a removal calls
 * sendWaiting() again, so the outbox drains one request at a time.
 */
#include "game/reports/online_scores.h"

#include "engine/engine.h"
#include "engine/http.h"
#include "engine/log.h"
#include "game/core/daily_puzzle.h"
#include "game/core/game_record_keeper.h"
#include "game/core/profile_store.h"

namespace online {
namespace {

using model::ProfileKey;

Shown g_shown;
std::optional<model::GameRecord> g_asking;  // the game the question is about
std::string g_current;                      // the body of the game the screen shows
// True from a POST until its reply reaches sent(); fetchBoard() neither checks nor sets it.
bool g_inFlight = false;

void changed() {
    ++g_shown.version;
}

std::string server() {
    return model::serverUrl(serverAddress());
}

model::Outbox outbox() {
    return model::Outbox::parse(game::profile().getString(ProfileKey::LeaderboardOutbox));
}
void keep(const model::Outbox& o) {
    game::setProfile(ProfileKey::LeaderboardOutbox, o.format());
    game::flushStore();
}

void fetchBoard() {
    const std::string url = model::boardUrl(server(), g_shown.day, g_shown.mode, 10);
    engine::Engine::current().http().request("GET", url, "", [](const engine::HttpReply& r) {
        // The screen may have been left while the request ran; a board that finds another state is
        // dropped. A failed one leaves the rank standing with no top list.
        if (g_shown.state != Shown::Ranked) return;
        if (auto rows = model::readBoard(r.body); r.status == 200 && rows) {
            g_shown.top = std::move(*rows);
            changed();
        }
    });
}

void sent(const std::string& body, const engine::HttpReply& reply) {
    g_inFlight = false;
    // The reply may belong to an older game from the outbox, which must not change what the screen
    // says about this one.
    const bool current = body == g_current;
    model::Outbox o = outbox();
    switch (model::outcomeOf(reply.status)) {
        case model::SendOutcome::Accepted: {
            // The outbox was read afresh, so the body is removed only if it is still the first
            // entry.
            if (!o.empty() && o.first() == body) o.dropFirst();
            keep(o);
            auto ranked = model::readRanked(reply.body);
            if (ranked)
                engine::log("leaderboard: game " + std::to_string(ranked->id) + " ranked " +
                            std::to_string(ranked->rank));
            if (current && ranked) {
                g_shown.state = Shown::Ranked;
                g_shown.rank = ranked->rank;
                changed();
                fetchBoard();
            }
            sendWaiting();
            return;
        }
        case model::SendOutcome::Refused: {
            // Sending it again would be refused again: it goes, and the rest still may.
            engine::log("leaderboard: the server refused a game (" + std::to_string(reply.status) +
                        "): " + model::readError(reply.body));
            if (!o.empty() && o.first() == body) o.dropFirst();
            keep(o);
            if (current) {
                g_shown.state = Shown::Refused;
                g_shown.note = model::readError(reply.body);
                changed();
            }
            sendWaiting();
            return;
        }
        // The body stays in the outbox. Calling sendWaiting() here would repeat the same request
        // for as long as the server fails.
        case model::SendOutcome::Later:
            if (current) {
                g_shown.state = Shown::Waiting;
                changed();
            }
            return;
    }
}

void enqueue(const model::GameRecord& r) {
    const std::string body = model::submissionBody(r, game::playerId(), playerName());
    model::Outbox o = outbox();
    o.push(body);
    keep(o);
    g_current = body;
    // The whole struct is replaced, so the version is carried over: 7 becomes 8, where a fresh
    // struct would fall back to 0.
    g_shown = Shown{Shown::Sending, 0, r.day, r.mode, {}, {}, g_shown.version + 1};
    sendWaiting();
}

}  // namespace

const Shown& shown() {
    return g_shown;
}

std::string serverAddress() {
    return game::profile().getString(ProfileKey::LeaderboardServer);
}

std::string playerName() {
    const std::string& name = game::profile().getString(ProfileKey::PlayerName);
    if (!name.empty()) return name;
    // An id starting "a1b2c3" gives "Player a1b2".
    return "Player " + game::playerId().substr(0, 4);
}

void gameEnded(const model::GameRecord& r) {
    clearShown();  // what the last game-over screen showed is over
    if (server().empty()) return;
    // The server takes no game with power-ups: it cannot know what the player owned.
    for (const model::Move& m : r.moves)
        if (m.kind != model::MoveKind::Drop) return;
    // A daily practice try is the player's own: only the day's scored try is ranked.
    if (r.day && game::dailyGame() && !game::dailyGame()->scored) return;
    // 0 means not asked yet and 1 yes; answer() stores 2 for no, and any other value counts as no.
    switch (game::profile().getInt(ProfileKey::LeaderboardConsent)) {
        case 0:
            g_asking = r;
            g_shown = Shown{Shown::Asking, 0, r.day, r.mode, {}, {}, g_shown.version + 1};
            return;
        case 1:
            enqueue(r);
            return;
        default:
            return;
    }
}

void answer(bool yes) {
    game::setProfile(ProfileKey::LeaderboardConsent, yes ? 1 : 2);
    if (yes) game::playerId();  // made and kept with the answer
    game::flushStore();
    std::optional<model::GameRecord> r = std::move(g_asking);
    // Moving from an optional leaves it engaged, so it needs the reset to count as empty.
    g_asking.reset();
    if (yes && r) {
        enqueue(*r);
    } else {
        g_shown.state = Shown::Off;
        changed();
    }
}

void sendWaiting() {
    // Callers need no checks of their own: a call during a request does nothing, as sent() goes on
    // with the queue.
    if (g_inFlight || server().empty()) return;
    if (game::profile().getInt(ProfileKey::LeaderboardConsent) != 1) return;
    model::Outbox o = outbox();
    if (o.empty()) return;
    g_inFlight = true;
    const std::string body = o.first();
    engine::Engine::current().http().request(
        "POST", model::gamesUrl(server()), body,
        [body](const engine::HttpReply& reply) { sent(body, reply); });
}

// The outbox is left alone: a queued game still goes, but its reply no longer touches the screen.
void clearShown() {
    g_current.clear();
    g_asking.reset();
    g_shown = Shown{Shown::Off, 0, {}, model::Mode::Normal, {}, {}, g_shown.version + 1};
}

}  // namespace online
