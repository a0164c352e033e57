// A small drawing surface for the program's own pictures: filled and
// stroked shapes with smooth edges on 32-bit pixels. Each shape is sampled
// 4 × 4 times per pixel and blended over what is there.
#pragma once

#include "platform/ui/resource_image.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace res {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
};

struct Point {
    double x = 0;
    double y = 0;
};

class PixelCanvas {
public:
    // A transparent canvas.
    PixelCanvas(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The whole canvas from `top` to `bottom`, replacing what is there.
    void FillVerticalGradient(Color top, Color bottom);
    void FillRect(double left, double top, double right, double bottom, Color color);
    void FillRoundedRect(double left, double top, double right, double bottom, double radius, Color color);
    void FillCircle(Point center, double radius, Color color);
    void FillPolygon(const std::vector<Point>& corners, Color color);
    // Lines and arcs have round ends; a polyline's joints are round too.
    void StrokeLine(Point from, Point to, double width, Color color);
    void StrokePolyline(const std::vector<Point>& points, double width, Color color);
    // An ellipse's outline of radii rx and ry.
    void StrokeEllipse(Point center, double rx, double ry, double width, Color color);
    // Angles in degrees, clockwise from the right (y grows downwards),
    // from `start` to `end` with start < end.
    void StrokeArc(Point center, double radius, double start, double end, double width, Color color);

    ui::ImagePixels Pixels() const;

private:
    // Blends `color` over every pixel of the box by the share of its
    // samples that `inside` accepts.
    void fillShape(double left, double top, double right, double bottom, Color color,
                   const std::function<bool(double, double)>& inside);
    void blend(int x, int y, Color color, double coverage);

    int m_width;
    int m_height;
    std::vector<double> m_channels;  // r, g, b, a per pixel in 0..1, not premultiplied
};

} // namespace res
