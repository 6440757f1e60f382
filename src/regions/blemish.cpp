#include "regions/blemish.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/numbers.h"
#include "base/tick_counter.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_ops.h"
#include "imaging/row_kernel.h"
#include "imaging/stream_row.h"
#include "regions/mask_filters.h"

namespace {

// A buffer of the main image's size; its pixels are the caller's to write.
void SizeLike(const PixelBuffer& main, PixelBuffer& target) {
  if (target.size() != main.size() || !IsPixelBuffer(target)) target = AllocatePixelBuffer(main.width(), main.height());
}

QString PointCountLine(int count) { return Fmt("Point cnt = %d", count); }

// The band lo..hi as bytes; a band outside 0..255 or with lo > hi holds
// no byte (1..0).
struct ByteBand {
  uint8_t lo = 1, hi = 0;
};

ByteBand ToByteBand(int lo, int hi) {
  lo = std::max(lo, 0);
  hi = std::min(hi, 255);
  if (lo > hi) return {};
  return {static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)};
}

// A mask row's bytes with 255 in every pixel's red byte and 0 in the
// others: a mark is this pattern ORed with 0 inside the band (red) or with
// 255 outside (white), the same operation on every byte, which keeps the
// mark loops free of per-channel cases.
std::vector<uint8_t> RedBytes(int width) {
  std::vector<uint8_t> pattern(3 * static_cast<size_t>(width));
  for (size_t i = 2; i < pattern.size(); i += 3) pattern[i] = 255;
  return pattern;
}

// Sum of |a[i] - b[i]| over i = 0..n-1 (within 32 bits for the bytes of
// rows up to five million pixels wide).
SNIPVIEW_ROW_KERNEL
uint32_t AbsDifferenceSum(const uint8_t* __restrict a, const uint8_t* __restrict b, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(std::abs(a[i] - b[i]));
  return sum;
}

// The pixels marked red in a mask row: a white pixel differs from the red
// pattern by 255 in its blue and its green byte, a red one not at all.
int MarkedPixels(const uint8_t* mask, const uint8_t* redBytes, int width) {
  return width - static_cast<int>(AbsDifferenceSum(mask, redBytes, 3 * width) / 510);
}

// The band marks of one crop row. Its grey (306 R + 601 G + 117 B) >> 10 is
// taken in 16-bit steps: with 306 = 256 + 50, 601 = 512 + 89 and
// t = 50 R + 89 G + 117 B < 65536 the sum is 256 (R + 2 G) + t, and its
// quotient by 1024 is (R + 2 G + (t >> 8)) >> 2.
SNIPVIEW_ROW_KERNEL
void BandRow(const uint8_t* __restrict crop, uint8_t* __restrict mask, const uint8_t* __restrict redBytes, int width,
             ByteBand band) {
  for (int x = 0; x < width; ++x) {
    const uint16_t b = crop[3 * x], g = crop[3 * x + 1], r = crop[3 * x + 2];
    const auto t = static_cast<uint16_t>(50 * r + 89 * g + 117 * b);
    const auto grey = static_cast<uint8_t>(static_cast<uint16_t>(r + 2 * g + (t >> 8)) >> 2);
    const bool in = (band.lo <= grey) & (grey <= band.hi);
    const uint8_t m = in ? 0 : 255;
    for (int k = 0; k < 3; ++k) mask[3 * x + k] = m | redBytes[3 * x + k];
  }
}

// The mirror scan pairs the columns of a row around its centre of weight c:
// column x with 2c - 1 - x; with the centre left of the middle the columns
// from 2c on with column 0, with the centre right of the middle the columns
// before s = 2c - W with the last column. Of a pair, the darker pixel
// receives 3 x the difference of the grey values (R + G + B of a grey
// pixel) and the other 0, so every column ends up with
// clamp(3 (partner - own), 0, 255), its partner being the column it was
// paired with last.
//
// A grey row has the same value in the three bytes of each pixel, so the
// scan works on its bytes as they lie, in straight loops: the bytes of a run
// of pixels read backwards are its pixels in reverse order, and a sum over
// the bytes is three times the sum over the pixels.

