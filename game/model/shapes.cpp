/*
 * Keeps the catalogue of shapes as text, converts such text to cell lists or grids, and lists
 * which shapes each board size may offer. In a pattern '-' ends a row, '1' marks a filled cell,
 * and the first row sets the width. The numbers poolFor returns are indices into patterns, so the
 * two must change together.
 */
#include "game/model/shapes.h"

#include <algorithm>

namespace shapes {

// Positions act as identifiers: saved offers store the index, so inserting or reordering entries
// would turn a saved slot into another shape.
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
// Starts with one empty row, so even empty text has a front row for cellsOf and columnsOf to read.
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

// Each result is (row, column): "10-11" gives (0, 0), (1, 0) and (1, 1).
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

Grid gridOf(const std::string& text) {
    size_t rows = 1;
    for (char ch : text) rows += ch == '-';
    // Without a '-' find returns npos, the largest size_t, so min picks the text length.
    const size_t columns = std::min(text.find('-'), text.size());
    Grid out(rows, std::vector<int>(columns, 0));
    size_t r = 0, c = 0;
    for (char ch : text) {
        if (ch == '-') {
            ++r;
            c = 0;
            continue;
        }
        // Cells past the first row's width are dropped and short rows keep their zeros, so the
        // grid stays rectangular.
        if (c < columns) out[r][c] = ch == '1' ? 1 : 0;
        ++c;
    }
    return out;
}

// The arrays are static because the returned span only points at them. An unknown size gives an
// empty pool, which makes decodeOffers reject any slot.
std::span<const int> poolFor(int n) {
    static constexpr int kPool3[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Leaves out 22 to 28, each five cells long in one direction.
    static constexpr int kPool4[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 29, 30, 31, 32};
    static constexpr int kPool5[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                     11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                     22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    switch (n) {
        case 3:
            return kPool3;
        case 4:
            return kPool4;
        case 5:
            return kPool5;
        default:
            return {};
    }
}

}  // namespace shapes
