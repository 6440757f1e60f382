#include "sharpness/esfr.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"

namespace {

constexpr int kMinRows = 20;         // lines along the edge that must cross it
constexpr int kMinAcross = 12;       // pixels across the edge
constexpr double kMinContrast = 10;  // levels between the dark and the bright side
constexpr double kMinAngle = 1.0;    // degrees from the pixel axis
constexpr int kBinsPerPixel = 4;

// The LSF window: the ESF is kept as measured over kFlat rises (10-90 %)
// either side of the edge, then blended over kTaper rises more into
// straight lines fitted to its plateaus. For a Gaussian blur that keeps
// the data to 3.1 sigma and replaces it beyond 4.4 sigma. The blend moves
// the little of the tails that lies beyond inward instead of cutting it
// off, so the data can end closer to the edge than a window on the LSF
// allows: fewer noisy bins, at a bias of about 0.01 % at MTF50.
constexpr double kFlat = 1.2;
constexpr double kTaper = 0.5;
// Half-width of the window of the centroids, in rises.
constexpr double kCentroidReach = 3;

// ---------------------------------------------------------------- upright frame

double ColumnMean(const LevelPlane& p, int x) {
  double sum = 0;
  for (int y = 0; y < p.height; ++y) sum += p.At(x, y);
  return sum / p.height;
}

double RowMean(const LevelPlane& p, int y) {
  double sum = 0;
  for (int x = 0; x < p.width; ++x) sum += p.At(x, y);
  return sum / p.width;
}

// The region turned so that lines cross the edge and its dark side is on
// the left: transposed when the edge is nearer the horizontal, mirrored
// when the dark side is on the right (or at the bottom).
LevelPlane UprightPlane(const LevelPlane& p, bool vertical, bool mirror) {
  LevelPlane u;
  u.width = vertical ? p.width : p.height;
  u.height = vertical ? p.height : p.width;
  u.values.resize(p.values.size());
  for (int y = 0; y < u.height; ++y) {
    double* row = &u.values[static_cast<size_t>(y) * u.width];
    for (int x = 0; x < u.width; ++x) {
      const int across = mirror ? u.width - 1 - x : x;
      row[x] = vertical ? p.At(across, y) : p.At(y, across);
    }
  }
  return u;
}

// The levels below which 2 % and above which 2 % of the plane's levels lie,
// to a quarter level, from a histogram of every third level (clamped to
// 0..255).
struct Spread {
  double dark = 0;
  double bright = 0;
};

Spread LevelSpread(const LevelPlane& p) {
  constexpr int kBins = 1024;
  std::vector<int> histogram(kBins, 0);
  int n = 0;
  for (size_t i = 0; i < p.values.size(); i += 3, ++n)
    ++histogram[static_cast<size_t>(std::clamp(p.values[i] * 4, 0.0, kBins - 1.0))];
  const auto level = [&](int rank) {
    int seen = 0;
    for (int k = 0; k < kBins; ++k)
      if ((seen += histogram[k]) > rank) return (k + 0.5) / 4;
    return (kBins - 0.5) / 4;
  };
  return Spread{level(n / 50), level(n - 1 - n / 50)};
}

// ---------------------------------------------------------------- lines crossing the edge

// The edge as a line: its column against the row. (The plateaus of the
// ESF use it too: their level against the bin.)
struct Line {
  double a = 0;  // column of the edge on row 0
  double b = 0;  // columns per row
  double At(double y) const { return a + b * y; }
};

// Least squares of x on y; false for fewer than two distinct rows.
bool FitLine(const std::vector<double>& ys, const std::vector<double>& xs, Line& line) {
  const double n = static_cast<double>(ys.size());
  double sy = 0, sx = 0, syy = 0, syx = 0;
  for (size_t i = 0; i < ys.size(); ++i) {
    sy += ys[i];
    sx += xs[i];
    syy += ys[i] * ys[i];
    syx += ys[i] * xs[i];
  }
  const double denominator = n * syy - sy * sy;
  if (ys.size() < 2 || denominator <= 0) return false;
  line.b = (n * syx - sy * sx) / denominator;
  line.a = (sx - line.b * sy) / n;
  return true;
}

// How one line crosses the levels between dark and bright: its rising and
// falling steps (with hysteresis between the 30 % and 70 % levels, on the
// line smoothed over 5 pixels) and where the first rising step passes 50 %.
struct Crossings {
  int rising = 0;
  int falling = 0;
  double position = 0;
};

Crossings ScanLine(const double* row, int width, double dark, double contrast,
                   std::vector<double>& smooth) {
  // Mean over x - 2 .. x + 2, fewer at the ends: a running sum.
  static constexpr double kInverse[] = {0, 1, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5};
  double sum = 0;
  int count = 0;
  for (int i = 0; i < std::min(width, 2); ++i, ++count) sum += row[i];
  for (int x = 0; x < width; ++x) {
    if (x + 2 < width) sum += row[x + 2], ++count;
    if (x - 3 >= 0) sum -= row[x - 3], --count;
    smooth[x] = sum * kInverse[count];
  }
  const double low = dark + 0.3 * contrast;
  const double mid = dark + 0.5 * contrast;
  const double high = dark + 0.7 * contrast;
  Crossings c;
  int state = 0;  // -1 dark, +1 bright, 0 not yet known
  int lastDark = -1;
  for (int x = 0; x < width; ++x) {
    if (smooth[x] < low) {
      if (state > 0) ++c.falling;
      state = -1;
      lastDark = x;
    } else if (smooth[x] > high) {
      if (state < 0) {
        if (++c.rising == 1) {
          int j = x - 1;
          while (j > lastDark && smooth[j] >= mid) --j;
          c.position = j + (mid - smooth[j]) / (smooth[j + 1] - smooth[j]);
        }
      }
      state = 1;
    }
  }
  return c;
}

// Centroid of the derivative of each line, weighed by a Hamming window of
// half-width |half| centred on |line|; lines whose window reaches the
// region's side or holds less than a quarter of the step are left out.
void EdgeCentroids(const LevelPlane& u, const Line& line, double half, double contrast,
                   std::vector<double>& ys, std::vector<double>& xs) {
  ys.clear();
  xs.clear();
  for (int y = 0; y < u.height; ++y) {
    const double centre = line.At(y);
    if (centre - half < 0.5 || centre + half > u.width - 1.5) continue;
    const double* row = &u.values[static_cast<size_t>(y) * u.width];
    double sum = 0, moment = 0;
    const int first = static_cast<int>(std::ceil(centre - half - 0.5));
    const int last = static_cast<int>(std::floor(centre + half - 0.5));
    // cos(pi (p - centre) / half) for p = j + 0.5, turned on step by step.
    const double step = M_PI / half;
    const double c1 = std::cos(step), s1 = std::sin(step);
    double c = std::cos(step * (first + 0.5 - centre)), sn = std::sin(step * (first + 0.5 - centre));
    for (int j = first; j <= last; ++j) {
      const double d = (row[j + 1] - row[j]) * (0.54 + 0.46 * c);
      sum += d;
      moment += d * (j + 0.5);
      const double next = c * c1 - sn * s1;
      sn = sn * c1 + c * s1;
      c = next;
    }
    if (sum <= 0.25 * contrast) continue;
    ys.push_back(y);
    xs.push_back(moment / sum);
  }
}

// ---------------------------------------------------------------- oversampled ESF

struct Esf {
  double first = 0;            // distance of bin 0's centre from the edge, pixels
  std::vector<double> level;   // mean level of each bin, at its centre
};

// Every pixel projected onto the edge normal into bins of kEsfrBin. A bin's
// mean is moved from its samples' mean distance to its centre along the
// slope between its neighbours; empty bins are interpolated.
Esf BinEsf(const LevelPlane& u, const Line& line) {
  const double cosine = 1 / std::sqrt(1 + line.b * line.b);
  const auto distance = [&](double x, double y) { return (x - line.At(y)) * cosine; };
  const double lowest = std::min(distance(0, 0), distance(0, u.height - 1));
  const double highest = std::max(distance(u.width - 1, 0), distance(u.width - 1, u.height - 1));
  const int k0 = static_cast<int>(std::floor(lowest * kBinsPerPixel + 0.5));
  const int n = static_cast<int>(std::floor(highest * kBinsPerPixel + 0.5)) - k0 + 1;
  std::vector<int> count(n, 0);
  std::vector<double> sum(n, 0.0), offset(n, 0.0);
  const double step = cosine * kBinsPerPixel;
  for (int y = 0; y < u.height; ++y) {
    const double* row = &u.values[static_cast<size_t>(y) * u.width];
    // Position in bins, shifted so that bin k covers [k, k + 1).
    double t = distance(0, y) * kBinsPerPixel - k0 + 0.5;
    for (int x = 0; x < u.width; ++x, t += step) {
      const int k = std::clamp(static_cast<int>(t), 0, n - 1);
      ++count[k];
      sum[k] += row[x];
      offset[k] += t - k - 0.5;
    }
  }

  std::vector<double> level(n), position(n);
  std::vector<bool> filled(n);
  for (int k = 0; k < n; ++k) {
    filled[k] = count[k] > 0;
    level[k] = filled[k] ? sum[k] / count[k] : 0;
    position[k] = k + (filled[k] ? offset[k] / count[k] : 0);
  }
  // Empty bins between filled ones take the straight line between them;
  // empty bins at either end are dropped.
  int firstFilled = 0, lastFilled = n - 1;
  while (firstFilled < n && !filled[firstFilled]) ++firstFilled;
  while (lastFilled > firstFilled && !filled[lastFilled]) --lastFilled;
  for (int k = firstFilled, previous = firstFilled; k <= lastFilled; ++k) {
    if (!filled[k]) continue;
    for (int j = previous + 1; j < k; ++j) {
      level[j] = level[previous] + (level[k] - level[previous]) * (j - previous) / (k - previous);
      position[j] = j;
    }
    previous = k;
  }

  Esf esf;
  esf.first = static_cast<double>(k0 + firstFilled) / kBinsPerPixel;
  esf.level.resize(static_cast<size_t>(std::max(0, lastFilled - firstFilled + 1)));
  for (int k = firstFilled; k <= lastFilled; ++k) {
    double value = level[k];
    if (k > firstFilled && k < lastFilled) {
      const double slope = (level[k + 1] - level[k - 1]) / (position[k + 1] - position[k - 1]);
      value -= slope * (position[k] - k);
    }
    esf.level[k - firstFilled] = value;
  }
  return esf;
}

// ---------------------------------------------------------------- LSF and its spectrum

// The windowed LSF: lsf[k] = esf[k + 1] - esf[k], times the window.
struct Lsf {
  std::vector<double> values;
  double first = 0;  // distance of values[0], pixels
};

// |sum of lsf[k] e^(-2 pi i f k kEsfrBin)|, the phasor turned on step by step.
double Magnitude(const std::vector<double>& lsf, double f) {
  const double angle = -2 * M_PI * f * kEsfrBin;
  const double c1 = std::cos(angle), s1 = std::sin(angle);
  double c = 1, sn = 0, re = 0, im = 0;
  for (double v : lsf) {
    re += v * c;
    im += v * sn;
    const double next = c * c1 - sn * s1;
    sn = sn * c1 + c * s1;
    c = next;
  }
  return std::hypot(re, im);
}

double Sinc(double x) { return x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x); }

