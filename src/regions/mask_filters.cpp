#include "regions/mask_filters.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/numbers.h"
#include "base/tick_counter.h"
#include "imaging/image_ops.h"

namespace {

// The nine weights widened to double, row by row.
using Weights = std::array<double, 9>;

Weights Widen(const Mask3x3& mask) {
  Weights w{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) w[r * 3 + c] = mask[r][c];
  return w;
}

// The pass loops are built for AVX-512, for AVX2 with fused multiply-add and
// for plain x86-64, and the processor picks at load time. The builds may
// form the single-precision sums differently in their last bits; the exact
// re-check of the values near a half (ConvolveRow) makes the bytes the same.
#define SNIPVIEW_PASS_KERNEL __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))

SNIPVIEW_PASS_KERNEL
void ToFloats(const uint8_t* row, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = row[i];
}

// One row of a pass over interleaved bytes: the horizontal neighbours of a
// channel value lie 3 bytes away, so every channel takes the same loop.
// The sum is formed in single precision, a vector of values at a time; it
// lies within |slack| of the exact sum, so it rounds as the exact sum does
// unless it falls within |slack| of a half. Those values are marked |unsure|
// and computed again exactly (ExactValue). The test is made on the clamped
// sum plus 1/2, which is then within |slack| of a whole number: its part
// above the whole number below it is near 0 or near 1. That whole number
// is taken by conversion to int (the value is not negative), which plain
// x86-64 has in vector form, unlike floor.
SNIPVIEW_PASS_KERNEL
void ConvolveRow(const float* __restrict up, const float* __restrict mid, const float* __restrict down,
                 uint8_t* __restrict out, uint8_t* __restrict unsure, int n, const float* __restrict weights,
                 float slack) {
  float w[9];
  for (int k = 0; k < 9; ++k) w[k] = weights[k];
  for (int i = 3; i < n - 3; ++i) {
    float v = up[i - 3] * w[0];
    v += up[i] * w[1];
    v += up[i + 3] * w[2];
    v += mid[i - 3] * w[3];
    v += mid[i] * w[4];
    v += mid[i + 3] * w[5];
    v += down[i - 3] * w[6];
    v += down[i] * w[7];
    v += down[i + 3] * w[8];
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    const float halfUp = v + 0.5f;
    const int rounded = static_cast<int>(halfUp);
    unsure[i] = std::fabs(halfUp - static_cast<float>(rounded) - 0.5f) >= 0.5f - slack;
    out[i] = static_cast<uint8_t>(rounded);
  }
}

// Round(clamp(sum in double, 0, 255)) of one channel value, the neighbour
// products taken row by row. The products of a single-precision weight and
// a byte are exact in double.
uint8_t ExactValue(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int i, const Weights& w) {
  double v = up[i - 3] * w[0];
  v += up[i] * w[1];
  v += up[i + 3] * w[2];
  v += mid[i - 3] * w[3];
  v += mid[i] * w[4];
  v += mid[i + 3] * w[5];
  v += down[i - 3] * w[6];
  v += down[i] * w[7];
  v += down[i + 3] * w[8];
  return static_cast<uint8_t>(Round(std::min(255.0, std::max(0.0, v))));
}

// How far a single-precision sum of nine products of |mask| and bytes, and
// that sum plus 1/2, may lie from the exact values, with a wide margin.
float Slack(const Mask3x3& mask) {
  double magnitude = 0;
  for (const auto& row : mask)
    for (float weight : row) magnitude += std::fabs(weight);
  return static_cast<float>(std::max(1.0, 255 * magnitude) * 0x1p-18);
}

struct PassRows {
  std::vector<float> values;
  std::vector<uint8_t> unsure;
};

// One pass from |work| into |target| (both W x H, W and H at least 1).
void ConvolvePass(const PixelBuffer& work, PixelBuffer& target, const Mask3x3& mask, PassRows& rows) {
  const int width = work.width(), height = work.height(), n = 3 * width;
  const size_t rowBytes = static_cast<size_t>(n);
  std::memcpy(target.scanLine(0), work.constScanLine(0), rowBytes);
  std::memcpy(target.scanLine(height - 1), work.constScanLine(height - 1), rowBytes);
  if (height < 3) return;
  const Weights exact = Widen(mask);
  std::array<float, 9> weights{};
  for (int k = 0; k < 9; ++k) weights[k] = mask[k / 3][k % 3];
  const float slack = Slack(mask);
  rows.values.resize(3 * rowBytes);
  rows.unsure.assign(rowBytes, 0);
  float* ring[3] = {rows.values.data(), rows.values.data() + n, rows.values.data() + 2 * n};
  ToFloats(work.constScanLine(0), ring[0], n);
  ToFloats(work.constScanLine(1), ring[1], n);
  for (int y = 1; y < height - 1; ++y) {
    ToFloats(work.constScanLine(y + 1), ring[2], n);
    const uint8_t* source = work.constScanLine(y);
    uint8_t* out = target.scanLine(y);
    const int edge = std::min(n, 3);
    std::memcpy(out, source, edge);
    std::memcpy(out + n - edge, source + n - edge, edge);
    ConvolveRow(ring[0], ring[1], ring[2], out, rows.unsure.data(), n, weights.data(), slack);
    const uint8_t* from = rows.unsure.data();
    for (const uint8_t* at = from + 3; at < from + n - 3; ++at) {
      at = static_cast<const uint8_t*>(std::memchr(at, 1, static_cast<size_t>(from + n - 3 - at)));
      if (!at) break;
      const int i = static_cast<int>(at - from);
      out[i] = ExactValue(work.constScanLine(y - 1), source, work.constScanLine(y + 1), i, exact);
    }
    std::rotate(ring, ring + 1, ring + 3);
  }
}

// The passes of both routines: |weightsOf| gives each mask's weights.
template <typename WeightsOf>
void RunPasses(const PixelBuffer& source, PixelBuffer& target, const MaskList& masks, WeightsOf weightsOf) {
  const int width = source.width(), height = source.height();
  PixelBuffer work = source;  // shares the pixels until a pass writes them
  if (target.width() != width || target.height() != height || !IsPixelBuffer(target) || &target == &source)
    target = AllocatePixelBuffer(width, height);
  if (width < 1 || height < 1) return;
  PassRows rows;
  if (masks.empty()) {
    target = source.copy();
    return;
  }
  for (size_t i = 0; i < masks.size(); ++i) {
    ConvolvePass(work, target, weightsOf(masks[i]), rows);
    if (i + 1 < masks.size()) std::swap(work, target);
  }
}

}  // namespace

