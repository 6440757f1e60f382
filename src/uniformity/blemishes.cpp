#include "uniformity/blemishes.h"

#include <algorithm>
#include <cmath>
#include <optional>

// How a blemish is found: the stuck pixels are replaced by their
// neighbourhood, the fitted shading is divided out, what is left is divided
// by its own mean over a wide box (the shading the surface missed), the
// ratio is smoothed by a Gaussian about as wide as the smallest blemish (the
// best trade between its depth and the noise), and every connected region
// that lies further from 1 than several times the noise of the smoothed
// ratio is a blemish.

namespace {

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
constexpr double kNoiseSigmas = 5.5;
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

void DivideOutShading(FloatPlane& plane, const PolynomialSurface& shading, int width, int height) {
  for (int j = 0; j < plane.height; ++j)
    for (int i = 0; i < plane.width; ++i) {
      const double level = shading.At(CellCentre(i, width), CellCentre(j, height));
      plane.At(i, j) = level > 0 ? static_cast<float>(plane.At(i, j) / level) : 1.0f;
    }
}

// Each value over the mean of the box of |reach| around it (cut at the
// edges), less 1.
void DivideByLocalMean(FloatPlane& plane, int reach) {
  const int w = plane.width, h = plane.height;
  std::vector<double> area(static_cast<size_t>(w + 1) * (h + 1), 0);
  const auto A = [&](int x, int y) -> double& { return area[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) A(x + 1, y + 1) = plane.At(x, y) + A(x, y + 1) + A(x + 1, y) - A(x, y);
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(0, y - reach), y1 = std::min(h, y + reach + 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(0, x - reach), x1 = std::min(w, x + reach + 1);
      const double mean = (A(x1, y1) - A(x0, y1) - A(x1, y0) + A(x0, y0)) / ((x1 - x0) * (y1 - y0));
      plane.At(x, y) = mean > 0 ? static_cast<float>(plane.At(x, y) / mean - 1) : 0.0f;
    }
  }
}

using SmoothWeights = std::array<float, 2 * kSmoothReach + 1>;

SmoothWeights GaussianWeights() {
  SmoothWeights weights;
  for (int k = -kSmoothReach; k <= kSmoothReach; ++k)
    weights[k + kSmoothReach] = static_cast<float>(std::exp(-k * k / (2 * kSmoothSigma * kSmoothSigma)));
  return weights;
}

// The noise of a value smoothed along a line of |length| cells, relative to
// one far from its ends: near an end the Gaussian is cut and averages fewer
// cells.
std::vector<float> EdgeNoiseFactors(int length) {
  const SmoothWeights weights = GaussianWeights();
  const auto noise = [&](int i) {
    double sum = 0, squares = 0;
    for (int k = std::max(-kSmoothReach, -i); k <= std::min(kSmoothReach, length - 1 - i); ++k) {
      sum += weights[k + kSmoothReach];
      squares += weights[k + kSmoothReach] * weights[k + kSmoothReach];
    }
    return std::sqrt(squares) / sum;
  };
  double sum = 0, squares = 0;
  for (float w : weights) {
    sum += w;
    squares += w * w;
  }
  const double interior = std::sqrt(squares) / sum;
  std::vector<float> factors(length);
  for (int i = 0; i < length; ++i) factors[i] = static_cast<float>(std::max(1.0, noise(i) / interior));
  return factors;
}

// One pass of the Gaussian along rows (|alongRows|) or columns, the weights
// renormalised where the edge cuts them.
FloatPlane SmoothPass(const FloatPlane& in, bool alongRows) {
  const SmoothWeights weights = GaussianWeights();
  FloatPlane out = in;
  const int length = alongRows ? in.width : in.height;
  for (int j = 0; j < (alongRows ? in.height : in.width); ++j)
    for (int i = 0; i < length; ++i) {
      float sum = 0, weight = 0;
      for (int k = std::max(-kSmoothReach, -i); k <= std::min(kSmoothReach, length - 1 - i); ++k) {
        sum += weights[k + kSmoothReach] * (alongRows ? in.At(i + k, j) : in.At(j, i + k));
        weight += weights[k + kSmoothReach];
      }
      (alongRows ? out.At(i, j) : out.At(j, i)) = sum / weight;
    }
  return out;
}

double RobustSigma(const FloatPlane& plane) {
  std::vector<float> magnitudes;
  for (size_t k = 0; k < plane.values.size(); k += 7) magnitudes.push_back(std::abs(plane.values[k]));
  if (magnitudes.empty()) return 0;
  std::nth_element(magnitudes.begin(), magnitudes.begin() + magnitudes.size() / 2, magnitudes.end());
  return kMadToSigma * magnitudes[magnitudes.size() / 2];
}

// |ratio| divided by its noise relative to the middle of the plane: one
// threshold then holds everywhere, the edges and corners included.
FloatPlane EvenNoise(const FloatPlane& ratio) {
  const std::vector<float> across = EdgeNoiseFactors(ratio.width);
  const std::vector<float> down = EdgeNoiseFactors(ratio.height);
  FloatPlane even = ratio;
  for (int j = 0; j < ratio.height; ++j)
    for (int i = 0; i < ratio.width; ++i) even.At(i, j) /= across[i] * down[j];
  return even;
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

}  // namespace

std::vector<Blemish> FindBlemishes(const PixelBuffer& field, FloatPlane halfLuma, const PolynomialSurface& shading,
                                   const std::vector<StuckPixel>& stuck) {
  TakeOutStuckPixels(field, stuck, halfLuma);
  DivideOutShading(halfLuma, shading, field.width(), field.height());
  DivideByLocalMean(halfLuma, kBackgroundReach);
  const FloatPlane ratio = SmoothPass(SmoothPass(halfLuma, true), false);
  const FloatPlane even = EvenNoise(ratio);
  const float threshold = static_cast<float>(std::max(kMinDeparture, kNoiseSigmas * RobustSigma(even)));

  std::vector<Blemish> found;
  std::vector<uint8_t> taken(even.values.size(), 0);
  for (size_t k = 0; k < even.values.size(); ++k) {
    if (taken[k] || std::abs(even.values[k]) < threshold) continue;
    const float sign = even.values[k] < 0 ? -1.0f : 1.0f;
    const std::vector<int> region = GrowRegion(even, static_cast<int>(k), sign, threshold, taken);
    if (std::optional<Blemish> blemish = Describe(ratio, region, sign, field.width(), field.height()))
      found.push_back(*blemish);
  }
  std::sort(found.begin(), found.end(), [](const Blemish& a, const Blemish& b) { return a.contrast > b.contrast; });
  return found;
}
