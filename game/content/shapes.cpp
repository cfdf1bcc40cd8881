/*
 * Holds the shapes as strings of 1s and 0s, with '-' between rows, and measures or unpacks such a
 * string. Every reader splits the pattern through rows(), so they agree on where a row ends.
 */
#include "game/content/shapes.h"

namespace shapes {

// Too few entries would still compile and leave empty strings at the end.
const std::array<std::string, kCount>& patterns() {
    static const std::array<std::string, kCount> p = {
        // 0..7: small enough for a 3 x 3 face
        "1",
        "11",
        "1-1",
        "111",
        "1-1-1",
        "11-11",
        "10-11",
        "111-010",
        // 8..21: up to 4 x 4
        "01-11",
        "11-10",
        "11-01",
        "1111",
        "1-1-1-1",
        "100-111",
        "001-111",
        "110-011",
        "011-110",
        "010-111-010",
        "111-111-111",
        "111-100-100",
        "10-10-11",
        "010-111",
        // 22..28: only a 5 x 5 face takes them
        "11111",
        "1-1-1-1-1",
        "10000-11111",
        "11111-00001",
        "11111-00100",
        "00100-00100-11111",
        "10-10-10-10-11",
        // 29..32: up to 4 x 4 again
        "111-101",
        "11-11-11",
        "1100-0111",
        "0110-1111",
    };
    return p;
}

namespace {
// Starting with one empty row keeps back() here and front() in the callers valid: an empty pattern
// has 1 row and 0 columns.
std::vector<std::string> rows(const std::string& pattern) {
    std::vector<std::string> out(1);
    for (char ch : pattern) {
        if (ch == '-')
            out.emplace_back();
        else
            out.back().push_back(ch);
    }
    return out;
}
}  // namespace

// Cells are (row, column), row by row: "01-11" gives (0,1), (1,0), (1,1). The first row sets the
// width, and longer rows are cut to it.
std::vector<glm::ivec2> cellsOf(const std::string& pattern) {
    std::vector<glm::ivec2> out;
    const auto rs = rows(pattern);
    const size_t width = rs.front().size();
    for (size_t r = 0; r < rs.size(); ++r)
        for (size_t c = 0; c < width && c < rs[r].size(); ++c)
            if (rs[r][c] == '1') out.push_back({static_cast<int>(r), static_cast<int>(c)});
    return out;
}

int rowsOf(const std::string& pattern) {
    return static_cast<int>(rows(pattern).size());
}
int columnsOf(const std::string& pattern) {
    return static_cast<int>(rows(pattern).front().size());
}

}  // namespace shapes
