/*
 * Builds a share link from the day's result or the score and opens it when twitShare is raised.
 */
#include "game/meta/share_control.h"

#include <cmath>

#include "game/core/game_record_keeper.h"
#include "game/meta/main_buttons.h"

std::string ShareControl::grouped(int64_t points) {
    const bool negative = points < 0;
    // The sign is taken off first, or -123456 would come out as "-,123,456".
    std::string digits = std::to_string(negative ? -points : points);
    // Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567 at 4,
    // then 1,234,567 at 1.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return negative ? "-" + digits : digits;
}

std::string ShareControl::tweetLink(const std::string& text, const std::string& url,
                                    const std::string& related, const std::string& lang) {
    // Each value is encoded by itself, so an "&" in the text cannot start a new parameter.
    const auto esc = MainButtons::MyEscapeURL;
    return tweetIntent + "?text=" + esc(text) + "&url=" + esc(url) + "&related=" + esc(related) +
           "&lang=" + esc(lang);
}

void ShareControl::Share(const std::string& text, const std::string& url,
                         const std::string& related, const std::string& lang) {
    MainButtons::openLink(tweetLink(text, url, related, lang));
}

void ShareControl::update() {
    if (!twitShare) return;
    // Lowered before sharing, so one request opens one link. A daily result line goes ahead of the
    // plain score.
    twitShare = false;
    if (!game::dailyResultLine().empty()) {
        Share(game::dailyResultLine(), MainButtons::storePage, "", "en");
        return;
    }
    const auto points = static_cast<int64_t>(std::llround(static_cast<double>(score())));
    Share("Here is my score on Zentrel : " + grouped(points), MainButtons::storePage, "", "en");
}