// The SFR at |f| cycles per pixel: the LSF's spectrum normalised at 0, with
// the binning and the derivative (each sinc(f kEsfrBin)) divided out.
double SfrAt(const std::vector<double>& lsf, double dc, double f) {
  const double s = Sinc(f * kEsfrBin);
  return Magnitude(lsf, f) / dc / (s * s);
}

// Distance between the 10 % and 90 % points of the ESF that |lsf| makes
// (its cumulative sum, normalised), searched outward from |centre|. Absent
// when a point is not reached.
std::optional<double> Rise(const std::vector<double>& lsf, size_t centre) {
  std::vector<double> cumulative(lsf.size() + 1, 0.0);
  for (size_t k = 0; k < lsf.size(); ++k) cumulative[k + 1] = cumulative[k] + lsf[k];
  const double total = cumulative.back();
  if (total <= 0) return std::nullopt;
  for (double& c : cumulative) c /= total;
  // cumulative[k] is the ESF at boundary k.
  size_t lo = centre;
  while (lo > 0 && cumulative[lo] > 0.1) --lo;
  size_t hi = centre;
  while (hi + 1 < cumulative.size() && cumulative[hi] < 0.9) ++hi;
  if (cumulative[lo] > 0.1 || cumulative[hi] < 0.9 || lo + 1 > hi) return std::nullopt;
  const double x10 = lo + (0.1 - cumulative[lo]) / (cumulative[lo + 1] - cumulative[lo]);
  const double x90 = hi - 1 + (0.9 - cumulative[hi - 1]) / (cumulative[hi] - cumulative[hi - 1]);
  return (x90 - x10) * kEsfrBin;
}