// to[i] = from[-i] for i = 0..n-1.
SNIPVIEW_ROW_KERNEL
void ReversedRun(const uint8_t* __restrict from, uint8_t* __restrict to, int n) {
  for (int i = 0; i < n; ++i) to[i] = from[-i];
}

// clamp(3 (partner - grey), 0, 255) into the crop bytes and the band marks
// of those values into the mask bytes (a grey crop pixel's three bytes are
// its grey value). A difference of 85 or more is 255 after the clamp, so the
// difference is cut at 85 and the triple taken in bytes. (The band test is
// written with & so that the loop has no branch.)
SNIPVIEW_ROW_KERNEL
void DifferenceRow(const uint8_t* __restrict grey, const uint8_t* __restrict partner, uint8_t* __restrict crop,
                   uint8_t* __restrict mask, const uint8_t* __restrict redBytes, int width, ByteBand band) {
  for (int i = 0; i < 3 * width; ++i) {
    int d = partner[i] - grey[i];
    d = d > 0 ? d : 0;
    d = d < 85 ? d : 85;
    const auto v = static_cast<uint8_t>(3 * d);
    const bool in = (band.lo <= v) & (v <= band.hi);
    crop[i] = v;
    mask[i] = static_cast<uint8_t>((in ? 0 : 255) | redBytes[i]);
  }
}

// The rows the scan works in: each column's partner value (3 bytes a
// pixel), the red-byte pattern of a mask row, and the crop and mask rows
// before they are streamed into their images.
struct ScanRows {
  explicit ScanRows(int width)
      : partner(3 * static_cast<size_t>(width)), redBytes(RedBytes(width)), crop(partner.size()), mask(partner.size()) {}
  std::vector<uint8_t> partner, redBytes, crop, mask;
};

// The scan's sums over the rows done so far.
struct ScanTotals {
  int64_t difference = 0;  // every pair counted as the scan visits it
  int marked = 0;
};

// One grey row's mirror difference around centre c into rows.crop and its
// band marks into rows.mask. The pairs are counted as the scan visits them:
// the columns s..c with their mirrors (so the middle pair c - 1, c twice),
// then the columns paired with an edge.
void ScanRow(const uint8_t* grey, int width, int c, ByteBand band, ScanRows& rows, ScanTotals& totals) {
  uint8_t* partner = rows.partner.data();
  const int last = width - 1;
  const int s = c > width / 2 ? 2 * c - width : 0;
  // The edge columns first: 2c..last with column 0, or 0..s-1 with the last.
  const int edgeFrom = s < 1 ? 2 * c : 0, edgeTo = s < 1 ? width : s;
  std::fill(partner + 3 * edgeFrom, partner + 3 * edgeTo, s < 1 ? grey[0] : grey[3 * last]);
  // Then the mirror pairs s..2c-1-s (none for a centre at column 0, whose
  // single pair is column 0 with itself).
  if (c > 0) ReversedRun(grey + 3 * (2 * c - 1 - s) + 2, partner + 3 * s, 3 * (2 * c - 2 * s));
  const uint32_t rowTotal = AbsDifferenceSum(grey + 3 * s, partner + 3 * s, 3 * (c - s + 1)) +
                             AbsDifferenceSum(grey + 3 * edgeFrom, partner + 3 * edgeFrom, 3 * (edgeTo - edgeFrom));
  totals.difference += rowTotal;
  // An edge column keeps the difference to the last column paired with it.
  if (s < 1 && edgeFrom < edgeTo) std::memset(partner, grey[3 * last], 3);
  if (s >= 1) std::memset(partner + 3 * last, grey[3 * (s - 1)], 3);
  DifferenceRow(grey, partner, rows.crop.data(), rows.mask.data(), rows.redBytes.data(), width, band);
  totals.marked += MarkedPixels(rows.mask.data(), rows.redBytes.data(), width);
}

void LogOffCentering(const std::vector<int>& centres, int width, ResultLog& log) {
  int64_t sum = 0;
  for (int c : centres) sum += c;
  const int64_t mean = sum / static_cast<int64_t>(centres.size());
  const float off = std::fabs(1.0f - static_cast<float>(mean * 2) / static_cast<float>(width - 1));
  const float percent = off * 100;
  log.Append(Fmt("off-centering: %3.2f %%", percent));
  if (off > 0.15f) log.Append(Fmt("off-centering fail : %3.2f %%  >15%%", percent));
  log.SelectLast();
}

}  // namespace

