#pragma once

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "imaging/pixel_buffer.h"

// Slanted edges built analytically: a straight edge between a dark and a
// bright grey, blurred by a Gaussian across the edge; each pixel holds the
// average of the blurred step over its square, rounded to a grey level.

// Where the bright side lies.
enum class BrightSide { Right, Left, Bottom, Top };

struct SlantedEdgeShape {
  int width = 100;
  int height = 100;
  // Angle of the edge from vertical in the upright frame (bright side on the
  // right): positive when the edge moves right going down.
  double tiltDegrees = 5;
  double sigma = 1;           // blur across the edge, pixels
  double edgeOffset = 0;      // shift of the edge to the right of the centre, upright frame
  int dark = 40;
  int bright = 200;
  BrightSide side = BrightSide::Right;
};

namespace slanted_edge_detail {

inline double Phi(double t) { return 0.5 * std::erfc(-t / std::sqrt(2.0)); }
inline double SmallPhi(double t) { return std::exp(-t * t / 2) / std::sqrt(2 * M_PI); }
// First and second antiderivatives of Phi.
inline double Phi1(double t) { return t * Phi(t) + SmallPhi(t); }
inline double Phi2(double t) { return (t * t + 1) / 2 * Phi(t) + t * SmallPhi(t) / 2; }

// Mean of Phi(a + b u + c v) over the unit square (u, v in [0, 1]).
inline double SquareMean(double a, double b, double c) {
  if (std::abs(c) < 1e-12) {
    if (std::abs(b) < 1e-12) return Phi(a);
    return (Phi1(a + b) - Phi1(a)) / b;
  }
  if (std::abs(b) < 1e-12) return (Phi1(a + c) - Phi1(a)) / c;
  return (Phi2(a + b + c) - Phi2(a + b) - Phi2(a + c) + Phi2(a)) / (b * c);
}

}  // namespace slanted_edge_detail

// The level of pixel (x, y) of the edge before rounding: the dark level plus
// the contrast times the blurred step averaged over the pixel's square. The
// upright frame is the region turned so that the bright side is on the
// right; the measurements turn the buffer back into exactly that frame.
inline double SlantedEdgeLevel(const SlantedEdgeShape& shape, int x, int y) {
  using namespace slanted_edge_detail;
  const bool across = shape.side == BrightSide::Bottom || shape.side == BrightSide::Top;
  const int uprightWidth = across ? shape.height : shape.width;
  const int uprightHeight = across ? shape.width : shape.height;
  const double t = shape.tiltDegrees * M_PI / 180;
  const double cu = uprightWidth / 2.0 + shape.edgeOffset;
  const double cv = uprightHeight / 2.0;
  // Distance from the edge toward the bright side, in blur units:
  // ((u - cu) cos t - (v - cv) sin t) / sigma over the pixel's square.
  const double b = std::cos(t) / shape.sigma;
  const double c = -std::sin(t) / shape.sigma;
  int u = x, v = y;
  switch (shape.side) {
    case BrightSide::Right: break;
    case BrightSide::Left: u = shape.width - 1 - x; break;
    case BrightSide::Bottom: u = y, v = shape.width - 1 - x; break;
    case BrightSide::Top: u = shape.height - 1 - y, v = x; break;
  }
  const double a = ((u - cu) * std::cos(t) - (v - cv) * std::sin(t)) / shape.sigma;
  return shape.dark + (shape.bright - shape.dark) * SquareMean(a, b, c);
}

// The edge as a buffer of |shape.width| x |shape.height| pixels, each level
// rounded to a grey.
inline PixelBuffer SlantedEdge(const SlantedEdgeShape& shape) {
  PixelBuffer buffer = NewPixelBuffer(shape.width, shape.height);
  for (int y = 0; y < shape.height; ++y) {
    RGBTriple* row = Row(buffer, y);
    for (int x = 0; x < shape.width; ++x) {
      const double level = SlantedEdgeLevel(shape, x, y);
      const auto grey = static_cast<uint8_t>(std::clamp<int64_t>(Round(level), 0, 255));
      row[x] = RGBTriple{grey, grey, grey};
    }
  }
  return buffer;
}

// A |width| x |height| mid-grey picture holding a 100 x 100 slanted edge
// (tilted |tiltDegrees|, blurred by |sigma|) with its top-left corner at
// |corner|: the scene the window and command-line tests measure.
inline PixelBuffer PictureWithEdge(int width, int height, QPoint corner, double tiltDegrees,
                                   double sigma) {
  PixelBuffer picture = NewPixelBuffer(width, height);
  picture.fill(QColor(120, 120, 120));
  SlantedEdgeShape shape;
  shape.tiltDegrees = tiltDegrees;
  shape.sigma = sigma;
  const PixelBuffer edge = SlantedEdge(shape);
  for (int y = 0; y < edge.height(); ++y)
    for (int x = 0; x < edge.width(); ++x) Row(picture, corner.y() + y)[corner.x() + x] = Row(edge, y)[x];
  return picture;
}

// A slanted edge whose red, green and blue edges lie |shiftR|, |shiftG|,
// |shiftB| pixels to the right of the shape's edge (upright frame): a
// colour fringe of known size.
inline PixelBuffer FringedEdge(SlantedEdgeShape shape, double shiftR, double shiftG, double shiftB) {
  PixelBuffer buffer = NewPixelBuffer(shape.width, shape.height);
  const double base = shape.edgeOffset;
  const auto level = [&](double shift, int x, int y) {
    shape.edgeOffset = base + shift;
    return static_cast<uint8_t>(std::clamp<int64_t>(Round(SlantedEdgeLevel(shape, x, y)), 0, 255));
  };
  for (int y = 0; y < shape.height; ++y) {
    RGBTriple* row = Row(buffer, y);
    for (int x = 0; x < shape.width; ++x)
      row[x] = RGBTriple{level(shiftB, x, y), level(shiftG, x, y), level(shiftR, x, y)};
  }
  return buffer;
}
