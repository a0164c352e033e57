/*
 * Every fill and stroke reduces to fillShape. It walks the shape's bounding box clipped to the
 * canvas, counts how many of 16 sample points per pixel the shape's inside test accepts, and
 * blends the colour by that share with a straight-alpha over operation. Channels are kept as
 * doubles in 0..1 and turn into packed 32-bit pixels only in Pixels.
 */
#include "pixel_canvas.h"

#include <algorithm>
#include <cmath>

namespace res {
namespace {

constexpr int kSamples = 4;  // per pixel and direction
constexpr double kPi = 3.14159265358979323846;

// Returns the distance from (x, y) to the nearest point of segment ab. t projects the point onto
// the line and is clamped to 0..1, so beyond an end the distance is to that end. A zero-length
// segment yields the distance to a.
double distanceToSegment(double x, double y, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared == 0 ? 0 : ((x - a.x) * dx + (y - a.y) * dy) / lengthSquared;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Even-odd rule.
bool insidePolygon(double x, double y, const std::vector<Point>& corners)
{
    bool inside = false;
    // j trails i by one and starts at the last corner, so every edge, the closing one included, is
    // tested once.
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const Point& a = corners[i];
        const Point& b = corners[j];
        // An edge counts only if it straddles the horizontal line through y, which also skips
        // horizontal edges and their zero division; the crossing must lie right of the point.
        // Example: for the unit square and (0.5, 0.5), only the edge at x = 1 counts, giving one
        // crossing, so the point is inside.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

} // namespace

// Negative sizes give an empty canvas, and all four channels start at 0, so every pixel is
// transparent.
PixelCanvas::PixelCanvas(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_channels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4, 0.0)
{
}

void PixelCanvas::FillVerticalGradient(Color top, Color bottom)
{
    for (int y = 0; y < m_height; ++y) {
        // t is 0 on the first row and 1 on the last; a single row gets the top colour without
        // dividing by zero.
        const double t = m_height <= 1 ? 0 : static_cast<double>(y) / (m_height - 1);
        const double channels[4] = {(top.r + (bottom.r - top.r) * t) / 255.0, (top.g + (bottom.g - top.g) * t) / 255.0,
                                    (top.b + (bottom.b - top.b) * t) / 255.0, (top.a + (bottom.a - top.a) * t) / 255.0};
        for (int x = 0; x < m_width; ++x)
            std::copy_n(channels, 4, &m_channels[(static_cast<std::size_t>(y) * m_width + x) * 4]);
    }
}

void PixelCanvas::FillRect(double left, double top, double right, double bottom, Color color)
{
    fillShape(left, top, right, bottom, color,
              [&](double x, double y) { return x >= left && x < right && y >= top && y < bottom; });
}

void PixelCanvas::FillRoundedRect(double left, double top, double right, double bottom, double radius, Color color)
{
    fillShape(left, top, right, bottom, color, [&](double x, double y) {
        // This is the nearest point of the rectangle shrunk by radius on each side. Only points
        // within radius of it pass, which rounds the corners and keeps the edges straight.
        const double cx = std::clamp(x, left + radius, right - radius);
        const double cy = std::clamp(y, top + radius, bottom - radius);
        return x >= left && x < right && y >= top && y < bottom && std::hypot(x - cx, y - cy) <= radius;
    });
}

void PixelCanvas::FillCircle(Point center, double radius, Color color)
{
    fillShape(center.x - radius, center.y - radius, center.x + radius, center.y + radius, color,
              [&](double x, double y) { return std::hypot(x - center.x, y - center.y) <= radius; });
}

void PixelCanvas::FillPolygon(const std::vector<Point>& corners, Color color)
{
    if (corners.size() < 3)
        return;
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const Point& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    fillShape(left, top, right, bottom, color, [&](double x, double y) { return insidePolygon(x, y, corners); });
}

void PixelCanvas::StrokeLine(Point from, Point to, double width, Color color)
{
    StrokePolyline({from, to}, width, color);
}

void PixelCanvas::StrokePolyline(const std::vector<Point>& points, double width, Color color)
{
    if (points.empty())
        return;
    const double half = width / 2;
    double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // One shape, so that joints are not blended twice.
    fillShape(left - half, top - half, right + half, bottom + half, color, [&](double x, double y) {
        if (points.size() == 1)
            return std::hypot(x - points[0].x, y - points[0].y) <= half;
        for (std::size_t i = 1; i < points.size(); ++i)
            if (distanceToSegment(x, y, points[i - 1], points[i]) <= half)
                return true;
        return false;
    });
}

void PixelCanvas::StrokeEllipse(Point center, double rx, double ry, double width, Color color)
{
    const double half = width / 2;
    const double scale = std::min(rx, ry);
    fillShape(center.x - rx - half, center.y - ry - half, center.x + rx + half, center.y + ry + half, color,
              [&](double x, double y) {
                  // d is 1 on the ellipse. Scaling its offset by the smaller radius turns it into
                  // roughly a distance in pixels, exact for a circle.
                  const double d = std::hypot((x - center.x) / rx, (y - center.y) / ry);
                  return std::abs(d - 1) * scale <= half;
              });
}

void PixelCanvas::StrokeArc(Point center, double radius, double start, double end, double width, Color color)
{
    const double half = width / 2;
    // These are the arc's end points; discs of half the width around them make the round caps.
    const Point first{center.x + radius * std::cos(start * kPi / 180), center.y + radius * std::sin(start * kPi / 180)};
    const Point last{center.x + radius * std::cos(end * kPi / 180), center.y + radius * std::sin(end * kPi / 180)};
    fillShape(center.x - radius - half, center.y - radius - half, center.x + radius + half, center.y + radius + half,
              color, [&](double x, double y) {
                  if (std::hypot(x - first.x, y - first.y) <= half || std::hypot(x - last.x, y - last.y) <= half)
                      return true;
                  if (std::abs(std::hypot(x - center.x, y - center.y) - radius) > half)
                      return false;
                  // atan2 gives -180..180 degrees, clockwise on screen because y grows downwards.
                  // Whole turns are added until the angle reaches start, so an arc from 350 to 370
                  // also covers 0..10.
                  double angle = std::atan2(y - center.y, x - center.x) * 180 / kPi;
                  while (angle < start)
                      angle += 360;
                  return angle <= end;
              });
}

void PixelCanvas::fillShape(double left, double top, double right, double bottom, Color color,
                            const std::function<bool(double, double)>& inside)
{
    // The box is widened to whole pixels plus one pixel right and below, then clipped to the
    // canvas. A box wholly outside the canvas leaves the loops empty.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(m_width, static_cast<int>(std::ceil(right)) + 1);
    const int y1 = std::min(m_height, static_cast<int>(std::ceil(bottom)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples))
                        ++hits;
            if (hits != 0)
                blend(x, y, color, static_cast<double>(hits) / (kSamples * kSamples));
        }
    }
}

void PixelCanvas::blend(int x, int y, Color color, double coverage)
{
    double* pixel = &m_channels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    // The source's alpha is its coverage times its own alpha. Each colour is the alpha-weighted
    // mix divided by the result's alpha, and a result with no alpha leaves the pixel as it was.
    const double alpha = coverage * color.a / 255.0;
    const double outAlpha = alpha + pixel[3] * (1 - alpha);
    if (outAlpha <= 0)
        return;
    const double source[3] = {color.r / 255.0, color.g / 255.0, color.b / 255.0};
    for (int c = 0; c < 3; ++c)
        pixel[c] = (source[c] * alpha + pixel[c] * pixel[3] * (1 - alpha)) / outAlpha;
    pixel[3] = outAlpha;
}

ui::ImagePixels PixelCanvas::Pixels() const
{
    ui::ImagePixels image;
    image.width = m_width;
    image.height = m_height;
    image.pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    auto channel = [](double value) { return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const double* p = &m_channels[i * 4];
        // Packs alpha, red, green and blue from the high byte down, not premultiplied.
        image.pixels[i] = channel(p[3]) << 24 | channel(p[0]) << 16 | channel(p[1]) << 8 | channel(p[2]);
    }
    return image;
}

} // namespace res
