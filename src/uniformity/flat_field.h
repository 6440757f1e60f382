#pragma once

#include <QPoint>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// Flat-field tests of a camera module on a picture of an evenly lit field:
// shading (corners against the centre, the falloff along the diagonals),
// the optical centre, colour shading over a grid of zones, stuck pixels and
// soft blemishes. Every figure is measured on the whole picture it is given.

// Where the falloff is read: the mean luminance (0.299 R + 0.587 G +
// 0.114 B, unrounded) of a box W/10 x H/10 at the centre and in each corner.
enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

struct ShadingFigures {
  double centreBox = 0;                 // mean luminance of the centre box
  std::array<double, 4> cornerRatios{};  // corner box / centre box, in Corner order
  double minCornerRatio = 0;
  // Luminance relative to the centre box along the diagonal from the
  // top-left to the bottom-right corner and from the top-right to the
  // bottom-left one, at evenly spaced points (the first at the first corner).
  std::vector<double> diagonalDown;
  std::vector<double> diagonalUp;
};

// The peak of the smooth surface fitted to the green channel.
struct OpticalCentre {
  double x = 0;   // pixels from the left edge
  double y = 0;   // pixels from the top edge
  double dx = 0;  // offset from the frame centre (W/2, H/2), pixels
  double dy = 0;
};

// R/G and B/G per zone of the grid, row by row from the top left, and the
// largest deviation of any zone from the centre zone, in percent.
struct ColourShading {
  int columns = 0;
  int rows = 0;
  std::vector<double> redToGreen;
  std::vector<double> blueToGreen;
  double maxRedDeviation = 0;
  double maxBlueDeviation = 0;
  double MaxDeviation() const { return std::max(maxRedDeviation, maxBlueDeviation); }
};

enum class DefectKind { Hot, Dead };

// A single pixel far above (hot) or below (dead) its neighbours.
struct StuckPixel {
  int x = 0;
  int y = 0;
  DefectKind kind = DefectKind::Hot;
  std::array<double, 3> neighbourhood{};  // median of the neighbours: blue, green, red
};

// A soft spot against the local shading.
struct Blemish {
  double x = 0;         // centre, pixels
  double y = 0;
  double diameter = 0;  // full width at half contrast, pixels
  double contrast = 0;  // depth (dark) or height (bright) against the local level, percent
  bool dark = true;
};

// The luminance relative to the centre box on a coarse grid of cells, for a
// false-colour picture of the shading.
struct ShadingMap {
  int columns = 0;
  int rows = 0;
  int cellSize = 0;  // pixels per cell side; pixels beyond the last whole cell are left out
  std::vector<double> relative;
};

// One tested limit: whether it passed and its line ("PASS min corner ratio
// 0.612 >= 0.55").
struct LimitVerdict {
  bool pass = true;
  QString line;
};

// Why a picture gives no flat-field figures.
enum class FlatFieldFailure {
  TooSmall,     // less than 20 x 20 pixels
  DarkCentre,   // the centre box is black or a zone has no green: no ratio to take
};

QString FlatFieldFailureText(FlatFieldFailure failure);

struct FlatFieldResult {
  std::optional<FlatFieldFailure> failure;  // set when nothing was measured
  int width = 0;
  int height = 0;
  std::optional<ShadingFigures> shading;
  std::optional<OpticalCentre> opticalCentre;  // absent when the field has no peak inside the frame
  QString noOpticalCentre;                     // why it is absent
  std::optional<ColourShading> colourShading;
  std::vector<StuckPixel> stuckPixels;        // in row order
  std::vector<Blemish> blemishes;             // darkest and brightest first
  ShadingMap map;
  std::vector<LimitVerdict> verdicts;         // one per limit set

  bool Ok() const { return !failure.has_value(); }
  // Measured and within every limit set.
  bool Pass() const;
};

FlatFieldResult MeasureFlatField(const PixelBuffer& field);

// ---- limits

// The lower and upper limits a line sets on the figures; an absent limit is
// not tested.
struct FlatFieldLimits {
  std::optional<double> minCornerRatio;
  std::optional<double> maxCentreOffset;     // pixels from the frame centre
  std::optional<double> maxColourShading;    // percent
  std::optional<int> maxStuckPixels;
  std::optional<int> maxBlemishes;
  std::optional<double> maxBlemishContrast;  // percent

  bool Any() const;
};

// The section of the settings file that holds the limits.
extern const char* const kFlatFieldSection;

// The limits of the settings file |path|; an empty key or a missing
// section sets none. SettingsError naming section, key and value when a
// value is not a number in range.
FlatFieldLimits ReadFlatFieldLimits(const QString& path);

// Tests every limit that is set, in the order of FlatFieldLimits, into
// |result|'s verdicts. A limit whose figure was not measured (no optical
// centre) fails; a failed measurement gets no verdicts.
void ApplyFlatFieldLimits(FlatFieldResult& result, const FlatFieldLimits& limits);

// ---- the command

QString DefectKindName(DefectKind kind);  // "hot", "dead"

// The result-log lines of a flat-field run: a heading, the shading, the
// optical centre, the colour shading, the stuck pixels, the blemishes and a
// PASS/FAIL line per limit set (or the failure). The window and the
// command-line tool both print through this function.
void ReportFlatField(const FlatFieldResult& result, ResultLog& log);