int RowCentreOfWeight(const PixelBuffer& buffer, int y) {
  const int width = buffer.width();
  const RGBTriple* row = Row(buffer, y);
  int64_t sum = 0;
  for (int x = 0; x < width; ++x) sum += row[x].red;
  const int64_t mean = sum / width;
  int64_t weight = 0, moment = 0;
  for (int x = 0; x < width; ++x) {
    const int64_t above = row[x].red - mean;
    if (above <= 0) continue;
    weight += above;
    moment += above * x;
  }
  return weight > 0 ? static_cast<int>(moment / weight) : width / 2;
}

int BandPassView(const PixelBuffer& main, const PixelBuffer& crop, PixelBuffer& mask, ResultLog* log, int lo,
                 int hi) {
  SizeLike(main, mask);
  if (crop.size() != main.size()) {
    mask.fill(Qt::white);
    if (log) log->Append("Image size mismatch");
    return 0;
  }
  // Every mask pixel is written below, red or white.
  const std::vector<uint8_t> redBytes = RedBytes(crop.width());
  const ByteBand band = ToByteBand(lo, hi);
  int count = 0;
  for (int y = 0; y < crop.height(); ++y) {
    BandRow(crop.constScanLine(y), mask.scanLine(y), redBytes.data(), crop.width(), band);
    count += MarkedPixels(mask.constScanLine(y), redBytes.data(), crop.width());
  }
  if (log) log->Append(PointCountLine(count));
  return count;
}

std::optional<int> SymmetryBlemishScan(PixelBuffer& main, PixelBuffer& crop, PixelBuffer& mask, ResultLog& log,
                                       int lo, int hi) {
  const int width = main.width(), height = main.height();
  if (width < 2 || height < 2) {
    log.Append(Fmt("Image too small for the symmetry scan: %d x %d", width, height));
    return std::nullopt;
  }
  // One sweep down the rows, each row's steps done while its bytes are in
  // the cache: the row turns grey, gives its centre when it is a sampled row
  // (the rows below use that centre until the next sample), then its mirror
  // difference and its band marks. The pairs of a row reach every column, so
  // each crop pixel is written, and each mask pixel; both are streamed
  // past the cache.
  SizeLike(main, crop);
  SizeLike(main, mask);
  ScanRows rows(width);
  const ByteBand band = ToByteBand(lo, hi);
  std::vector<int> centres;
  ScanTotals totals;
  for (int y = 0; y < height; ++y) {
    uint8_t max = 0, min = 0;
    GrayScaleRow(main.scanLine(y), width, max, min);
    if (y % kCentreRowStep == 0) centres.push_back(RowCentreOfWeight(main, y));
    ScanRow(main.constScanLine(y), width, centres.back(), band, rows, totals);
    StreamRow(crop.scanLine(y), rows.crop.data(), rows.crop.size());
    StreamRow(mask.scanLine(y), rows.mask.data(), rows.mask.size());
  }
  StreamedRowsDone();
  LogOffCentering(centres, width, log);
  const int64_t pairs = static_cast<int64_t>(width - 1) * (height - 1);
  log.Append("finished delta c avg= " + QString::number(totals.difference / pairs));
  log.Append(PointCountLine(totals.marked));
  return totals.marked;
}

std::optional<int> BlemishProcess(PixelBuffer& main, PixelBuffer& crop, PixelBuffer& mask, ResultLog& log, int lo,
                                  int hi) {
  const std::optional<int> count = SymmetryBlemishScan(main, crop, mask, log, lo, hi);
  if (!count) return count;
  // A uniform difference has no range to stretch and stays as it is.
  int max = 0, min = 0, milliseconds = 0;
  StretchGrayLevels(crop, max, min, milliseconds);
  log.Append(Fmt("expand_Grayscale proc time:%3d , min:%3d max:%3d", milliseconds, min, max));
  return count;
}

