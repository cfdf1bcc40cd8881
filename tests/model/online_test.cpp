// The game's side of the leaderboard: what it sends, what it keeps waiting, what it reads back.
#include "game/model/online.h"

#include <gtest/gtest.h>

namespace {

// Surrounding spaces go, a missing scheme becomes http, and trailing slashes are cut, two as well
// as one, because paths are appended with their own slash. Blank input stays empty.
TEST(OnlineAddress, AsTypedAndAsUsed) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"   ", ""},
        {"scores.example:8080", "http://scores.example:8080"},
        {" https://scores.example/ ", "https://scores.example"},
        {"http://127.0.0.1:8080//", "http://127.0.0.1:8080"},
    };
    for (auto [typed, url] : cases) EXPECT_EQ(model::serverUrl(typed), url) << typed;
    model::Day d{2027, 1, 4};
    EXPECT_EQ(model::boardUrl("http://s", d, model::Mode::Normal, 10),
              "http://s/v1/leaderboard?mode=normal&limit=10&day=2027-01-04");
    // Without a day the parameter is left out altogether, not sent empty.
    EXPECT_EQ(model::boardUrl("http://s", std::nullopt, model::Mode::Colour, 10),
              "http://s/v1/leaderboard?mode=colour&limit=10");
}

TEST(OnlineReplies, WhatTheServersAnswersSay) {
    auto ranked = model::readRanked(R"({"id":12,"rank":3,"score":412})");
    ASSERT_TRUE(ranked);
    EXPECT_EQ(ranked->id, 12);
    EXPECT_EQ(ranked->rank, 3);
    EXPECT_EQ(ranked->score, 412);
    // Rank must be present, a number and at least 1, and nothing may follow the object.
    for (const char* bad :
         {"", "{", "[]", R"({"id":1,"score":2})", R"({"id":1,"score":2,"rank":0})",
          R"({"id":1,"score":2,"rank":"1"})", R"({"id":1,"score":2,"rank":1} x)"})
        EXPECT_FALSE(model::readRanked(bad)) << bad;

    // Covers escapes, a surrogate pair that becomes one character, -0 read as 0, and unknown keys
    // with nested values, which are skipped.
    auto board = model::readBoard(
        R"({"day":"2027-01-04","entries":[{"rank":1,"name":"Zo\u00eb \"Z\" \ud83e\uddca","score":90,"id":4},)"
        R"( {"rank":2,"name":"a\\b","score":-0,"extra":[1,{"x":null},true,1.5e3]}],"mode":"normal"})");
    ASSERT_TRUE(board);
    const std::vector<model::BoardRow> expected = {{1, "Zoë \"Z\" 🧊", 90}, {2, "a\\b", 0}};
    EXPECT_EQ(*board, expected);
    // An empty list is a valid board of no rows, unlike a reply that cannot be read, which gives
    // no board.
    EXPECT_EQ(model::readBoard(R"({"entries":[]})")->size(), 0u);
    // One bad row refuses the whole board; no partial list comes back.
    for (const char* bad : {R"({"entries":{}})", R"({"entries":[{"rank":1,"score":2}]})",
                            R"({"entries":[{"rank":1,"name":5,"score":2}]})", R"({"entries":[1]})",
                            R"({"entries":[{"rank":1,"name":"a\u12","score":2}]})"})
        EXPECT_FALSE(model::readBoard(bad)) << bad;
    EXPECT_EQ(model::readError(R"({"error":"power-ups are not ranked"})"),
              "power-ups are not ranked");
    // An error page that is not JSON yields an empty message.
    EXPECT_EQ(model::readError("<html>"), "");
}

TEST(OnlineReplies, WhichRefusalsAreFinal) {
    using O = model::SendOutcome;
    // Of the 4xx codes here only 429 is worth another try: it objects to the pace, not to the
    // record.
    const std::pair<int, O> cases[] = {{201, O::Accepted}, {0, O::Later},     {429, O::Later},
                                       {500, O::Later},    {503, O::Later},   {400, O::Refused},
                                       {413, O::Refused},  {422, O::Refused}, {404, O::Refused}};
    for (auto [status, outcome] : cases) EXPECT_EQ(model::outcomeOf(status), outcome) << status;
}

// Of entries 0 to 24 the oldest five are dropped, so 5 to 24 remain and the first is 5.
TEST(OnlineOutbox, KeepsTheNewestAndSurvivesDamage) {
    model::Outbox o;
    for (int i = 0; i < 25; ++i) o.push("{\"n\":" + std::to_string(i) + "}");
    o.push("{\"a\":\"two\nlines\"}");  // would read back as two: never kept
    EXPECT_EQ(o.size(), model::Outbox::kKept);
    EXPECT_EQ(o.first(), "{\"n\":5}");
    model::Outbox back = model::Outbox::parse(o.format());
    EXPECT_EQ(back.format(), o.format());
    back.dropFirst();
    EXPECT_EQ(back.first(), "{\"n\":6}");

    // Entries are one to a line. The blank line, the garbage and the unclosed object are dropped
    // singly, and the entries around them survive.
    model::Outbox damaged = model::Outbox::parse("{\"n\":1}\n\ngarbage\n{\"n\":2\n{\"n\":3}");
    EXPECT_EQ(damaged.format(), "{\"n\":1}\n{\"n\":3}");
    EXPECT_TRUE(model::Outbox::parse("").empty());
}

}  // namespace
