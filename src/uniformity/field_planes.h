#pragma once

#include <vector>

#include "imaging/pixel_buffer.h"

// Levels of a plane as floats, row by row from the top.
struct FloatPlane {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  float& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
  float At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// Luminance 0.299 R + 0.587 G + 0.114 B, unrounded.
inline double Luma(const RGBTriple& p) { return 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue; }

// What one pass over a flat field gathers.
struct FieldPlanes {
  // Mean luminance of every 2 x 2 block (the last column and row hold one
  // pixel across when the side is odd).
  FloatPlane halfLuma;
  // Channel means of a grid of zones; zone column i spans pixels
  // i*W/columns to (i+1)*W/columns.
  int zoneColumns = 0;
  int zoneRows = 0;
  std::vector<double> zoneRed, zoneGreen, zoneBlue;
  // Mean green and luminance of whole cells of cellSize x cellSize pixels
  // from the top-left corner.
  int cellSize = 0;
  int cellColumns = 0;
  int cellRows = 0;
  std::vector<double> cellGreen, cellLuma;
};

// Reads |field| once. |cellSize| is even and at most the shorter side.
FieldPlanes ReadFieldPlanes(const PixelBuffer& field, int zoneColumns, int zoneRows, int cellSize);