BlockStepResult BlockStepTest(PixelBuffer& main, ResultLog& log, int lo, int hi) {
  const int width = main.width(), height = main.height();
  BlockStepResult result;
  result.markSize = std::max(4, width / 160);
  const int c = result.markSize;
  const double start = TickMs();
  int max = 0, min = 0, milliseconds = 0;
  GrayScaleBuffer(main, max, min, milliseconds);
  if (main.isNull()) max = min = 0;
  StretchGrayLevels(main, max, min, milliseconds);
  log.Append(Fmt("min: %3d ~ max: %3d  t:%3d", min, max, milliseconds));
  const auto block = [&](int x, int y) {
    const RGBTriple* top = Row(std::as_const(main), y);
    const RGBTriple* bottom = Row(std::as_const(main), y + 1);
    int sum = 0;
    for (const RGBTriple* p : {&top[x], &top[x + 1], &bottom[x], &bottom[x + 1]}) sum += p->red + p->green + p->blue;
    return sum / 12;
  };
  for (int y = 0; y < height - 4; ++y) {
    bool marked = false;
    for (int x = 0; x < width - 4; ++x) {
      const int o = std::abs(block(x, y) - block(x + 2, y));
      if (lo < o && o < hi) {
        result.marks.emplace_back(x, y);
        marked = true;
        x += c;
      }
    }
    if (marked) y += c;
  }
  result.count = static_cast<int>(result.marks.size());
  log.Append(Fmt("valid count %3d t:%d", result.count, ElapsedMs(start)));
  return result;
}

void SmoothingBlemishTest(const PixelBuffer& main, PixelBuffer& smoothed, PixelBuffer& crop, int passes,
                          ResultLog& log) {
  MaskConvolution(main, smoothed, BoxFilterPasses(passes), log);
  DifferenceImage(main, smoothed, crop, 255, 0, log);
}

bool ColourVariation(const PixelBuffer& main, PixelBuffer& mask, ResultLog& log) {
  const int width = main.width(), height = main.height();
  SizeLike(main, mask);
  mask.fill(Qt::white);
  int64_t sums[3] = {};  // red, green, blue
  for (int y = 0; y < height; ++y) {
    const RGBTriple* row = Row(main, y);
    for (int x = 0; x < width; ++x) {
      sums[0] += row[x].red;
      sums[1] += row[x].green;
      sums[2] += row[x].blue;
    }
  }
  const int64_t pixels = std::max<int64_t>(1, static_cast<int64_t>(width) * height);
  int64_t means[3];
  for (int i = 0; i < 3; ++i) {
    means[i] = sums[i] / pixels;
    log.Append(QString::number(means[i]));
  }
  if (means[0] == 0 || means[1] == 0 || means[2] == 0) {
    log.Append("Color variation: a channel mean is 0");
    return false;
  }
  const double s = static_cast<double>(means[0] + means[1] + means[2]);
  const double gains[3] = {s / (3.0 * means[0]), s / (3.0 * means[1]), s / (3.0 * means[2])};
  // Spreads may exceed 255 after the gains: the largest is found first, so
  // that each is scaled to a byte without being cut.
  const auto spread = [&gains](const RGBTriple& p) {
    const int64_t r = Round(p.red * gains[0]), g = Round(p.green * gains[1]), b = Round(p.blue * gains[2]);
    return static_cast<int>(std::max({r, g, b}) - std::min({r, g, b}));
  };
  int largest = 0;
  for (int y = 0; y < height; ++y) {
    const RGBTriple* row = Row(main, y);
    for (int x = 0; x < width; ++x) largest = std::max(largest, spread(row[x]));
  }
  if (largest == 0) {
    log.Append("Color variation: no color spread");
    return false;
  }
  for (int y = 0; y < height; ++y) {
    const RGBTriple* row = Row(main, y);
    RGBTriple* out = Row(mask, y);
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<uint8_t>(Round(spread(row[x]) * 255.0 / largest));
      out[x] = RGBTriple{v, v, v};
    }
  }
  return true;
}

BandSelection SelectBand(int position, int step) {
  return {std::max(0, position - step), position, std::min(255, position + step)};
}

QString BandLabel(const BandSelection& band) { return Fmt("%3d~%3d~%3d", band.start, band.position, band.end); }
