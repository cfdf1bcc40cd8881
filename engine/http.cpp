/*
 * Keeps each handler under its request's id on the calling side, while replies, from whichever
 * thread, pass through a locked inbox that poll() empties to match them up.
 */
#include "engine/http.h"

#include <atomic>

namespace engine {

void Http::request(const std::string& method, const std::string& url, const std::string& body,
                   Done done) {
    const int id = nextId_++;
    waiting_.emplace_back(id, std::move(done));
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // The callback shares ownership of the inbox and holds no `this`, so a late answer still has
    // somewhere to go.
    start(method, url, body, [inbox = inbox_, id, answered](HttpReply r) {
        if (answered->exchange(true)) return;
        std::lock_guard lock(inbox->m);
        inbox->answered.emplace_back(id, std::move(r));
    });
}

void Http::poll() {
    std::vector<std::pair<int, HttpReply>> came;
    {
        // Handlers run after this lock ends: one whose new request is answered at once locks the
        // inbox again.
        std::lock_guard lock(inbox_->m);
        came.swap(inbox_->answered);
    }
    for (auto& [id, reply] : came) {
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            if (it->first != id) continue;
            Done done = std::move(it->second);
            waiting_.erase(it);
            // A handler may well make the next request: nothing of the list is held here.
            if (done) done(reply);
            break;
        }
    }
}

}  // namespace engine