// Index of the largest value of |values| smoothed over 9 entries.
size_t SmoothedPeak(const std::vector<double>& values) {
  size_t best = 0;
  double bestSum = -1e300;
  for (size_t k = 0; k < values.size(); ++k) {
    double sum = 0;
    for (size_t j = k >= 4 ? k - 4 : 0; j <= std::min(values.size() - 1, k + 4); ++j) sum += values[j];
    if (sum > bestSum) {
      bestSum = sum;
      best = k;
    }
  }
  return best;
}

// The raw derivative of the ESF.
std::vector<double> Derivative(const Esf& esf) {
  std::vector<double> lsf(esf.level.size() > 0 ? esf.level.size() - 1 : 0);
  for (size_t k = 0; k < lsf.size(); ++k) lsf[k] = esf.level[k + 1] - esf.level[k];
  return lsf;
}

// The 10-90 % rise of the ESF within |reach| pixels of its steepest part;
// a first estimate that sizes the windows.
std::optional<double> RoughRise(const Esf& esf, double reach) {
  const std::vector<double> lsf = Derivative(esf);
  if (lsf.empty()) return std::nullopt;
  const size_t peak = SmoothedPeak(lsf);
  const auto bins = static_cast<size_t>(reach * kBinsPerPixel);
  const size_t from = peak > bins ? peak - bins : 0;
  const size_t to = std::min(lsf.size() - 1, peak + bins);
  const std::vector<double> part(lsf.begin() + static_cast<std::ptrdiff_t>(from),
                                 lsf.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  return Rise(part, peak - from);
}

// Weight of the measured ESF at |d| bins from the edge: 1 up to |flat|,
// falling along a half cosine to 0 at |flat| + |taper|.
double BlendWeight(double d, double flat, double taper) {
  if (d <= flat) return 1;
  if (d >= flat + taper) return 0;
  return 0.5 * (1 + std::cos(M_PI * (d - flat) / taper));
}

// The straight line (level against bin) through esf[from..to]; the level of
// bin |from| alone when the range holds a single bin.
Line PlateauLine(const std::vector<double>& esf, size_t from, size_t to) {
  std::vector<double> bins, levels;
  for (size_t j = from; j <= to; ++j) {
    bins.push_back(static_cast<double>(j));
    levels.push_back(esf[j]);
  }
  Line line{esf[from], 0};
  FitLine(bins, levels, line);
  return line;
}

// The LSF of the ESF blended into its plateaus: the ESF as measured within
// kFlat rises of the edge, fading over kTaper rises more into a straight
// line fitted to the plateau on that side (every bin beyond).
//
// The bins of a plateau hold nothing but its level and noise; left in,
// their noise reaches every frequency of the spectrum. Averaged into a
// line they add next to none. A window on the LSF itself would do the
// same for the noise, but cuts off the LSF's tails beyond it, which
// lowers the response at 0 and so lifts the curve; the blend keeps the
// whole step (the spectrum at 0 is the difference of the plateaus) and
// only moves the tails' small remainder inward. A line rather than a mean
// level follows a gradient across a plateau (uneven lighting), so the
// blend meets it without a step.
Lsf WindowedLsf(const Esf& esf, double rise) {
  const std::vector<double> lsf = Derivative(esf);
  const size_t peak = SmoothedPeak(lsf);
  // Centre the window on the centroid of the LSF near its peak.
  const double flat = std::max(kFlat * rise, 1.5) * kBinsPerPixel;
  const double taper = std::max(kTaper * rise, 1.0) * kBinsPerPixel;
  const auto reach = static_cast<size_t>(flat + taper);
  const size_t from = peak > reach ? peak - reach : 0;
  const size_t to = std::min(lsf.size() - 1, peak + reach);
  double sum = 0, moment = 0;
  for (size_t k = from; k <= to; ++k) {
    sum += lsf[k];
    moment += lsf[k] * static_cast<double>(k);
  }
  const double centre = sum > 0 ? moment / sum : static_cast<double>(peak);

  // ESF bin j lies half a bin before LSF entry j, at j - 0.5 in its terms.
  const size_t last = esf.level.size() - 1;
  const auto lo = static_cast<size_t>(std::max(0.0, std::floor(centre + 0.5 - flat - taper)));
  const auto hi = static_cast<size_t>(std::min<double>(last, std::ceil(centre + 0.5 + flat + taper)));
  const Line dark = PlateauLine(esf.level, 0, lo);
  const Line bright = PlateauLine(esf.level, hi, last);
  Lsf out;
  out.first = esf.first + (static_cast<double>(lo) + 0.5) / kBinsPerPixel;
  double previous = 0;
  for (size_t j = lo; j <= hi; ++j) {
    const double x = static_cast<double>(j) - 0.5 - centre;
    const double w = BlendWeight(std::abs(x), flat, taper);
    const double plateau = (x < 0 ? dark : bright).At(static_cast<double>(j));
    const double level = w * esf.level[j] + (1 - w) * plateau;
    if (j > lo) out.values.push_back(level - previous);
    previous = level;
  }
  return out;
}

// The lowest frequency up to 1 c/p where the SFR falls to |level|: the
// first step of |curve| at or below it, then bisection on the SFR itself.
std::optional<double> Crossing(const std::vector<double>& lsf, double dc,
                               const std::vector<float_XY0>& curve, double level) {
  for (size_t i = 1; i < curve.size(); ++i) {
    if (curve[i].Y > level) continue;
    double lo = curve[i - 1].X, hi = curve[i].X;
    for (int n = 0; n < 32; ++n) {
      const double m = (lo + hi) / 2;
      (SfrAt(lsf, dc, m) > level ? lo : hi) = m;
    }
    return (lo + hi) / 2;
  }
  return std::nullopt;
}

// A failed result keeps no figure found on the way, only the reason and
// what was seen of the levels.
EsfrResult Fail(const EsfrResult& result, EsfrFailure failure) {
  EsfrResult failed;
  failed.failure = failure;
  failed.vertical = result.vertical;
  failed.clipped = result.clipped;
  return failed;
}

bool Clipped(const LevelPlane& p) {
  size_t clipped = 0;
  for (double v : p.values)
    if (v <= 0.5 || v >= 254.5) ++clipped;
  return clipped * 200 > p.values.size();
}

}  // namespace

