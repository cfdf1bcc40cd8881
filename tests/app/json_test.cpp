// The dump's JSON writer: whatever bytes a string holds, the line it writes is valid UTF-8 JSON.
#include "app/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fresh writer for each call, so nothing written for one case can affect the next; the result
// keeps the surrounding quotes.
std::string written(const std::string& s) {
    Json j;
    j.value(s);
    return j.str();
}

struct Case {
    const char* what;
    std::string in;
    std::string out;  // without the quotes
};

TEST(Json, ValidCharactersPassAndEveryOtherByteIsEscaped) {
    const Case cases[] = {
        {"ascii and escapes", "a\"b\\c\n\t\x01", "a\\\"b\\\\c\\n\\t\\u0001"},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb2",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb2"},
        {"highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"lone continuation byte", "a\x80z", "a\\u0080z"},
        {"overlong slash", "\xc0\xaf", "\\u00c0\\u00af"},
        {"overlong three bytes", "\xe0\x80\xaf", "\\u00e0\\u0080\\u00af"},
        {"surrogate", "\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"},
        {"no such lead byte", "\xf5\xff", "\\u00f5\\u00ff"},
        {"sequence cut by the end", "ok\xe2\x82", "ok\\u00e2\\u0082"},
        {"sequence cut by ascii", "\xe2\x82z", "\\u00e2\\u0082z"},
        {"nul byte", std::string("a\0b", 3), "a\\u0000b"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.in), "\"" + c.out + "\"") << c.what;
}

TEST(Json, CappedTextKeepsWholeCharactersAndTellsItsLength) {
    Json j;
    j.beginObject();
    // "é" is two bytes: a cap of 3 would split the second one.
    j.cappedKey("\xc3\xa9\xc3\xa9", 3).cappedValue(std::string(20'000'000, 'x'), 4);
    // A value of exactly the cap, 4 bytes here, stays whole and gets no length note.
    j.cappedKey("short", 100).cappedValue("kept", 4);
    j.endObject();
    // The noted length is that of the full text in bytes: two characters count as 4.
    EXPECT_EQ(j.str(),
              "{\"\xc3\xa9... (4 bytes)\":\"xxxx... (20000000 bytes)\",\"short\":\"kept\"}");
}

}  // namespace
