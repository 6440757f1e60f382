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
#include "regions/mask_filters.h"

namespace {

// A buffer of the main image's size; its pixels are the caller's to write.
void SizeLike(const PixelBuffer& main, PixelBuffer& target) {
  if (target.size() != main.size() || !IsPixelBuffer(target)) target = AllocatePixelBuffer(main.width(), main.height());
}

SNIPVIEW_ROW_KERNEL
int BandRow(const uint8_t* crop, uint8_t* mask, int width, int lo, int hi) {
  int count = 0;
  for (int x = 0; x < width; ++x) {
    const int g = (117 * crop[3 * x] + 601 * crop[3 * x + 1] + 306 * crop[3 * x + 2]) >> 10;
    const bool in = lo <= g && g <= hi;
    count += in;
    mask[3 * x] = in ? 0 : 255;
    mask[3 * x + 1] = in ? 0 : 255;
    mask[3 * x + 2] = 255;
  }
  return count;
}

// A difference of the mirror scan into one crop pixel (all three channels),
// clamped to a byte.
inline void Put(RGBTriple* out, int x, int difference) {
  const auto v = static_cast<uint8_t>(std::min(difference, 255));
  out[x] = RGBTriple{v, v, v};
}

// One row of the mirror difference around centre c, starting at s. The row
// is grey (R = G = B), so R + G + B is three times its red value. Of a pair,
// the darker pixel receives the difference and the other 0; both are 0 on a
// tie, so the order of the two writes does not matter.
int64_t MirrorRow(const RGBTriple* row, RGBTriple* out, int width, int c, int s) {
  const int last = width - 1;
  int64_t total = 0;
  const auto pair = [&](int x, int m) {
    const int d = 3 * (row[m].red - row[x].red);
    Put(out, x, d > 0 ? d : 0);
    Put(out, m, d < 0 ? -d : 0);
    total += d < 0 ? -d : d;
  };
  // A centre at column 0 would pair its first column with -1: the mirror is
  // kept inside the row.
  for (int x = s; x <= c; ++x) pair(x, std::clamp(2 * c - 1 - x, 0, last));
  if (s < 1) {
    for (int x = 2 * c; x <= last; ++x) pair(x, 0);
  } else {
    for (int x = 0; x < s; ++x) pair(x, std::min(2 * c - x - 1, last));
  }
  return total;
}

// The centres of rows 0, 20, 40, ...
std::vector<int> SampledCentres(const PixelBuffer& buffer) {
  std::vector<int> centres;
  for (int y = 0; y < buffer.height(); y += kCentreRowStep) centres.push_back(RowCentreOfWeight(buffer, y));
  return centres;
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
  int count = 0;
  for (int y = 0; y < crop.height(); ++y) count += BandRow(crop.constScanLine(y), mask.scanLine(y), crop.width(), lo, hi);
  if (log) log->Append(Fmt("Point cnt = %d", count));
  return count;
}

std::optional<int> SymmetryBlemishScan(PixelBuffer& main, PixelBuffer& crop, PixelBuffer& mask, ResultLog& log,
                                       int lo, int hi) {
  const int width = main.width(), height = main.height();
  if (width < 2 || height < 2) {
    log.Append(Fmt("Image too small for the symmetry scan: %d x %d", width, height));
    return std::nullopt;
  }
  int max = 0, min = 0, milliseconds = 0;
  GrayScaleBuffer(main, max, min, milliseconds);
  const std::vector<int> centres = SampledCentres(main);
  LogOffCentering(centres, width, log);

  // The pairs of a row reach every column, so each crop pixel is written.
  SizeLike(main, crop);
  int64_t total = 0;
  for (int y = 0; y < height; ++y) {
    const int c = centres[y / kCentreRowStep];
    const int s = c > width / 2 ? 2 * c - width : 0;
    total += MirrorRow(Row(std::as_const(main), y), Row(crop, y), width, c, s);
  }
  log.Append("finished delta c avg= " + QString::number(total / (static_cast<int64_t>(width - 1) * (height - 1))));
  return BandPassView(main, crop, mask, &log, lo, hi);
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
