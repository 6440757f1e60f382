#include "uniformity/blemishes.h"

#include <algorithm>
#include <cmath>
#include <optional>

// How a blemish is found: the stuck pixels are replaced by their
// neighbourhood, a fitted shading is divided out, what is left is divided
// by its own mean over a wide box (the shading the surface missed), the
// ratio is smoothed by a Gaussian about as wide as the smallest blemish (the
// best trade between its depth and the noise), and every connected region
// that lies further from 1 than several times the noise of the smoothed
// ratio is a blemish.

namespace {

constexpr int kShadingDegree = 4;
// Half the side of the box that gives the local level, in 2 x 2 cells: two
// diameters of the largest blemish (60 pixels), so that a blemish lowers its
// own background by a few percent of its contrast only.
constexpr int kBackgroundReach = 60;
// The smoothing Gaussian's sigma, in 2 x 2 cells (2.5 pixels): a 5-pixel
// spot keeps 40 % of its depth while the noise drops to a tenth.
constexpr double kSmoothSigma = 1.25;
constexpr int kSmoothReach = 4;  // taps on each side (beyond 3 sigma)
// The smoothing in pixels squared, the 2 x 2 averaging included: taken off
// the width of a spot and put back into its depth.
constexpr double kSmoothVariance = (2 * kSmoothSigma) * (2 * kSmoothSigma) + 0.25;
// A region is a blemish when it lies this many standard deviations of the
// smoothed ratio from 1 (no noise peak on a picture of 8K reaches it) ...
constexpr double kNoiseSigmas = 6.5;
// ... and at least this far: a clean field still has rounding in its levels.
constexpr double kMinDeparture = 0.004;
constexpr double kMadToSigma = 1.4826;
// Full width at half maximum of a Gaussian over its sigma.
constexpr double kFwhmPerSigma = 2.3548;
// A region narrower than this once the smoothing is taken off its width is a
// noise peak (it has the smoothing's own shape), not a spot, pixels.
constexpr double kMinDiameter = 3;
// The depth correction of a spot narrower than the smoothing is at most this.
constexpr double kMaxDepthCorrection = 4;

// Puts the neighbourhood's level in place of each stuck pixel's share of
// its 2 x 2 mean.
void TakeOutStuckPixels(const PixelBuffer& field, const std::vector<StuckPixel>& stuck, FloatPlane& halfLuma) {
  for (const StuckPixel& p : stuck) {
    const RGBTriple& pixel = Row(field, p.y)[p.x];
    const double replacement =
        0.114 * p.neighbourhood[0] + 0.587 * p.neighbourhood[1] + 0.299 * p.neighbourhood[2];
    const int pixels = std::min(2, field.width() - p.x / 2 * 2) * std::min(2, field.height() - p.y / 2 * 2);
    halfLuma.At(p.x / 2, p.y / 2) += static_cast<float>((replacement - Luma(pixel)) / pixels);
  }
}

// The centre of cell (i, j) in pixels.
double CellCentre(int i, int side) { return (2.0 * i + std::min(2 * i + 2, side)) / 2; }

// The shading a lens and a colour drift give: a quartic (it follows a cos^4
// falloff) fitted to the means of blocks of |block| x |block| cells, the
// blocks that hold a cell |left out| not counted.
PolynomialSurface FitShading(const FloatPlane& half, int block, const std::vector<uint8_t>& leftOut, int width,
                             int height) {
  std::vector<SurfaceSample> samples;
  double total = 0;
  int blocks = 0;
  for (int by = 0; by + block <= half.height; by += block)
    for (int bx = 0; bx + block <= half.width; bx += block) {
      double sum = 0;
      bool clean = true;
      for (int y = by; y < by + block; ++y)
        for (int x = bx; x < bx + block; ++x) {
          sum += half.At(x, y);
          clean = clean && !leftOut[static_cast<size_t>(y) * half.width + x];
        }
      total += sum;
      ++blocks;
      if (clean) samples.push_back({2.0 * bx + block, 2.0 * by + block, sum / (block * block)});
    }
  const double mean = blocks > 0 ? total / blocks / (block * block) : 1;
  return FitSurface(samples, kShadingDegree, QPointF(width / 2.0, height / 2.0), std::max(width, height) / 2.0)
      .value_or(FlatSurface(mean));
}

// |half| over the shading.
FloatPlane Flattened(const FloatPlane& half, const PolynomialSurface& shading, int width, int height) {
  FloatPlane flat = half;
  for (int j = 0; j < flat.height; ++j) {
    const std::vector<double> row = shading.AlongRow(CellCentre(j, height));
    for (int i = 0; i < flat.width; ++i) {
      const double level = shading.AtRow(row, CellCentre(i, width));
      flat.At(i, j) = level > 0 ? static_cast<float>(half.At(i, j) / level) : 1.0f;
    }
  }
  return flat;
}

// A summed-area table: the sum of any box in four reads.
class AreaSums {
 public:
  template <typename Value>
  AreaSums(int width, int height, Value value) : width_(width), sums_(static_cast<size_t>(width + 1) * (height + 1), 0) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) At(x + 1, y + 1) = value(x, y) + At(x, y + 1) + At(x + 1, y) - At(x, y);
  }
  // The sum over columns x0..x1-1 and rows y0..y1-1.
  double Box(int x0, int y0, int x1, int y1) const { return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0); }

 private:
  double& At(int x, int y) { return sums_[static_cast<size_t>(y) * (width_ + 1) + x]; }
  double At(int x, int y) const { return sums_[static_cast<size_t>(y) * (width_ + 1) + x]; }
  int width_;
  std::vector<double> sums_;
};

