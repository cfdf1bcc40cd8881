// The two palettes as players see them: colour help's six colours must stay apart under every
// simulated kind of colour blindness (CIEDE2000 of at least 20 between any two), and both
// palettes must stand out from the navy backdrop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game/core/colors.h"

namespace {

using Vec3 = std::array<double, 3>;

// Undoes the sRGB curve for one channel from 0 to 1. The matrices and luminance weights below
// apply to linear light and would give wrong results on the stored values.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Dichromacy at full severity, on linear RGB (Machado, Oliveira and Fernandes 2009).
struct Vision {
    const char* name;
    // Rows are the resulting red, green and blue; columns are the source channels. Each row sums
    // to 1 within rounding, so greys stay grey.
    double m[3][3];
};
// The order matters: a test below picks protanopia by its index, 1.
constexpr Vision kVisions[] = {
    {"normal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"protanopia",
     {{0.152286, 1.052583, -0.204868},
      {0.114503, 0.786281, 0.099216},
      {-0.003882, -0.048116, 1.051998}}},
    {"deuteranopia",
     {{0.367322, 0.860646, -0.227968},
      {0.280085, 0.672501, 0.047413},
      {-0.011820, 0.042940, 0.968881}}},
    {"tritanopia",
     {{1.255528, -0.076749, -0.178779},
      {-0.078411, 0.930809, 0.147602},
      {0.004733, 0.691367, 0.303900}}},
};

// Turns a palette colour into CIELAB as the given vision sees it: linear RGB, the vision's matrix,
// XYZ, then Lab. Alpha is ignored.
Vec3 labOf(const glm::vec4& c, const Vision& v) {
    const Vec3 in{linear(c.x), linear(c.y), linear(c.z)};
    Vec3 l{};
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j) s += v.m[i][j] * in[static_cast<size_t>(j)];
        // The matrices have negative entries and some above 1, so a saturated colour can leave the
        // displayable range and is brought back into it.
        l[static_cast<size_t>(i)] = std::clamp(s, 0.0, 1.0);
    }
    // x and z are divided by the D65 white point, whose y is 1, so white gives 1 on all three and
    // ends at L 100 with a and b at 0.
    const double x = (0.4124564 * l[0] + 0.3575761 * l[1] + 0.1804375 * l[2]) / 0.95047;
    const double y = 0.2126729 * l[0] + 0.7151522 * l[1] + 0.0721750 * l[2];
    const double z = (0.0193339 * l[0] + 0.1191920 * l[1] + 0.9503041 * l[2]) / 1.08883;
    auto f = [](double t) {
        // A cube root with a straight piece near black, where the root would be too steep. The two
        // meet at 216 / 24389, where both give 6 / 29.
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double deg(double r) {
    return r * 180.0 / M_PI;
}
double rad(double d) {
    return d * M_PI / 180.0;
}

// The CIEDE2000 difference of two Lab colours: lightness, chroma and hue differences are each
// divided by a weight for the pair's mean, then combined with a cross term for blues.
double ciede2000(const Vec3& a, const Vec3& b) {
    const double c1 = std::hypot(a[1], a[2]), c2 = std::hypot(b[1], b[2]);
    const double cm = (c1 + c2) / 2, cm7 = std::pow(cm, 7);
    // Stretches the a axis for dull colours: the factor is 1.5 at zero chroma and falls to nearly
    // 1 for vivid ones.
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * a[1], a2 = (1 + g) * b[1];
    const double c1p = std::hypot(a1, a[2]), c2p = std::hypot(a2, b[2]);
    auto hue = [](double bb, double aa) {
        // A pure grey has no hue and is given 0; the mean hue further down relies on that.
        if (aa == 0 && bb == 0) return 0.0;
        const double h = deg(std::atan2(bb, aa));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(a[2], a1), h2 = hue(b[2], a2);
    const double dl = b[0] - a[0], dc = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        // Takes the short way round the circle: from hue 350 to 10 the plain difference is -340,
        // which becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
    const double lm = (a[0] + b[0]) / 2, cpm = (c1p + c2p) / 2;
    // If either colour is grey its hue is 0, so the plain sum is already the other colour's hue
    // and must not be halved.
    double hm = h1 + h2;
    if (c1p * c2p != 0) {
        // Hues more than half a turn apart are averaged across 0: 350 and 10 give 0, and 300 and
        // 20 give 340, where a plain mean would give 180 and 160.
        if (std::abs(h1 - h2) <= 180)
            hm = (h1 + h2) / 2;
        else
            hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double cpm7 = std::pow(cpm, 7);
    const double rc = 2 * std::sqrt(cpm7 / (cpm7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lm - 50, 2) / std::sqrt(20 + std::pow(lm - 50, 2));
    const double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    // Links the chroma and hue terms. dTheta peaks at a mean hue of 275 and fades quickly away
    // from it, so this matters only for blues.
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dc / sc) * (dH / sh));
}

// Relative luminance, from 0 for black to 1 for white, as used in the WCAG contrast ratio.
double luminance(const glm::vec4& c) {
    return 0.2126 * linear(c.x) + 0.7152 * linear(c.y) + 0.0722 * linear(c.z);
}

// The middle of the play backdrop's gradient, where the board stands.
constexpr glm::vec4 kNavy{0.08f, 0.12f, 0.27f, 1};

TEST(Palette, ColourDifferenceMatchesPublishedPairs) {
    // From Sharma, Wu and Dalal's CIEDE2000 test data.
    const struct {
        Vec3 a, b;
        double de;
    } pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 2.5, 0}, {61, -5, 29}, 22.8977},
        {{50, 2.5, 0}, {56, -27, -3}, 31.9030},
        {{50, 2.5, 0}, {58, 24, 15}, 19.4535},
        {{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    // The expected values have four decimals, so the tolerance matches their last digit. The pairs
    // include strong blues and a nearly black pair, which reach the cross term and the straight
    // piece's dark range of lightness.
    for (const auto& p : pairs) EXPECT_NEAR(ciede2000(p.a, p.b), p.de, 1e-4);
}

TEST(Palette, ColourHelpStaysApartUnderEveryColourVision) {
    const colors::Palette& p = colors::helpPalette();
    // The second index starts after the first, so each pair is measured once per vision and no
    // colour is compared with itself, which would give 0.
    for (const Vision& v : kVisions)
        for (size_t i = 0; i < p.size(); ++i)
            for (size_t j = i + 1; j < p.size(); ++j)
                EXPECT_GE(ciede2000(labOf(p[i], v), labOf(p[j], v)), 20.0)
                    << v.name << ": colours " << i + 1 << " and " << j + 1;
}

TEST(Palette, TheStandardColoursAreTheOnesColourHelpIsFor) {
    // Green and yellow fall together without the red cones: the reason colour help exists.
    const colors::Palette& p = colors::standardPalette();
    // Indices start at 0, so these are colours 1 and 6. The limit is the same 20 that the help
    // palette has to reach.
    EXPECT_LT(ciede2000(labOf(p[0], kVisions[1]), labOf(p[5], kVisions[1])), 20.0);
}

TEST(Palette, BothPalettesStandOutFromTheBackdrop) {
    // The WCAG contrast ratio adds 0.05 to both luminances. The backdrop is the divisor, so a
    // colour darker than it gives less than 1 and fails too.
    const double navy = luminance(kNavy) + 0.05;
    for (const auto* p : {&colors::standardPalette(), &colors::helpPalette()})
        for (size_t i = 0; i < p->size(); ++i)
            EXPECT_GE((luminance((*p)[i]) + 0.05) / navy, 3.0)
                << (p == &colors::helpPalette() ? "help" : "standard") << " colour " << i + 1;
}

TEST(Palette, EveryColourHasItsOwnSymbol) {
    // Colours are numbered from 1 to 6 here, unlike the palette's indices. A glyph of 0 means no
    // symbol, which is what the numbers just outside the range must return.
    for (int a = 1; a <= 6; ++a) {
        EXPECT_NE(colors::symbolGlyph(a), 0u);
        EXPECT_EQ(std::string(colors::symbolSprite(a)), "symbol:" + std::to_string(a));
        for (int b = a + 1; b <= 6; ++b) EXPECT_NE(colors::symbolGlyph(a), colors::symbolGlyph(b));
    }
    EXPECT_EQ(colors::symbolGlyph(0), 0u);
    EXPECT_EQ(colors::symbolGlyph(7), 0u);
}

}  // namespace
