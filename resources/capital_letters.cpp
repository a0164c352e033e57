/*
 * Draws short words in capitals from a table of stroke glyphs, so that pictures need no font.
 * Glyph coordinates are in units of the capital height. DrawCapitals scales them, offsets them by
 * half the pen and advances along x. CapitalsWidth sums the same advances so callers can measure
 * text before drawing it. A letter missing from the table takes a fixed gap.
 */
#include "capital_letters.h"

#include <cwctype>
#include <utility>

namespace res {
namespace {

// A glyph's strokes in units of its capital height (y downwards, 0 at the
// top, 1 at the base line), along the middle of the stroke.
struct Stroke {
    enum Kind { Polyline, Arc, Ellipse } kind = Polyline;
    std::vector<Point> points = {};
    Point center = {};
    double radius = 0;    // arc; ellipse: horizontal
    double radiusY = 0;   // ellipse
    double start = 0;     // arc, degrees
    double end = 0;
};

struct Glyph {
    wchar_t letter;
    double width;
    std::vector<Stroke> strokes;
};

Stroke line(std::vector<Point> points)
{
    Stroke stroke;
    stroke.points = std::move(points);
    return stroke;
}

Stroke arc(Point center, double radius, double start, double end)
{
    Stroke stroke;
    stroke.kind = Stroke::Arc;
    stroke.center = center;
    stroke.radius = radius;
    stroke.start = start;
    stroke.end = end;
    return stroke;
}

Stroke ellipse(Point center, double rx, double ry)
{
    Stroke stroke;
    stroke.kind = Stroke::Ellipse;
    stroke.center = center;
    stroke.radius = rx;
    stroke.radiusY = ry;
    return stroke;
}

const std::vector<Glyph>& glyphs()
{
    static const std::vector<Glyph> table = {
        {L'I', 0.0, {line({{0, 0}, {0, 1}})}},
        {L'L', 0.55, {line({{0, 0}, {0, 1}, {0.55, 1}})}},
        {L'M', 0.9, {line({{0, 1}, {0, 0}, {0.45, 0.62}, {0.9, 0}, {0.9, 1}})}},
        {L'O', 0.9, {ellipse({0.45, 0.5}, 0.45, 0.5)}},
        {L'Q', 0.9, {ellipse({0.45, 0.5}, 0.45, 0.5), line({{0.56, 0.72}, {0.92, 1.04}})}},
        {L'R', 0.7,
         {line({{0, 1}, {0, 0}, {0.4, 0}}), arc({0.4, 0.27}, 0.27, -90, 90), line({{0.4, 0.54}, {0, 0.54}}),
          line({{0.32, 0.54}, {0.7, 1}})}},
        {L'U', 0.75, {line({{0, 0}, {0, 0.62}}), arc({0.375, 0.625}, 0.375, 0, 180), line({{0.75, 0}, {0.75, 0.62}})}},
    };
    return table;
}

const Glyph* glyphOf(wchar_t letter)
{
    // Folds case with towupper and scans the seven entries in order. Unknown letters and spaces
    // return null.
    const auto upper = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(letter)));
    for (const Glyph& glyph : glyphs())
        if (glyph.letter == upper)
            return &glyph;
    return nullptr;
}

constexpr double kGapWidth = 0.6;  // a letter without strokes, and a space
constexpr double kSpacing = 0.28;  // between letters

} // namespace

double CapitalsWidth(std::wstring_view text, double height, double stroke)
{
    // Scaling by height minus stroke keeps half the pen on each side within height. Example:
    // height 20 and stroke 3 give scale 17. "LI" then measures 0.55 × 17 + 3 = 12.35, plus 0.28 ×
    // 20 = 5.6 spacing, plus 0 + 3 for I, which is 20.95 in all.
    const double scale = height - stroke;
    double width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = glyphOf(text[i]);
        width += glyph == nullptr ? kGapWidth * scale : glyph->width * scale + stroke;
        if (i + 1 < text.size())
            width += kSpacing * height;
    }
    return width;
}

void DrawCapitals(PixelCanvas& canvas, std::wstring_view text, Point origin, double height, double stroke, Color color)
{
    const double scale = height - stroke;
    double x = origin.x;
    for (wchar_t letter : text) {
        const Glyph* glyph = glyphOf(letter);
        if (glyph == nullptr) {
            x += kGapWidth * scale + kSpacing * height;
            continue;
        }
        // Maps a glyph point to canvas pixels, offset by half the stroke so that the pen's outer
        // edge, not its centre, sits at origin.
        auto at = [&](Point p) { return Point{x + stroke / 2 + p.x * scale, origin.y + stroke / 2 + p.y * scale}; };
        for (const Stroke& s : glyph->strokes) {
            switch (s.kind) {
            case Stroke::Polyline: {
                std::vector<Point> points;
                for (const Point& p : s.points)
                    points.push_back(at(p));
                canvas.StrokePolyline(points, stroke, color);
                break;
            }
            case Stroke::Arc:
                canvas.StrokeArc(at(s.center), s.radius * scale, s.start, s.end, stroke, color);
                break;
            case Stroke::Ellipse:
                canvas.StrokeEllipse(at(s.center), s.radius * scale, s.radiusY * scale, stroke, color);
                break;
            }
        }
        // Advances by the same amounts CapitalsWidth adds, except that it also adds spacing after
        // the last letter, which CapitalsWidth leaves out.
        x += glyph->width * scale + stroke + kSpacing * height;
    }
}

} // namespace res
