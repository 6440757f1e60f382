#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"
#include "sharpness/chart_series_sink.h"

// The steps that the slanted-edge measurements (SFR and MTF) share: the
// border scan, the turn that puts the bright side on the right, the edge
// centroid of each row, the line fitted through the centroids and the
// plateaus of the edge-spread function (ESF).

// What both measurements say of a region they cannot use, and their
// warning about plateaus too close together.
extern const char* const kNotValidMtfPattern;  // "not a valid MTF pattern"

// Luminance of a pixel as the edge measurements use it: GrayValue.
inline double Luminance(const RGBTriple& p) { return GrayValue(p.red, p.green, p.blue); }

// Maximum step and average of one border, over packed colour values.
struct BorderStats {
  int64_t maxStep = 0;
  int64_t average = 0;
};

struct BorderScan {
  BorderStats bottom;
  BorderStats top;
  BorderStats right;
  BorderStats left;

  int64_t MaxStepSum() const { return bottom.maxStep + top.maxStep + right.maxStep + left.maxStep; }
};

// Scans the bottom row, the top row, the right column and the left column
// (each at least 2 pixels long). Along a border p(0)..p(n-1): the largest
// |p(i) - p(i-1)| and the sum of p(1)..p(n-1) divided by n - 1 (integer
// division; the first pixel is not summed).
BorderScan ScanBorders(const PixelBuffer& buffer);

enum class EdgeTurn { MirrorColumns, RotateLeft90, RotateRight90 };

void ApplyEdgeTurn(PixelBuffer& buffer, EdgeTurn turn);

// Brings the border with the largest average to the right. Four tests in
// the order left, right, bottom, top; each applies when the largest average
// is that border's, so on a tie several turns follow one another, judged on
// the statistics of the untouched region. A test passes |turn| its
// transform (left: mirror; right: none; bottom: rotate left; top: rotate
// right) and then requires min/max of the maximum steps across the new
// edge direction (top and bottom after left or right, left and right after
// bottom or top) to be at least 0.3; two steps of 0 count as below. False
// at the first test that fails, after its transform.
bool TurnBrightSideRight(const BorderScan& scan, const std::function<void(EdgeTurn)>& turn);

// The checks before an edge is fitted: the region is at least 10 x 10
// ("Array at least 10*10"), its borders differ somewhere and it can be
// turned so that its bright side is on the right (else "not a valid MTF
// pattern"). The message when a check fails, with the buffer possibly
// turned; none when the region is fit for the fit.
std::optional<QString> SizeAndTurnProblem(PixelBuffer& region);

// The same checks; false after logging the message.
bool CheckSizeAndTurn(PixelBuffer& region, ResultLog& log);

// The edge line row = a + b * column of an upright region (bright side on
// the right, edge from top to bottom).
struct EdgeLine {
  double a = 0;
  double b = 0;
  // The column where the line crosses |row|.
  double ColumnAt(double row) const { return (row - a) / b; }
};

enum class EdgeFitResult {
  Ok,
  RowWithoutStep,   // a row whose luminance never changes
  SlopeOutOfRange,  // |b| > 180 or |b| < 2 (b is still set)
};

// The centroid of each row over the luminance steps above half the row's
// largest step, and the least-squares line of the row index on the
// centroid: b = (n Sxy - Sx Sy) / (n Sxx - Sx^2), 99999 when that
// denominator is 0; a = H/2 - b * mean centroid.
EdgeFitResult FitEdgeLine(const PixelBuffer& buffer, EdgeLine& line);

// The rounded columns of the line on the top row, the bottom row and the
// middle row (H div 2) of a region |height| rows high.
struct EdgeColumns {
  int64_t top = 0;
  int64_t bottom = 0;
  int64_t mid = 0;
};
EdgeColumns EdgeColumnsOf(const EdgeLine& line, int height);

// ---- plateaus of an edge-spread function

// The dark and the bright plateau of an ESF sorted by X: with q =
// Trunc((n - 1) / 4), the mean level of samples 0..q and of samples
// 3q..n-1. The samples between q and 3q hold the edge itself.
struct EsfPlateaus {
  size_t quarter = 0;  // q
  double dark = 0;
  double bright = 0;
};

// The plateaus of |samples| (at least one).
EsfPlateaus PlateausOf(const std::vector<float_XY0>& samples);

// Plateaus fewer than this many levels apart leave too little contrast for
// a trustworthy rise: the measurements warn with kNotValidMtfPattern and
// measure on.
constexpr double kPlateauWarningLevels = 50;

inline bool PlateausTooClose(const EsfPlateaus& plateaus) {
  return std::abs(plateaus.dark - plateaus.bright) < kPlateauWarningLevels;
}
