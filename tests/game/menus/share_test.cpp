// Sharing the score: the link's form, and a score that reads the same in every locale.
#include <gtest/gtest.h>

#include <clocale>

#include "game/menus/main_buttons.h"
#include "game/menus/share_control.h"

namespace {

TEST(Share, TheTweetLinkJoinsItsKeysWithAmpersandsAndEncodesEveryValue) {
    const std::string link =
        ShareControl::tweetLink("Score : 12,345 é&=?", "https://a.b/c?d=1", "", "en");
    EXPECT_EQ(link, ShareControl::tweetIntent +
                        "?text=Score%20%3A%2012%2C345%20%C3%A9%26%3D%3F"
                        "&url=https%3A%2F%2Fa.b%2Fc%3Fd%3D1&related=&lang=en");
    EXPECT_EQ(link.find("&amp;"), std::string::npos);
}

TEST(Share, ScoresAreGroupedByThreeWithCommasWhateverTheLocale) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {1234567, "1,234,567"}};
    // A locale with other separators must change nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (auto [points, text] : cases) EXPECT_EQ(ShareControl::grouped(points), text);
    std::setlocale(LC_ALL, "C");
}

TEST(Share, TheMailLinkEscapesSpacesAndLineBreaks) {
    EXPECT_EQ(MainButtons::MyEscapeURL("Hello"), "Hello");
    EXPECT_EQ(MainButtons::MyEscapeURL("INFO\r\nDevice : x+y"), "INFO%0D%0ADevice%20%3A%20x%2By");
}

}  // namespace