Mask3x3 UniformMask(float w) { return {{{w, w, w}, {w, w, w}, {w, w, w}}}; }

MaskList BoxFilterPasses(int passes) { return MaskList(std::max(0, passes), UniformMask(1.0f / 9.0f)); }

bool MaskConvolution(const PixelBuffer& source, PixelBuffer& target, const MaskList& masks, ResultLog& log) {
  const double start = TickMs();
  RunPasses(source, target, masks, [](const Mask3x3& mask) { return mask; });
  log.Append(Fmt("dT:%d", ElapsedMs(start)));
  return true;
}

bool NormalizedMaskConvolution(const PixelBuffer& source, PixelBuffer& target, const MaskList& masks,
                               ResultLog& log) {
  const double start = TickMs();
  RunPasses(source, target, masks, [&log](const Mask3x3& mask) {
    float sum = 0;
    for (const auto& row : mask)
      for (float weight : row) sum += weight;
    log.Append(Fmt("mask_sum= %3.2f", sum));
    Mask3x3 normalized = mask;
    if (sum != 0)
      for (auto& row : normalized)
        for (float& weight : row) weight = weight / sum;
    return normalized;
  });
  log.Append(Fmt("dT:%d ms", ElapsedMs(start)));
  return true;
}

// ---------------------------------------------------------------- Sobel

namespace {

std::vector<int> GreyPlane(const PixelBuffer& image) {
  const int width = image.width(), height = image.height();
  std::vector<int> grey(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const RGBTriple* row = Row(image, y);
    int* out = grey.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) out[x] = (306 * row[x].red + 601 * row[x].green + 117 * row[x].blue) >> 10;
  }
  return grey;
}

}  // namespace

