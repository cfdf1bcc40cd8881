/*
 * Checks both directions of a game record's trip through JSON text. A sample record is written by
 * recordToJson and parsed by record_json::parseRecord, and the result must equal the original. For
 * the refusals, two helpers cut a piece out of that same text and put a damaged one in.
 * parseRecord answers with either a record or an error text, and the tests look in the error for
 * the field at fault.
 */
#include "game/record_json/record_json.h"

#include <gtest/gtest.h>

#include <string>

using namespace model;

namespace {

// The refusal table searches for literal pieces of this record's text, such as the seed's digits,
// the hammer count of 1 and the cells [0,1,2]. It also counts on the order of moves: the hammer is
// moves[1] and the first change is moves[2]. Change a value here and the matching rows must change
// too.
GameRecord sample() {
    GameRecord r;
    r.seed = 465069010623732ULL;
    r.day = Day{2027, 1, 4};
    r.owned = {1, 0, 2};
    r.moves = {{MoveKind::Drop, 1, {0, 1, 2}},
               {MoveKind::Hammer, 0, {1}},
               {MoveKind::Change, 0, {}},
               {MoveKind::Double, 0, {}},
               {MoveKind::Drop, 0, {26}}};
    r.score = 9;
    r.lines = 1;
    r.end = GameEnd::Over;
    return r;
}

// The sample's text with one piece replaced.
std::string with(const std::string& from, const std::string& to) {
    std::string s = recordToJson(sample());
    // find stops at the first match, so a piece that occurs twice is replaced in its earliest
    // place.
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // string::replace throws on npos, so a missing piece returns the text unchanged after the
    // failed expectation has named it.
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// The sample's text with its list of moves replaced.
std::string withMoves(const std::string& moves) {
    std::string s = recordToJson(sample());
    // The 8 is the length of "moves": with its quotes and colon, so the cut starts at the list's
    // bracket. It ends at the comma before "score", which must therefore directly follow the
    // moves.
    const size_t from = s.find("\"moves\":") + 8, to = s.find(",\"score\"");
    return s.replace(from, to - from, moves);
}

}  // namespace

TEST(RecordJson, WhatTheModelWritesReadsBackTheSame) {
    // The default record covers the empty end of the range, with no moves made.
    for (GameRecord r : {sample(), GameRecord{}}) {
        const record_json::Parsed p = record_json::parseRecord(recordToJson(r));
        ASSERT_TRUE(p.record) << p.error;
        EXPECT_EQ(*p.record, r) << recordToJson(r);
    }
    // The colour record covers what the other two may not: size 5 and a day that is absent.
    GameRecord colour = sample();
    colour.mode = Mode::Colour;
    colour.size = 5;
    colour.day.reset();
    const record_json::Parsed p = record_json::parseRecord(recordToJson(colour));
    ASSERT_TRUE(p.record) << p.error;
    EXPECT_EQ(*p.record, colour);
}

TEST(RecordJson, AStartLeftOutIsANewBoardWithNothingOwned) {
    const record_json::Parsed p = record_json::parseRecord(
        R"({"format":1,"seed":5,"mode":"colour","day":null,"moves":[],"score":0,"lines":0,"end":"over"})");
    ASSERT_TRUE(p.record) << p.error;
    EXPECT_EQ(p.record->size, 5);
    EXPECT_EQ(p.record->owned, Owned{});
}

TEST(RecordJson, EveryBadFieldIsNamed) {
    std::string tooMany = "[";
    // The <= is deliberate: it builds kMaxMoves + 1 moves, one more than is allowed.
    for (size_t i = 0; i <= record_json::kMaxMoves; ++i)
        tooMany += (i ? ",{" : "{") + std::string("\"move\":\"change\"}");
    tooMany += "]";
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"not JSON", "{\"format\":1,", "not valid JSON"},
        {"not an object", "[1,2]", "JSON object"},
        {"another format", with("\"format\":1", "\"format\":2"), "\"format\" is not 1"},
        {"no seed", with("\"seed\":465069010623732,", ""), "\"seed\" is missing"},
        {"a negative seed", with("465069010623732", "-1"), "\"seed\" is out of range"},
        {"a seed past 53 bits", with("465069010623732", "9007199254740992"), "\"seed\" is out of"},
        {"a seed past 64 bits", with("465069010623732", "18446744073709551616"),
         "\"seed\" is not an"},
        {"a fractional seed", with("465069010623732", "4.5"), "\"seed\" is not an integer"},
        {"a seed as text", with("465069010623732", "\"465069010623732\""), "\"seed\" is not an"},
        {"a bad mode", with("\"normal\"", "\"rubic\""), "\"mode\""},
        {"a bad day", with("2027-01-04", "2027-02-30"), "\"day\" is no date"},
        {"a day as a number", with("\"2027-01-04\"", "20270104"), "\"day\" is neither"},
        {"a size of 6", with("\"size\":3", "\"size\":6"), "\"size\" is out of range"},
        {"a negative count", with("\"hammer\":1", "\"hammer\":-1"), "\"owned.hammer\" is out"},
        {"an unknown count", with("\"hammer\":1", "\"coins\":1"), "\"owned.coins\""},
        {"an unknown field", with("\"format\":1", "\"format\":1,\"rank\":1"), "\"rank\""},
        {"moves not a list", withMoves("{}"), "\"moves\" is not a list"},
        {"an unknown move", with("\"move\":\"change\"", "\"move\":\"bomb\""), "moves[2].move"},
        {"a slot of 3", with("\"slot\":1", "\"slot\":3"), "moves[0].slot"},
        {"no cells", with("\"cells\":[0,1,2]", "\"cells\":[]"), "moves[0].cells"},
        {"a cell past the board", with("[0,1,2]", "[0,1,125]"), "moves[0].cells[2]"},
        {"a hammer without a cell", with("\"move\":\"hammer\",\"cell\":1", "\"move\":\"hammer\""),
         "moves[1].cell\" is missing"},
        {"a stray field in a move",
         with("{\"move\":\"change\"}", "{\"move\":\"change\",\"slot\":1}"), "moves[2].slot"},
        {"too many moves", withMoves(tooMany), "more than"},
        {"a negative score", with("\"score\":9", "\"score\":-9"), "\"score\" is out"},
        {"no lines", with("\"lines\":1,", ""), "\"lines\" is missing"},
        {"a bad end", with("\"end\":\"over\"", "\"end\":\"won\""), "\"end\""},
    };
    // A row passes when no record comes back and the error holds its phrase. The seed rows show
    // why the phrase matters: 9007199254740992 is 2^53, an integer that is out of range, while
    // 18446744073709551616 is 2^64, too big for 64 bits and reported as not an integer.
    for (const auto& c : cases) {
        const record_json::Parsed p = record_json::parseRecord(c.text);
        EXPECT_FALSE(p.record) << c.name;
        EXPECT_NE(p.error.find(c.says), std::string::npos) << c.name << ": " << p.error;
    }
}