// Each value of |flat| over the mean of the box of |reach| around it (cut at
// the edges), less 1. The cells |left out| (the blemishes a first look
// found) do not count in the mean, so that a large spot does not lift its
// surroundings.
FloatPlane RelativeToLocalMean(const FloatPlane& flat, int reach, const std::vector<uint8_t>& leftOut) {
  const int w = flat.width, h = flat.height;
  const auto counted = [&](int x, int y) { return leftOut[static_cast<size_t>(y) * w + x] ? 0.0 : 1.0; };
  const AreaSums sums(w, h, [&](int x, int y) { return counted(x, y) * flat.At(x, y); });
  const AreaSums counts(w, h, counted);
  FloatPlane relative = flat;
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(0, y - reach), y1 = std::min(h, y + reach + 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(0, x - reach), x1 = std::min(w, x + reach + 1);
      const double count = counts.Box(x0, y0, x1, y1);
      const double mean = count > 0 ? sums.Box(x0, y0, x1, y1) / count : 0;
      relative.At(x, y) = mean > 0 ? static_cast<float>(flat.At(x, y) / mean - 1) : 0.0f;
    }
  }
  return relative;
}

using SmoothWeights = std::array<float, 2 * kSmoothReach + 1>;

SmoothWeights GaussianWeights() {
  SmoothWeights weights;
  for (int k = -kSmoothReach; k <= kSmoothReach; ++k)
    weights[k + kSmoothReach] = static_cast<float>(std::exp(-k * k / (2 * kSmoothSigma * kSmoothSigma)));
  return weights;
}

// The noise of a value smoothed along a line of |length| cells, as a
// fraction of the noise of one cell: near an end the Gaussian is cut and
// averages fewer cells.
std::vector<float> SmoothedNoiseFactors(int length) {
  const SmoothWeights weights = GaussianWeights();
  std::vector<float> factors(length);
  for (int i = 0; i < length; ++i) {
    double sum = 0, squares = 0;
    for (int k = std::max(-kSmoothReach, -i); k <= std::min(kSmoothReach, length - 1 - i); ++k) {
      sum += weights[k + kSmoothReach];
      squares += weights[k + kSmoothReach] * weights[k + kSmoothReach];
    }
    factors[i] = static_cast<float>(std::sqrt(squares) / sum);
  }
  return factors;
}