std::optional<QPoint> SobelEdgeCentroid(const PixelBuffer& image, PixelBuffer& mask, int threshold,
                                        ResultLog& log) {
  const int width = image.width(), height = image.height();
  const std::vector<int> grey = GreyPlane(image);
  const auto g = [&](int x, int y) { return grey[static_cast<size_t>(y) * width + x]; };
  int64_t sx = 0, sy = 0, s = 0;
  for (int y = 1; y < height - 1; ++y) {
    RGBTriple* marks = Row(mask, y);
    for (int x = 1; x < width - 1; ++x) {
      const int gx = g(x + 1, y - 1) - g(x - 1, y - 1) + 2 * (g(x + 1, y) - g(x - 1, y)) + g(x + 1, y + 1) -
                     g(x - 1, y + 1);
      const int gy = g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1) - g(x - 1, y + 1) - 2 * g(x, y + 1) -
                     g(x + 1, y + 1);
      const int magnitude = std::abs(gx) + std::abs(gy);
      if (magnitude <= threshold) continue;
      marks[x] = UnpackTriple(clRed);
      sx += static_cast<int64_t>(x) * magnitude;
      sy += static_cast<int64_t>(y) * magnitude;
      s += magnitude;
    }
  }
  const auto sx64 = static_cast<long long>(sx), sy64 = static_cast<long long>(sy), s64 = static_cast<long long>(s);
  log.Append(Fmt("sum_x:%3lld,sum_y%3lld,sum_G%3lld", sx64, sy64, s64));
  log.Append(Fmt("sum_x:%3lld,sum_y:%3lld,sum_G:%3lld", sx64, sy64, s64));
  if (s == 0) {
    log.Append(Fmt("no edge above threshold %d", threshold));
    return std::nullopt;
  }
  const QPoint centre(static_cast<int>(Round(static_cast<double>(sx) / s)),
                      static_cast<int>(Round(static_cast<double>(sy) / s)));
  log.Append(Fmt("x:%3d,y:%3d", centre.x(), centre.y()));
  return centre;
}

// ---------------------------------------------------------------- the menu's masks

namespace {

Mask3x3 M(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return {{{a, b, c}, {d, e, f}, {g, h, i}}};
}

}  // namespace

const std::vector<MaskMenuEntry>& MaskMenuEntries() {
  static const std::vector<MaskMenuEntry> entries = [] {
    const Mask3x3 upDown = M(-1, -2, -1, 0, 0, 0, 1, 2, 1);
    const Mask3x3 leftRight = M(-1, 0, 1, -2, 0, 2, -1, 0, 1);
    const Mask3x3 smooth820 = M(0.05f, 0.1f, 0.05f, 0.1f, 0.4f, 0.1f, 0.05f, 0.1f, 0.05f);
    const float a = 0.7f / 8.8f, b = 1 / 8.8f, c = 2 / 8.8f;
    const Mask3x3 smooth288 = M(a, b, a, b, c, b, a, b, a);
    // The caption names nine weights 1/9; weights of 1 would only saturate
    // the image to white.
    return std::vector<MaskMenuEntry>{
        {"Find Edge up/down  (one mask array)", "edge1", "edge-updown", {upDown}},
        {"fine Edge x-y (one Mask Array)", "smoothoneMaskArray1", "edge-xy", {M(-1, -1, -1, -1, 8, -1, -1, -1, -1)}},
        {"Find Edge up-down->left-right ( two mask array)", "FindEdgeonemaskarray1", "edge-two", {upDown, leftRight}},
        {"smooth  0.6", "smooth061", "smooth-0.6", {M(0, 0.1f, 0, 0.1f, 0.6f, 0.1f, 0, 0.1f, 0)}},
        {"Sh&arpper (1.4)", "sharpness1", "sharpen-1.4", {M(0, -0.1f, 0, -0.1f, 1.4f, -0.1f, 0, -0.1f, 0)}},
        {"&Smooth 8/20", "smooth8201", "smooth-8-20", {smooth820}},
        {"smooth 8/20 x3", "smooth820x31", "smooth-8-20x3", MaskList(3, smooth820), true},
        {"smooth 2/8.8 x3", "smooth2881", "smooth-2-8.8x3", MaskList(3, smooth288)},
        {"smooth 1/9 *3", "smooth191", "smooth-1-9x3", BoxFilterPasses(3), false, true},
    };
  }();
  return entries;
}

const MaskMenuEntry* FindMaskCommand(const QString& shortName) {
  for (const MaskMenuEntry& entry : MaskMenuEntries())
    if (entry.shortName == shortName) return &entry;
  return nullptr;
}

void RunMaskCommand(const MaskMenuEntry& entry, const PixelBuffer& source, PixelBuffer& target, ResultLog& log) {
  MaskConvolution(source, target, entry.masks, log);
  if (entry.normalizedToo) NormalizedMaskConvolution(source, target, entry.masks, log);
}