QString EsfrChannelName(EsfrChannel channel) {
  switch (channel) {
    case EsfrChannel::Luma: return "luma";
    case EsfrChannel::Red: return "r";
    case EsfrChannel::Green: return "g";
    case EsfrChannel::Blue: return "b";
  }
  return {};
}

std::optional<EsfrChannel> ParseEsfrChannel(const QString& name) {
  for (EsfrChannel c : {EsfrChannel::Luma, EsfrChannel::Red, EsfrChannel::Green, EsfrChannel::Blue})
    if (name == EsfrChannelName(c)) return c;
  return std::nullopt;
}

LevelPlane ChannelPlane(const PixelBuffer& crop, EsfrChannel channel) {
  LevelPlane p;
  p.width = crop.width();
  p.height = crop.height();
  p.values.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  // Weights of red, green and blue.
  double wr = 0.299, wg = 0.587, wb = 0.114;
  if (channel != EsfrChannel::Luma) {
    wr = channel == EsfrChannel::Red;
    wg = channel == EsfrChannel::Green;
    wb = channel == EsfrChannel::Blue;
  }
  double* out = p.values.data();
  for (int y = 0; y < p.height; ++y) {
    const RGBTriple* row = Row(crop, y);
    for (int x = 0; x < p.width; ++x) *out++ = wr * row[x].red + wg * row[x].green + wb * row[x].blue;
  }
  return p;
}

