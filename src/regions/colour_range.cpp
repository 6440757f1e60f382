/*
 * Channel ranges and in-range statistics for 24-bit buffers. A range can come from a buffer's own
 * channel extremes, from a window around its maxima, or from a patch's mean and SNR.
 * InRangeStatistics counts the pixels inside a range, optionally only those flagged in a
 * byte-per-pixel array, and gives their mean colour, grey value and centroid. Sums are taken per
 * row chunk in 32 bits and carried in 64.
 */
#include "regions/colour_range.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numbers.h"
#include "colour/patch_stats.h"
#include "imaging/row_kernel.h"

namespace {

uint8_t ClampByte(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

void Widen(uint8_t& low, uint8_t& high, uint8_t value) {
  low = std::min(low, value);
  high = std::max(high, value);
}

// The most pixels whose sums SelectedRowSums takes at a time: their sums
// fit in 32 bits.
constexpr int kSumChunk = 16384;

// The sums over the selected pixels of a part of a row: those marked in
// |inside| (a byte per pixel) that lie in the range; x counts from the
// part's start.
struct RowSums {
  uint32_t count = 0, red = 0, green = 0, blue = 0, x = 0;
};

// Unselected pixels add 0 through the multiplications, so the loop has no branch. For 16384 pixels
// the channel sums stay below 16384 x 255 and the x sum below 16384 x 16383 / 2.
SNIPVIEW_ROW_KERNEL
RowSums SelectedRowSums(const uint8_t* __restrict bgr, const uint8_t* __restrict inside, int width,
                        const ByteRangeTest test) {
  uint32_t count = 0, red = 0, green = 0, blue = 0, sumX = 0;
  for (int x = 0; x < width; ++x) {
    const uint32_t selected = uint32_t(inside[x] != 0) & test(bgr + 3 * x);
    count += selected;
    blue += selected * bgr[3 * x];
    green += selected * bgr[3 * x + 1];
    red += selected * bgr[3 * x + 2];
    sumX += selected * uint32_t(x);
  }
  return {count, red, green, blue, sumX};
}

}  // namespace

ColorRange ComputeChannelRange(const PixelBuffer& buffer) {
  // The minimum starts at 255 and the maximum at 0, so the first pixel sets both; an empty buffer
  // returns the range as it starts.
  ColorRange range{255, 0, 255, 0, 255, 0};
  EnlargeChannelRange(buffer, range);
  return range;
}

void EnlargeChannelRange(const PixelBuffer& buffer, ColorRange& range) {
  const int width = buffer.width();
  for (int y = 0; y < buffer.height(); ++y) {
    const RGBTriple* row = Row(buffer, y);
    for (int x = 0; x < width; ++x) {
      Widen(range.Rmin, range.Rmax, row[x].red);
      Widen(range.Gmin, range.Gmax, row[x].green);
      Widen(range.Bmin, range.Bmax, row[x].blue);
    }
  }
}

ColorRange WidenAroundMaxima(const ColorRange& range, int k) {
  // Example: Rmax 250 with k = 10 gives 240..255, the 260 clamped.
  return {ClampByte(range.Rmax - k), ClampByte(range.Rmax + k), ClampByte(range.Gmax - k),
          ClampByte(range.Gmax + k), ClampByte(range.Bmax - k), ClampByte(range.Bmax + k)};
}

bool SigmaRange(const PixelBuffer& patch, int k, ColorRange& range) {
  TRGBGray_double snr, average;
  if (!PatchSnrStdDev(patch, snr, average)) return false;
  const auto bounds = [k](double mean, double snrDb, uint8_t& low, uint8_t& high) {
    // An SNR in dB of 20 log10(mean / sigma) gives sigma back: mean 100 at 20 dB is sigma 10, and
    // k = 3 makes 70..130.
    const double sigma = mean / std::pow(10.0, snrDb / 20);
    low = ClampByte(Round(mean - k * sigma));
    high = ClampByte(Round(mean + k * sigma));
  };
  bounds(average.R, snr.R, range.Rmin, range.Rmax);
  bounds(average.G, snr.G, range.Gmin, range.Gmax);
  bounds(average.B, snr.B, range.Bmin, range.Bmax);
  return true;
}

bool InRangeStatistics(const PixelBuffer& buffer, const ColorRange& range, InRangeStats& stats) {
  return InRangeStatistics(buffer, range, stats, nullptr);
}

bool InRangeStatistics(const PixelBuffer& buffer, const ColorRange& range, InRangeStats& stats,
                       const uint8_t* inside) {
  int64_t count = 0, sumR = 0, sumG = 0, sumB = 0, sumX = 0, sumY = 0;
  const int width = buffer.width();
  // Without flags, a row of ones serves for every row; with flags this vector stays empty.
  const std::vector<uint8_t> everyPixel(inside ? 0 : size_t(width), 1);
  // A range that selects nothing skips every row and ends with a count of 0.
  for (int y = 0; y < buffer.height() && !SelectsNothing(range); ++y) {
    const uint8_t* insideRow = inside ? inside + qsizetype(y) * width : everyPixel.data();
    for (int start = 0; start < width; start += kSumChunk) {
      const RowSums part = SelectedRowSums(buffer.constScanLine(y) + 3 * qsizetype(start), insideRow + start,
                                           std::min(kSumChunk, width - start), ByteRangeTest(range));
      count += part.count;
      sumR += part.red;
      sumG += part.green;
      sumB += part.blue;
      // part.x counts from the chunk's start: pixels 1 and 2 of the chunk starting at 16384 give 3
      // + 16384 x 2.
      sumX += part.x + int64_t(start) * part.count;
      sumY += int64_t(y) * part.count;
    }
  }
  stats = InRangeStats{};
  stats.count = count;
  // The stats were reset above, so an empty selection returns zeros with the image's middle as
  // centre.
  if (count == 0) {
    stats.centre = QPoint(buffer.width() / 2, buffer.height() / 2);
    return false;
  }
  stats.R = static_cast<uint8_t>(sumR / count);
  stats.G = static_cast<uint8_t>(sumG / count);
  stats.B = static_cast<uint8_t>(sumB / count);
  stats.L = static_cast<uint8_t>(GrayValue(stats.R, stats.G, stats.B));
  stats.centre = QPoint(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
  return true;
}
