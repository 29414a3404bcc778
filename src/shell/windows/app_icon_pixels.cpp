/*
 * Rasterises the logo by supersampling, splitting each pixel into 4 × 4 sample points mapped into
 * the 600-unit drawing. Each sample is tested first against the rounded square, then against the
 * stroked loop line and the filled star, and the two counts become the pixel's colour and alpha.
 * The curves are flattened into point lists once per call by loops() and star(), and the hit tests
 * work only on those polylines.
 */
#include "shell/windows/app_icon_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dw::winshell {

namespace {

// The drawing's own units: a square of 600.
constexpr double kUnits = 600;
// The radius of the square's rounded corners and, next, half the width of the loops' stroke, both
// in drawing units.
constexpr double kCorner = 150;
constexpr double kStrokeHalf = 19;
// Plain 0xRRGGBB values without alpha; channel() below takes each byte out by shifting.
constexpr std::uint32_t kGreen = 0x5AAA50;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kSamples = 4;  // per side of a pixel

struct Point {
    double x, y;
};

// Bernstein form of a cubic Bézier: t = 0 gives a, t = 1 gives d.
Point cubic(Point a, Point b, Point c, Point d, double t) {
    double u = 1 - t;
    return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
            u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

Point quadratic(Point a, Point b, Point c, double t) {
    double u = 1 - t;
    return {u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y};
}

void add_cubic(std::vector<Point>& line, Point a, Point b, Point c, Point d) {
    // Samples start at t = 1/32, not 0, because the line already ends at the curve's first point,
    // so no point is repeated.
    for (int i = 1; i <= 32; ++i) line.push_back(cubic(a, b, c, d, i / 32.0));
}

void add_quadratic(std::vector<Point>& line, Point a, Point b, Point c) {
    for (int i = 1; i <= 16; ++i) line.push_back(quadratic(a, b, c, i / 16.0));
}

// The loops: two cubic curves up and down each side, then the large arc (radius 122, centre
// below the chord) round the bottom back to the start.
std::vector<Point> loops() {
    std::vector<Point> line{{221.6, 306.5}};
    add_cubic(line, {221.6, 306.5}, {206, 236}, {198, 115}, {229, 115});
    add_cubic(line, {229, 115}, {262, 115}, {292, 206}, {300, 270});
    add_cubic(line, {300, 270}, {308, 206}, {338, 115}, {371, 115});
    add_cubic(line, {371, 115}, {402, 115}, {394, 236}, {378.4, 306.5});
    const double radius = 122;
    // The centre puts both ends, 78.4 either side of x = 300 at y = 306.5, on the circle: it lies
    // sqrt(122² − 78.4²), about 93.5, below the chord.
    const Point centre{300, 306.5 + std::sqrt(radius * radius - 78.4 * 78.4)};
    const double from = std::atan2(306.5 - centre.y, 378.4 - centre.x);
    // Adding 2π makes `to` about 4.02 and `from` about −0.87, so the sweep passes π/2, the
    // circle's lowest point in y-down coordinates, instead of taking the short way over the top.
    const double to = std::atan2(306.5 - centre.y, 221.6 - centre.x) + 2 * std::numbers::pi;
    for (int i = 1; i <= 64; ++i) {
        double angle = from + (to - from) * i / 64.0;
        line.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return line;
}

std::vector<Point> star() {
    // Four quadratics whose control points sit near the centre (300, 386) pull the sides inward
    // into points; the last one ends at the start, closing the outline.
    std::vector<Point> outline{{300, 334}};
    add_quadratic(outline, {300, 334}, {306, 380}, {352, 386});
    add_quadratic(outline, {352, 386}, {306, 392}, {300, 438});
    add_quadratic(outline, {300, 438}, {294, 392}, {248, 386});
    add_quadratic(outline, {248, 386}, {294, 380}, {300, 334});
    return outline;
}

bool in_rounded_square(Point p) {
    if (p.x < 0 || p.y < 0 || p.x > kUnits || p.y > kUnits) return false;
    // Distance beyond the inner square 150..450, zero inside it: at (10, 10) both are 140, and
    // 39200 > 22500 puts the point outside the corner.
    double dx = std::max({kCorner - p.x, 0.0, p.x - (kUnits - kCorner)});
    double dy = std::max({kCorner - p.y, 0.0, p.y - (kUnits - kCorner)});
    return dx * dx + dy * dy <= kCorner * kCorner;
}

bool near_line(const std::vector<Point>& line, Point p) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        Point a = line[i - 1], b = line[i];
        double vx = b.x - a.x, vy = b.y - a.y;
        double length = vx * vx + vy * vy;
        // The projection is clamped to the segment, and a zero-length segment measures from a.
        double t = length > 0 ? std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / length, 0.0, 1.0) : 0.0;
        double dx = a.x + t * vx - p.x, dy = a.y + t * vy - p.y;
        if (dx * dx + dy * dy <= kStrokeHalf * kStrokeHalf) return true;
    }
    return false;
}

bool inside(const std::vector<Point>& outline, Point p) {
    bool in = false;
    // Even-odd ray casting: j trails i, so the first pair joins the last point to the first.
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        Point a = outline[i], b = outline[j];
        // The straddle test ensures a.y and b.y differ, so the division never divides by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

}  // namespace

std::vector<std::uint32_t> app_icon_pixels(int size) {
    if (size <= 0) return {};
    const auto mark = loops();
    const auto sparkle = star();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    // For size 16, one pixel spans 37.5 units, and the offsets put samples at 1/8, 3/8, 5/8 and
    // 7/8 of it.
    const double scale = kUnits / size;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int covered = 0, white = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    Point p{(column + (sx + 0.5) / kSamples) * scale, (row + (sy + 0.5) / kSamples) * scale};
                    if (!in_rounded_square(p)) continue;
                    ++covered;
                    if (near_line(mark, p) || inside(sparkle, p)) ++white;
                }
            }
            // Pixels with no covered sample stay 0, fully transparent.
            if (covered == 0) continue;
            // Straight alpha: the colour is the mix of the covered samples, the alpha their share.
            auto channel = [&](int shift) {
                int green = (kGreen >> shift) & 0xFF, light = (kWhite >> shift) & 0xFF;
                // With 16 covered and 4 white, red is (90 × 12 + 255 × 4) / 16 = 131.
                return static_cast<std::uint32_t>((green * (covered - white) + light * white) / covered);
            };
            // 8 of 16 samples covered give alpha 127.
            std::uint32_t alpha = static_cast<std::uint32_t>(255 * covered / (kSamples * kSamples));
            pixels[static_cast<std::size_t>(row) * size + column] =
                (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
        }
    }
    return pixels;
}

}  // namespace dw::winshell
