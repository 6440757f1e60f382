/*
 * Fits a polynomial surface of low degree to level samples by least squares, with robust refits
 * that drop outliers, and evaluates the surfaces it produces. FitSurface builds the normal
 * equations in LeastSquares, solves them in Solve, and then trims samples with KeepInliers before
 * fitting again. PolynomialSurface evaluates a surface at a point or along a row, and can find the
 * peak of a quadratic.
 */
#include "uniformity/surface_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// Refits after dropping samples this many robust standard deviations away.
constexpr double kOutlierSigmas = 4;
constexpr int kRefits = 2;
// 1.4826 x the median absolute deviation estimates a normal standard deviation.
constexpr double kMadToSigma = 1.4826;

// Number of terms of total degree at most degree: 6 for a quadratic, 15 for a quartic.
int TermCount(int degree) { return (degree + 1) * (degree + 2) / 2; }

std::vector<double> TermsAt(int degree, double u, double v) {
  std::vector<double> terms;
  for (int total = 0; total <= degree; ++total)
    for (int j = 0; j <= total; ++j) terms.push_back(std::pow(u, total - j) * std::pow(v, j));
  return terms;
}

using Matrix = std::vector<std::vector<double>>;  // n rows of n + 1: the equations and their right side

// Solves the normal equations by elimination with partial pivoting.
std::optional<std::vector<double>> Solve(Matrix m) {
  const int n = static_cast<int>(m.size());
  // Each pivot row is cleared from every other row, not only the rows below it, so the matrix ends
  // up diagonal and needs no back substitution.
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    // A pivot below 1e-12 means the samples do not fix the terms, for example when they all lie on
    // one line, so no surface is returned.
    if (std::abs(m[pivot][col]) < 1e-12) return std::nullopt;
    std::swap(m[col], m[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int k = col; k <= n; ++k) m[r][k] -= f * m[col][k];
    }
  }
  std::vector<double> solution(n);
  for (int i = 0; i < n; ++i) solution[i] = m[i][n] / m[i][i];
  return solution;
}

std::optional<std::vector<double>> LeastSquares(const std::vector<SurfaceSample>& samples,
                                                const std::vector<bool>& use, const PolynomialSurface& frame) {
  const int n = TermCount(frame.degree);
  Matrix m(n, std::vector<double>(n + 1, 0));
  for (size_t s = 0; s < samples.size(); ++s) {
    if (!use[s]) continue;
    const std::vector<double> t = TermsAt(frame.degree, (samples[s].x - frame.origin.x()) / frame.scale,
                                          (samples[s].y - frame.origin.y()) / frame.scale);
    for (int i = 0; i < n; ++i) {
      // Adds this sample's share of the normal equations, the sum of t t^T on the left and t times
      // the level on the right; samples marked unused are skipped.
      for (int k = 0; k < n; ++k) m[i][k] += t[i] * t[k];
      m[i][n] += t[i] * samples[s].level;
    }
  }
  return Solve(std::move(m));
}

// Marks the samples within kOutlierSigmas of |surface|; false when too few
// would remain.
bool KeepInliers(const std::vector<SurfaceSample>& samples, const PolynomialSurface& surface, std::vector<bool>& use) {
  std::vector<double> residuals;
  for (const SurfaceSample& s : samples) residuals.push_back(std::abs(s.level - surface.At(s.x, s.y)));
  std::vector<double> sorted = residuals;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  // The median absolute residual scaled to a sigma: a median of 0.5 gives a sigma of about 0.74
  // and a reach of about 2.97.
  const double sigma = kMadToSigma * sorted[sorted.size() / 2];
  // The floor keeps a noise-free field (residuals all but zero) whole.
  const double reach = std::max(kOutlierSigmas * sigma, 1e-6 * std::abs(surface.c[0]) + 1e-9);
  int kept = 0;
  // The test result is stored in use[s] and also added to the count.
  for (size_t s = 0; s < samples.size(); ++s) kept += use[s] = residuals[s] <= reach;
  // At least twice as many inliers as terms are required, 12 for a quadratic, matching the minimum
  // that FitSurface asks for.
  return kept >= 2 * TermCount(surface.degree);
}

}  // namespace

double PolynomialSurface::At(double x, double y) const {
  const std::vector<double> t = TermsAt(degree, (x - origin.x()) / scale, (y - origin.y()) / scale);
  double z = 0;
  for (size_t i = 0; i < c.size(); ++i) z += c[i] * t[i];
  return z;
}

std::vector<double> PolynomialSurface::AlongRow(double y) const {
  const double v = (y - origin.y()) / scale;
  std::vector<double> row(degree + 1, 0);
  size_t k = 0;
  for (int total = 0; total <= degree; ++total)
    for (int j = 0; j <= total; ++j, ++k) row[total - j] += c[k] * std::pow(v, j);
  return row;
}

double PolynomialSurface::AtRow(const std::vector<double>& row, double x) const {
  const double u = (x - origin.x()) / scale;
  double z = 0;
  // Horner's rule from the highest power of u down.
  for (int i = degree; i >= 0; --i) z = z * u + row[i];
  return z;
}

std::optional<QPointF> PolynomialSurface::QuadraticPeak() const {
  if (degree != 2) return std::nullopt;
  // The gradient vanishes where [2 c3, c4; c4, 2 c5] (u, v) = -(c1, c2).
  const double a = 2 * c[3], b = c[4], d = 2 * c[5];
  const double det = a * d - b * b;
  // The peak is a maximum only when the surface curves down in every direction (a < 0 and det >
  // 0); a saddle or a bowl has no peak.
  if (a >= 0 || det <= 0) return std::nullopt;
  const double u = (-c[1] * d + c[2] * b) / det;
  const double v = (-c[2] * a + c[1] * b) / det;
  return QPointF(origin.x() + u * scale, origin.y() + v * scale);
}

std::optional<PolynomialSurface> FitSurface(const std::vector<SurfaceSample>& samples, int degree, QPointF origin,
                                            double scale) {
  if (static_cast<int>(samples.size()) < 2 * TermCount(degree)) return std::nullopt;
  PolynomialSurface surface;
  surface.degree = degree;
  surface.origin = origin;
  surface.scale = scale;
  std::vector<bool> use(samples.size(), true);
  // kRefits is 2, so the loop makes three fits with a trim after each of the first two; the final
  // fit is returned untrimmed.
  for (int pass = 0; pass <= kRefits; ++pass) {
    std::optional<std::vector<double>> terms = LeastSquares(samples, use, surface);
    if (!terms) return std::nullopt;
    surface.c = std::move(*terms);
    if (pass < kRefits && !KeepInliers(samples, surface, use)) return std::nullopt;
  }
  return surface;
}

PolynomialSurface FlatSurface(double level) {
  PolynomialSurface flat;
  flat.c = {level};
  return flat;
}
