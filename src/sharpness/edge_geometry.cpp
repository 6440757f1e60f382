/*
 * Holds the geometry shared by the slanted-edge measurements. SizeAndTurnProblem scans the four
 * borders and uses their averages to mirror or rotate the region in place until the brightest
 * border is on the right. FitEdgeLine then finds a step centroid in each row and fits a
 * least-squares line through them. EdgeColumnsOf and PlateausOf read edge columns and ESF plateau
 * levels off these results.
 */
#include "sharpness/edge_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "imaging/buffer_ops.h"

const char* const kNotValidMtfPattern = "not a valid MTF pattern";

namespace {

// The mean level of samples[first..last].
double MeanLevel(const std::vector<float_XY0>& samples, size_t first, size_t last) {
  double sum = 0;
  for (size_t i = first; i <= last; ++i) sum += samples[i].Y;
  // The range is inclusive, so first..last holds last - first + 1 samples.
  return sum / static_cast<double>(last - first + 1);
}

template <typename PixelAt>
BorderStats ScanBorder(int n, PixelAt pixelAt) {
  BorderStats stats;
  int64_t sum = 0;
  // pixelAt(0) only seeds the first step and is not summed, so the divisor is n - 1 and n must be
  // at least 2. Values 5, 9, 7 give maxStep 4 and average (9 + 7) / 2 = 8, truncated by integer
  // division.
  int64_t previous = pixelAt(0);
  for (int i = 1; i < n; ++i) {
    const int64_t p = pixelAt(i);
    stats.maxStep = std::max(stats.maxStep, std::abs(p - previous));
    sum += p;
    previous = p;
  }
  stats.average = sum / (n - 1);
  return stats;
}

// min / max of two maximum steps; 0 when both are 0.
double StepRatio(int64_t a, int64_t b) {
  // The zero guard avoids 0/0, and returning 0 makes a border pair without any step fail the 0.3
  // test.
  if (std::max(a, b) == 0) return 0;
  return static_cast<double>(std::min(a, b)) / static_cast<double>(std::max(a, b));
}

}  // namespace

BorderScan ScanBorders(const PixelBuffer& pixels) {
  const int w = pixels.width();
  const int h = pixels.height();
  BorderScan scan;
  scan.bottom = ScanBorder(w, [&](int x) { return int64_t{PackTriple(Row(pixels, h - 1)[x])}; });
  scan.top = ScanBorder(w, [&](int x) { return int64_t{PackTriple(Row(pixels, 0)[x])}; });
  scan.right = ScanBorder(h, [&](int y) { return int64_t{PackTriple(Row(pixels, y)[w - 1])}; });
  scan.left = ScanBorder(h, [&](int y) { return int64_t{PackTriple(Row(pixels, y)[0])}; });
  return scan;
}

void ApplyEdgeTurn(PixelBuffer& buffer, EdgeTurn turn) {
  switch (turn) {
    case EdgeTurn::MirrorColumns: MirrorBufferColumns(buffer); break;
    case EdgeTurn::RotateLeft90: RotateBufferLeft90(buffer); break;
    case EdgeTurn::RotateRight90: RotateBufferRight90(buffer); break;
  }
}

bool TurnBrightSideRight(const BorderScan& scan, const std::function<void(EdgeTurn)>& turn) {
  const int64_t brightest =
      std::max({scan.left.average, scan.right.average, scan.bottom.average, scan.top.average});
  // Both ratios come from the untouched scan, even when a turn has already been applied.
  const bool topBottomOk = StepRatio(scan.top.maxStep, scan.bottom.maxStep) >= 0.3;
  const bool leftRightOk = StepRatio(scan.left.maxStep, scan.right.maxStep) >= 0.3;
  // On a tie several tests run in turn: if left and bottom share the largest average, the region
  // is mirrored and then rotated left.
  if (brightest == scan.left.average) {
    turn(EdgeTurn::MirrorColumns);
    if (!topBottomOk) return false;
  }
  // A bright right side needs no turn, only the top/bottom check.
  if (brightest == scan.right.average && !topBottomOk) return false;
  if (brightest == scan.bottom.average) {
    turn(EdgeTurn::RotateLeft90);
    if (!leftRightOk) return false;
  }
  if (brightest == scan.top.average) {
    turn(EdgeTurn::RotateRight90);
    if (!leftRightOk) return false;
  }
  return true;
}

