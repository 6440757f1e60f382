#include "colour/patch_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cpu_state.h"
#include "imaging/image_file.h"

namespace {

constexpr double kSumStart = 0.00001;

// GrayValue through integers: Round((299 R + 587 G + 114 B) / 1000). Only an
// exact half needs the floating-point evaluation, whose representation error
// decides the direction there.
inline int PatchGray(int r, int g, int b) {
  const int t = 299 * r + 587 * g + 114 * b;
  const int q = (t + 500) / 1000;
  if (q * 1000 - t == 500) return GrayValue(r, g, b);
  return q;
}

enum Channel { kRed, kGreen, kBlue, kGray, kChannels };

inline int ValueOf(const RGBTriple& p, int channel) {
  switch (channel) {
    case kRed: return p.red;
    case kGreen: return p.green;
    case kBlue: return p.blue;
    default: return PatchGray(p.red, p.green, p.blue);
  }
}

// What one pass over the pixels gathers: the sums as a pixel-by-pixel 64-bit
// accumulation from 1e-5 would give them (bit for bit), and the value counts.
struct PatchScan {
  double sum[kChannels];
  uint32_t count[kChannels][256];
  double pixels;
};

// Adds the integer sum of one row to a running sum. While the running sum
// stays within one binary exponent, adding the whole row at once is exact
// and equals the pixel-by-pixel sum; across an exponent step the row is
// added pixel by pixel, rounding at the same points as that sum.
inline void AddRow(double& sum, uint32_t rowSum, const RGBTriple* row, int width, int channel) {
  const double next = sum + rowSum;
  if (std::ilogb(next) == std::ilogb(sum)) {
    sum = next;
    return;
  }
  for (int x = 0; x < width; ++x) sum += ValueOf(row[x], channel);
}

void ScanPatch(const PixelBuffer& buffer, PatchScan& scan) {
  const int width = buffer.width();
  const int height = buffer.height();
  for (double& s : scan.sum) s = kSumStart;
  std::memset(scan.count, 0, sizeof scan.count);
  // Two sets of counts for alternate pixels keep a uniform patch from
  // waiting on the same counter.
  uint32_t odd[kChannels][256];
  std::memset(odd, 0, sizeof odd);
  for (int y = 0; y < height; ++y) {
    const RGBTriple* row = Row(buffer, y);
    uint32_t rowSum[kChannels] = {};
    int x = 0;
    for (; x + 1 < width; x += 2) {
      const RGBTriple p = row[x];
      const RGBTriple q = row[x + 1];
      const int gp = PatchGray(p.red, p.green, p.blue);
      const int gq = PatchGray(q.red, q.green, q.blue);
      ++scan.count[kRed][p.red];
      ++scan.count[kGreen][p.green];
      ++scan.count[kBlue][p.blue];
      ++scan.count[kGray][gp];
      ++odd[kRed][q.red];
      ++odd[kGreen][q.green];
      ++odd[kBlue][q.blue];
      ++odd[kGray][gq];
      rowSum[kRed] += p.red + q.red;
      rowSum[kGreen] += p.green + q.green;
      rowSum[kBlue] += p.blue + q.blue;
      rowSum[kGray] += gp + gq;
    }
    if (x < width) {
      const RGBTriple p = row[x];
      const int gp = PatchGray(p.red, p.green, p.blue);
      ++scan.count[kRed][p.red];
      ++scan.count[kGreen][p.green];
      ++scan.count[kBlue][p.blue];
      ++scan.count[kGray][gp];
      rowSum[kRed] += p.red;
      rowSum[kGreen] += p.green;
      rowSum[kBlue] += p.blue;
      rowSum[kGray] += gp;
    }
    for (int c = 0; c < kChannels; ++c) AddRow(scan.sum[c], rowSum[c], row, width, c);
  }
  for (int c = 0; c < kChannels; ++c)
    for (int v = 0; v < 256; ++v) scan.count[c][v] += odd[c][v];
  scan.pixels = static_cast<double>(width) * height;
}

double& Field(TRGBGray_double& record, int channel) {
  switch (channel) {
    case kRed: return record.R;
    case kGreen: return record.G;
    case kBlue: return record.B;
    default: return record.L;
  }
}

}  // namespace

namespace {

// Both statistics read the patch once, into sums and value counts.
void ScanPatchOf(const PixelBuffer& patch, PatchScan& scan) {
  const PixelBuffer buffer = ToPixelBuffer(patch);
  ClearVectorUpperState();
  ScanPatch(buffer, scan);
}

// The second pass, taken over the value counts: f(value) once for each
// pixel of that value, summed in the order of the values.
template <typename PerValue>
double SumOverPixels(const uint32_t (&count)[256], PerValue f) {
  double sum = 0;
  for (int v = 0; v < 256; ++v) {
    if (count[v] == 0) continue;
    sum += count[v] * f(v);
  }
  return sum;
}

}  // namespace

bool PatchSnrStdDev(const PixelBuffer& patch, TRGBGray_double& snr, TRGBGray_double& average) {
  if (patch.isNull() || static_cast<int64_t>(patch.width()) * patch.height() < 4) return false;
  PatchScan scan;
  ScanPatchOf(patch, scan);
  for (int c = 0; c < kChannels; ++c) {
    const double avg = scan.sum[c] / scan.pixels;
    const double squares = SumOverPixels(scan.count[c], [avg](int v) {
      const double d = avg - v;
      return d * d;
    });
    const double sigma = std::sqrt(squares / scan.pixels);
    Field(average, c) = avg;
    Field(snr, c) = sigma > 0 ? 20 * std::log10(avg / sigma) : 0;
  }
  return true;
}

bool PatchSnrAbsDev(const PixelBuffer& patch, TRGBGray_double& snr, TRGBGray_double& average) {
  if (patch.isNull() || patch.width() < 2 || patch.height() < 2) return false;
  PatchScan scan;
  ScanPatchOf(patch, scan);
  for (int c = 0; c < kChannels; ++c) {
    const double avg = scan.sum[c] / scan.pixels;
    const double deviations = SumOverPixels(scan.count[c], [avg](int v) { return std::fabs(avg - v); });
    Field(average, c) = avg;
    Field(snr, c) = 20 * std::log10(scan.sum[c] / std::max(1e-308, deviations));
  }
  return true;
}