QString EsfrFailureText(EsfrFailure failure) {
  switch (failure) {
    case EsfrFailure::TooFewRows: return "too few rows along the edge (at least 20 must cross it)";
    case EsfrFailure::TooNarrow: return "crop area too narrow across the edge (at least 12 pixels)";
    case EsfrFailure::NoEdge: return "no edge in the crop area";
    case EsfrFailure::TwoEdges: return "more than one edge in the crop area";
    case EsfrFailure::NearAxis: return "edge too close to the pixel axis (tilt it 2 to 40 degrees)";
  }
  return {};
}

EsfrResult MeasureEsfr(const LevelPlane& plane) {
  EsfrResult result;
  if (plane.width < 2 || plane.height < 2) return Fail(result, EsfrFailure::TooNarrow);
  result.clipped = Clipped(plane);

  // Orientation from the mean step between opposite sides.
  const double gx = (ColumnMean(plane, plane.width - 1) - ColumnMean(plane, 0));
  const double gy = (RowMean(plane, plane.height - 1) - RowMean(plane, 0));
  result.vertical = std::abs(gx) >= std::abs(gy);
  const LevelPlane u = UprightPlane(plane, result.vertical, (result.vertical ? gx : gy) < 0);
  if (u.height < kMinRows) return Fail(result, EsfrFailure::TooFewRows);
  if (u.width < kMinAcross) return Fail(result, EsfrFailure::TooNarrow);

  const Spread spread = LevelSpread(u);
  const double dark = spread.dark;
  const double contrast = spread.bright - dark;
  if (contrast < kMinContrast) return Fail(result, EsfrFailure::NoEdge);

  // Each line should cross from dark to bright once.
  std::vector<double> smooth(static_cast<size_t>(u.width));
  std::vector<double> ys, xs;
  int several = 0;
  for (int y = 0; y < u.height; ++y) {
    const Crossings c = ScanLine(&u.values[static_cast<size_t>(y) * u.width], u.width, dark, contrast, smooth);
    if (c.rising + c.falling > 1 || c.falling > 0) {
      ++several;
    } else if (c.rising == 1) {
      ys.push_back(y);
      xs.push_back(c.position);
    }
  }
  if (several * 4 >= u.height) return Fail(result, EsfrFailure::TwoEdges);
  if (ys.empty()) return Fail(result, EsfrFailure::NoEdge);
  if (static_cast<int>(ys.size()) < kMinRows) return Fail(result, EsfrFailure::TooFewRows);
  Line line;
  if (!FitLine(ys, xs, line)) return Fail(result, EsfrFailure::TooFewRows);

  // Refine twice: the centroids in a window sized from the rise, around the
  // line found before.
  const std::optional<double> rise = RoughRise(BinEsf(u, line), u.width / 2.0);
  if (!rise) return Fail(result, EsfrFailure::NoEdge);
  const double half = std::max(4.0, kCentroidReach * *rise);
  for (int pass = 0; pass < 2; ++pass) {
    EdgeCentroids(u, line, half, contrast, ys, xs);
    if (static_cast<int>(ys.size()) < kMinRows) return Fail(result, EsfrFailure::TooFewRows);
    if (!FitLine(ys, xs, line)) return Fail(result, EsfrFailure::TooFewRows);
  }
  const double angle = std::atan(std::abs(line.b)) * 180 / M_PI;
  if (angle < kMinAngle || std::abs(line.b) * (ys.back() - ys.front()) < 1)
    return Fail(result, EsfrFailure::NearAxis);
  result.angle = angle;

  const Esf esf = BinEsf(u, line);
  const std::optional<double> rough = RoughRise(esf, u.width / 2.0);
  if (!rough) return Fail(result, EsfrFailure::NoEdge);
  const Lsf lsf = WindowedLsf(esf, *rough);
  double dc = 0;
  for (double v : lsf.values) dc += v;
  if (dc < 0.5 * contrast) return Fail(result, EsfrFailure::NoEdge);

  for (int i = 0; i <= 100; ++i) {
    const double f = i / 100.0;
    result.curve.push_back(float_XY0{f, SfrAt(lsf.values, dc, f)});
  }
  result.mtf50 = Crossing(lsf.values, dc, result.curve, 0.5);
  result.mtf30 = Crossing(lsf.values, dc, result.curve, 0.3);
  result.mtf10 = Crossing(lsf.values, dc, result.curve, 0.1);
  result.mtfNyquist = SfrAt(lsf.values, dc, 0.5);
  result.rise = Rise(lsf.values, SmoothedPeak(lsf.values));
  for (size_t k = 0; k < esf.level.size(); ++k)
    result.esf.push_back(float_XY0{esf.first + static_cast<double>(k) / kBinsPerPixel, esf.level[k]});
  return result;
}

