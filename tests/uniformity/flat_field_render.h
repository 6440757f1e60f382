#pragma once

#include <QPointF>
#include <cmath>
#include <random>
#include <vector>

#include "imaging/pixel_buffer.h"

// A flat field with known truth, as a camera delivers it: whole 8-bit
// levels with noise. Green falls off quadratically about the optical
// centre, red and blue drift linearly across the frame against green, soft
// Gaussian spots darken it, and a few pixels are stuck.
struct SpotTruth {
  double x, y;       // centre, pixels (pixel x covers x to x + 1)
  double diameter;   // full width at half depth, pixels
  double contrast;   // depth, fraction (0.05 = 5 %); negative for a bright spot
};

struct StuckTruth {
  int x, y;
  RGBTriple value;  // what the pixel is stuck at
};

struct FieldRecipe {
  int width = 640;
  int height = 480;
  double level = 200;          // green at the optical centre
  QPointF centre{320, 240};    // optical centre
  double cornerFalloff = 0;    // 1 - level at the farthest frame corner / level at the centre
  double redDrift = 0;         // R/G = 0.9 (1 + redDrift (x - W/2) / W)
  double blueDrift = 0;        // B/G = 0.8 (1 + blueDrift (y - H/2) / H)
  double noise = 0;            // sigma per channel, levels
  std::vector<SpotTruth> spots;
  std::vector<StuckTruth> stuck;
  unsigned seed = 1;
};

// The red, green and blue of the field before noise and rounding.
struct FieldLevels {
  double red, green, blue;
};

inline FieldLevels FieldAt(const FieldRecipe& f, int x, int y) {
  const double px = x + 0.5, py = y + 0.5;
  double farthest = 0;
  for (QPointF corner : {QPointF(0, 0), QPointF(f.width, 0), QPointF(0, f.height), QPointF(f.width, f.height)})
    farthest = std::max(farthest, std::pow(corner.x() - f.centre.x(), 2) + std::pow(corner.y() - f.centre.y(), 2));
  const double r2 = std::pow(px - f.centre.x(), 2) + std::pow(py - f.centre.y(), 2);
  double g = f.level * (1 - f.cornerFalloff * r2 / farthest);
  for (const SpotTruth& s : f.spots) {
    const double sigma = s.diameter / 2.3548;
    g *= 1 - s.contrast * std::exp(-(std::pow(px - s.x, 2) + std::pow(py - s.y, 2)) / (2 * sigma * sigma));
  }
  const double red = g * 0.9 * (1 + f.redDrift * (px - f.width / 2.0) / f.width);
  const double blue = g * 0.8 * (1 + f.blueDrift * (py - f.height / 2.0) / f.height);
  return {red, g, blue};
}

inline uint8_t Quantise(double level) { return static_cast<uint8_t>(std::clamp(std::nearbyint(level), 0.0, 255.0)); }

inline PixelBuffer RenderField(const FieldRecipe& f) {
  PixelBuffer field = NewPixelBuffer(f.width, f.height);
  std::mt19937 random(f.seed);
  std::normal_distribution<double> noise(0, f.noise > 0 ? f.noise : 1);
  const auto n = [&] { return f.noise > 0 ? noise(random) : 0.0; };
  for (int y = 0; y < f.height; ++y) {
    RGBTriple* row = Row(field, y);
    for (int x = 0; x < f.width; ++x) {
      const FieldLevels l = FieldAt(f, x, y);
      row[x] = {Quantise(l.blue + n()), Quantise(l.green + n()), Quantise(l.red + n())};
    }
  }
  for (const StuckTruth& s : f.stuck) Row(field, s.y)[s.x] = s.value;
  return field;
}

// A 320 x 240 field falling off about (170, 110), with a hot pixel on the
// left border, a dead one inside and a dark spot 12 pixels across: the field
// the window and the command-line tests measure.
inline FieldRecipe SmallFieldWithDefects() {
  FieldRecipe f;
  f.width = 320;
  f.height = 240;
  f.centre = QPointF(170, 110);
  f.cornerFalloff = 0.4;
  f.noise = 1.5;
  f.stuck = {{0, 100, {255, 255, 255}}, {200, 50, {0, 0, 0}}};
  f.spots = {{90, 160, 12, 0.06}};
  return f;
}