// The Gaussian along each row, the weights renormalised where the edge
// cuts them.
FloatPlane SmoothRows(const FloatPlane& in) {
  const SmoothWeights weights = GaussianWeights();
  FloatPlane out = in;
  for (int j = 0; j < in.height; ++j) {
    const float* row = &in.values[static_cast<size_t>(j) * in.width];
    float* target = &out.values[static_cast<size_t>(j) * in.width];
    for (int i = 0; i < in.width; ++i) {
      const int k0 = std::max(-kSmoothReach, -i), k1 = std::min(kSmoothReach, in.width - 1 - i);
      float sum = 0, weight = 0;
      for (int k = k0; k <= k1; ++k) {
        sum += weights[k + kSmoothReach] * row[i + k];
        weight += weights[k + kSmoothReach];
      }
      target[i] = sum / weight;
    }
  }
  return out;
}

// The Gaussian down each column, a whole row at a time.
FloatPlane SmoothColumns(const FloatPlane& in) {
  const SmoothWeights weights = GaussianWeights();
  FloatPlane out = in;
  for (int j = 0; j < in.height; ++j) {
    const int k0 = std::max(-kSmoothReach, -j), k1 = std::min(kSmoothReach, in.height - 1 - j);
    float weight = 0;
    for (int k = k0; k <= k1; ++k) weight += weights[k + kSmoothReach];
    float* target = &out.values[static_cast<size_t>(j) * in.width];
    std::fill(target, target + in.width, 0.0f);
    for (int k = k0; k <= k1; ++k) {
      const float w = weights[k + kSmoothReach] / weight;
      const float* row = &in.values[static_cast<size_t>(j + k) * in.width];
      for (int i = 0; i < in.width; ++i) target[i] += w * row[i];
    }
  }
  return out;
}

double MedianOf(std::vector<float> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// |ratio| divided by its noise relative to the middle of the plane (fewer
// cells are smoothed near the edges and corners) and then by its robust
// standard deviation: in standard deviations of its noise everywhere, so one
// threshold holds. The floor keeps a noise-free field free of spots.
FloatPlane InNoiseUnits(const FloatPlane& ratio) {
  const std::vector<float> across = SmoothedNoiseFactors(ratio.width);
  const std::vector<float> down = SmoothedNoiseFactors(ratio.height);
  const float middle = across[ratio.width / 2] * down[ratio.height / 2];
  FloatPlane units = ratio;
  for (int j = 0; j < ratio.height; ++j)
    for (int i = 0; i < ratio.width; ++i) units.At(i, j) *= middle / (across[i] * down[j]);
  std::vector<float> magnitudes;
  for (size_t k = 0; k < units.values.size(); k += 7) magnitudes.push_back(std::abs(units.values[k]));
  const float sigma = static_cast<float>(std::max(kMadToSigma * MedianOf(std::move(magnitudes)), kMinDeparture / kNoiseSigmas));
  for (float& value : units.values) value /= sigma;
  return units;
}

// The cells of one connected region beyond |threshold| on the side |sign|.
std::vector<int> GrowRegion(const FloatPlane& ratio, int start, float sign, float threshold,
                            std::vector<uint8_t>& taken) {
  std::vector<int> region{start}, stack{start};
  taken[start] = 1;
  while (!stack.empty()) {
    const int k = stack.back();
    stack.pop_back();
    const int x = k % ratio.width, y = k / ratio.width;
    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= ratio.width || n[1] >= ratio.height) continue;
      const int m = n[1] * ratio.width + n[0];
      if (taken[m] || sign * ratio.values[m] < threshold) continue;
      taken[m] = 1;
      region.push_back(m);
      stack.push_back(m);
    }
  }
  return region;
}