EsfrResult MeasureEsfr(const PixelBuffer& crop, EsfrChannel channel) {
  return MeasureEsfr(ChannelPlane(crop, channel));
}

// ---------------------------------------------------------------- the command

void PlotEsfr(const EsfrResult& result, ChartSeriesSink& chart) {
  chart.ClearSeries(kSeriesEsfr);
  chart.AddPoints(kSeriesEsfr, result.curve, clSeriesDefault);
}

void ReportEsfr(const EsfrResult& result, EsfrChannel channel, QSize crop, int mainHeight,
                ResultLog& log) {
  log.Append("");
  log.Append(Fmt("e-SFR (ISO 12233) on %dx%d pixels, %s", crop.width(), crop.height(),
                 EsfrChannelName(channel).toLatin1().constData()));
  if (!result.Ok()) {
    log.Append("e-SFR fail: " + EsfrFailureText(*result.failure));
    log.Append("-------------------------------");
    log.SelectLast();
    return;
  }
  const auto frequencyLine = [&](const char* name, const std::optional<double>& f) {
    if (f)
      log.Append(Fmt("e-SFR %s: %3.5f c/p = %6.2f LW/PH", name, *f, LinesPerPictureHeight(*f, mainHeight)));
    else
      log.Append(Fmt("e-SFR %s: not reached below 1 c/p", name));
  };
  frequencyLine("MTF50", result.mtf50);
  frequencyLine("MTF30", result.mtf30);
  frequencyLine("MTF10", result.mtf10);
  log.Append(Fmt("e-SFR MTF@Nyquist: %3.4f", *result.mtfNyquist));
  log.Append(Fmt("e-SFR angle: %3.2f deg from %s", *result.angle, result.vertical ? "vertical" : "horizontal"));
  if (result.rise)
    log.Append(Fmt("e-SFR 10-90%% rise: %3.3f pixels", *result.rise));
  else
    log.Append("e-SFR 10-90% rise: not found");
  if (result.clipped) log.Append("e-SFR warning: levels clipped at 0 or 255, the figures read high");
  log.Append("-------------------------------");
  log.SelectLast();
}