std::optional<QString> SizeAndTurnProblem(PixelBuffer& region) {
  // The size is checked before the scan, so a refused small region stays untouched.
  if (std::min(region.width(), region.height()) < 10) return QStringLiteral("Array at least 10*10");
  const BorderScan scan = ScanBorders(region);
  // A zero sum means all four borders are uniform; the && short-circuits so such a region is never
  // turned.
  const bool ok = scan.MaxStepSum() != 0 &&
                  TurnBrightSideRight(scan, [&](EdgeTurn turn) { ApplyEdgeTurn(region, turn); });
  if (!ok) return QString(kNotValidMtfPattern);
  return std::nullopt;
}

bool CheckSizeAndTurn(PixelBuffer& region, ResultLog& log) {
  const std::optional<QString> problem = SizeAndTurnProblem(region);
  if (problem) log.Append(*problem);
  return !problem;
}

EdgeFitResult FitEdgeLine(const PixelBuffer& buffer, EdgeLine& line) {
  const int w = buffer.width();
  const int h = buffer.height();
  // Edge centroid of each row over the steps above half the row's largest.
  std::vector<double> steps(static_cast<size_t>(w));
  std::vector<double> centroids(static_cast<size_t>(h));
  for (int r = 0; r < h; ++r) {
    const RGBTriple* row = Row(buffer, r);
    // steps[j] is the change from column j-1 to j, so steps[0] stays 0 and the centroid loop
    // starts at 1.
    double previous = Luminance(row[0]);
    double largest = 0;
    steps[0] = 0;
    for (int j = 1; j < w; ++j) {
      const double l = Luminance(row[j]);
      steps[j] = std::abs(l - previous);
      largest = std::max(largest, steps[j]);
      previous = l;
    }
    double s = 0;
    double t = 0;
    for (int j = 1; j < w; ++j) {
      // Only steps above half the row's largest count, which keeps plateau noise out. Steps 2, 40,
      // 30 at columns 3, 4, 5 keep 40 and 30, giving centroid (160 + 150) / 70 = 4.43.
      if (steps[j] > largest / 2) {
        s += steps[j];
        t += j * steps[j];
      }
    }
    // A row without any change leaves s at 0; the fit stops here instead of dividing by zero.
    if (s == 0) return EdgeFitResult::RowWithoutStep;
    centroids[r] = t / s;
  }

  // Least squares of the row on the centroid: row = a + b * column.
  const double n = h;
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (int r = 0; r < h; ++r) {
    const double c = centroids[r];
    sx += c;
    sy += r;
    sxy += r * c;
    sxx += c * c;
  }
  const double denominator = n * sxx - sx * sx;
  // The centroid is the regressor, so nearly equal centroids give a large |b|. A zero denominator
  // becomes 99999, which the range test rejects.
  line.b = denominator == 0 ? 99999.0 : (n * sxy - sx * sy) / denominator;
  if (std::abs(line.b) > 180 || std::abs(line.b) < 2) return EdgeFitResult::SlopeOutOfRange;
  // The line passes through the mean centroid at row H/2: H = 20, mean centroid 30 and b = 10 give
  // a = -290, so ColumnAt(0) = 29.
  line.a = h / 2.0 - line.b * (sx / n);
  return EdgeFitResult::Ok;
}

EdgeColumns EdgeColumnsOf(const EdgeLine& line, int height) {
  const double a = line.a;
  const double b = line.b;
  // Each column inverts row = a + b * column; height / 2 is integer division, so a 21-row region
  // uses row 10.
  return EdgeColumns{Round(-a / b), Round((height - 1 - a) / b), Round(((height / 2) - a) / b)};
}

EsfPlateaus PlateausOf(const std::vector<float_XY0>& samples) {
  const size_t n = samples.size();
  EsfPlateaus plateaus;
  // n = 10 gives q = 2: dark averages samples 0..2 and bright 6..9. n = 1 gives q = 0, so both
  // plateaus equal sample 0.
  plateaus.quarter = static_cast<size_t>(Trunc((static_cast<double>(n) - 1) / 4));
  plateaus.dark = MeanLevel(samples, 0, plateaus.quarter);
  plateaus.bright = MeanLevel(samples, 3 * plateaus.quarter, n - 1);
  return plateaus;
}