// Centre, width at half depth and depth of a region, corrected for the
// smoothing as for a Gaussian spot; nullopt for a region narrower than a
// spot.
std::optional<Blemish> Describe(const FloatPlane& ratio, const std::vector<int>& region, float sign, int width, int height) {
  float peak = 0;
  for (int k : region) peak = std::max(peak, sign * ratio.values[k]);
  double sum = 0, sx = 0, sy = 0;
  int halfArea = 0;
  for (int k : region) {
    const double above = sign * ratio.values[k] - peak / 2;
    if (above < 0) continue;
    ++halfArea;
    sum += above;
    sx += above * CellCentre(k % ratio.width, width);
    sy += above * CellCentre(k / ratio.width, height);
  }
  const double measuredWidth = 2 * std::sqrt(halfArea * 4 / M_PI);  // a cell is 2 x 2 pixels
  const double measuredVariance = std::pow(measuredWidth / kFwhmPerSigma, 2);
  const double spotVariance = measuredVariance - kSmoothVariance;
  if (spotVariance < std::pow(kMinDiameter / kFwhmPerSigma, 2)) return std::nullopt;
  const double depthCorrection = std::min(kMaxDepthCorrection, (spotVariance + kSmoothVariance) / spotVariance);
  Blemish blemish;
  blemish.x = sx / sum;
  blemish.y = sy / sum;
  blemish.diameter = kFwhmPerSigma * std::sqrt(spotVariance);
  blemish.contrast = 100 * peak * depthCorrection;
  blemish.dark = sign < 0;
  return blemish;
}


// The smoothed ratio to the local level, the same in standard deviations of
// its noise, and the threshold of a blemish on that.
struct Departures {
  FloatPlane ratio;
  FloatPlane sigmas;  // the ratio in standard deviations of its noise
  float threshold = 0;
};

Departures DeparturesOf(const FloatPlane& half, int block, const std::vector<uint8_t>& leftOut, int width,
                        int height) {
  const FloatPlane flat = Flattened(half, FitShading(half, block, leftOut, width, height), width, height);
  Departures d;
  const FloatPlane relative = RelativeToLocalMean(flat, kBackgroundReach, leftOut);
  d.ratio = SmoothColumns(SmoothRows(relative));
  d.sigmas = InNoiseUnits(d.ratio);
  d.threshold = static_cast<float>(kNoiseSigmas);
  return d;
}

// Marks every region beyond the threshold with its tails: the cells beyond
// half the threshold connected to it.
void MarkSpots(const Departures& d, std::vector<uint8_t>& spots) {
  for (size_t k = 0; k < d.sigmas.values.size(); ++k) {
    if (spots[k] || std::abs(d.sigmas.values[k]) < d.threshold) continue;
    const float sign = d.sigmas.values[k] < 0 ? -1.0f : 1.0f;
    GrowRegion(d.sigmas, static_cast<int>(k), sign, d.threshold / 2, spots);
  }
}

}  // namespace

std::vector<Blemish> FindBlemishes(const PixelBuffer& field, FloatPlane halfLuma, int cellSize,
                                   const std::vector<StuckPixel>& stuck) {
  TakeOutStuckPixels(field, stuck, halfLuma);
  // A first look finds where the spots are, with their tails (half the
  // threshold); the second measures against a shading and a level that
  // leave them out.
  const int block = std::max(1, cellSize / 2), width = field.width(), height = field.height();
  std::vector<uint8_t> spots(halfLuma.values.size(), 0);
  const Departures first = DeparturesOf(halfLuma, block, spots, width, height);
  MarkSpots(first, spots);
  const Departures d = DeparturesOf(halfLuma, block, spots, width, height);

  std::vector<Blemish> found;
  std::vector<uint8_t> taken(d.sigmas.values.size(), 0);
  for (size_t k = 0; k < d.sigmas.values.size(); ++k) {
    if (taken[k] || std::abs(d.sigmas.values[k]) < d.threshold) continue;
    const float sign = d.sigmas.values[k] < 0 ? -1.0f : 1.0f;
    const std::vector<int> region = GrowRegion(d.sigmas, static_cast<int>(k), sign, d.threshold, taken);
    if (std::optional<Blemish> blemish = Describe(d.ratio, region, sign, field.width(), field.height()))
      found.push_back(*blemish);
  }
  std::sort(found.begin(), found.end(), [](const Blemish& a, const Blemish& b) { return a.contrast > b.contrast; });
  return found;
}
