/*
 * Computes CIEDE2000, CIEDE2000 without its lightness term, and CIE94 between L*a*b* colours, and
 * summarises all three over every pair of a list. Ciede2000 evaluates the weighted terms once, and
 * E00Of and C00Of combine them in two ways. DeltaE00, DeltaC00 and DeltaE00AndC00 differ only in
 * which combination they return. Each public distance calls ClearVectorUpperState before its
 * arithmetic. DeltaColorArray folds DeltaE00AndC00 and DeltaE94 for each pair i < j into minimum,
 * maximum and sum, then divides by the pair count.
 */
#include "colour/differences.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/cpu_state.h"

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180;
constexpr double kDegPerRad = 180 / std::numbers::pi;
// At a mean chroma of 25 the ratio C^7 / (C^7 + 25^7) is 0.5, so G = 0.5 (1 - 0.707) = 0.146.
constexpr double k25Pow7 = 6103515625.0;  // 25^7

// These are evaluated at static initialisation and feed the angle-addition form of T.
const double kCos30 = std::cos(30 * kRadPerDeg);
const double kSin30 = std::sin(30 * kRadPerDeg);
const double kCos6 = std::cos(6 * kRadPerDeg);
const double kSin6 = std::sin(6 * kRadPerDeg);
const double kCos63 = std::cos(63 * kRadPerDeg);
const double kSin63 = std::sin(63 * kRadPerDeg);

inline double Chroma(double a, double b) { return std::sqrt(a * a + b * b); }

inline double Hue(double a, double b) {
  if (a == 0 && b == 0) return 0;
  double angle = std::atan2(b, a) * kDegPerRad;
  if (angle < 0) angle += 360;
  return angle;
}

// Computes v^7 with four multiplications instead of a call to pow.
double Pow7(double v) {
  const double v2 = v * v;
  return v2 * v2 * v2 * v;
}

// The weighted CIEDE2000 terms x = dL'/SL, y = dC'/SC, z = dH'/SH and RT.
struct Ciede2000Terms {
  double x, y, z, rt;
};

Ciede2000Terms Ciede2000(const TCIE_Lab& first, const TCIE_Lab& second) {
  const double L1 = first.L, a1 = first.a, b1 = first.B;
  const double L2 = second.L, a2 = second.a, b2 = second.B;

  const double cMean = (Chroma(a1, b1) + Chroma(a2, b2)) / 2;
  const double cMean7 = Pow7(cMean);
  const double G = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + k25Pow7)));
  const double a1p = (1 + G) * a1;
  const double a2p = (1 + G) * a2;
  const double c1p = Chroma(a1p, b1);
  const double c2p = Chroma(a2p, b2);
  const double h1p = Hue(a1p, b1);
  const double h2p = Hue(a2p, b2);

  const double dLp = L1 - L2;
  const double dCp = c1p - c2p;
  // A chroma of 0 means both coordinates of that colour are 0, so Hue gives it 0. The hue
  // difference is then 0, and the sum below equals the other colour's hue.
  const bool achromatic = c1p * c2p == 0;
  double dhp = 0;
  if (!achromatic) {
    // Wraps the difference into [-180, 180]: h1 = 350 and h2 = 10 give 340, which becomes -20.
    dhp = h1p - h2p;
    if (dhp > 180)
      dhp -= 360;
    else if (dhp < -180)
      dhp += 360;
  }
  const double dHp = 2 * std::sqrt(c1p * c2p) * std::sin(dhp / 2 * kRadPerDeg);

  const double lMeanP = (L1 + L2) / 2;
  const double cMeanP = (c1p + c2p) / 2;
  // For h1 = 350 and h2 = 10, the gap of 340 exceeds 180 and the sum is 360, which is not below
  // 360, so the mean is (360 - 360) / 2 = 0 instead of 180.
  double hMeanP;
  if (achromatic)
    hMeanP = h1p + h2p;
  else if (std::fabs(h1p - h2p) <= 180)
    hMeanP = (h1p + h2p) / 2;
  else if (h1p + h2p < 360)
    hMeanP = (h1p + h2p + 360) / 2;
  else
    hMeanP = (h1p + h2p - 360) / 2;

  // T = 1 - 0.17 cos(H - 30) + 0.24 cos(2H) + 0.32 cos(3H + 6) - 0.20 cos(4H - 63)
  // with H the mean hue, its multiple angles from one sine and cosine.
  const double hRad = hMeanP * kRadPerDeg;
  const double s1 = std::sin(hRad), c1 = std::cos(hRad);
  const double c2 = 2 * c1 * c1 - 1, s2 = 2 * s1 * c1;
  // These use the identities cos 3x = cos x (2 cos 2x - 1) and sin 3x = sin x (2 cos 2x + 1).
  const double c3 = c1 * (2 * c2 - 1), s3 = s1 * (2 * c2 + 1);
  const double c4 = 2 * c2 * c2 - 1, s4 = 2 * s2 * c2;
  // The shifted cosines are expanded with cos(u ± v) = cos u cos v ∓ sin u sin v, using the
  // precomputed constants.
  const double T = 1 - 0.17 * (c1 * kCos30 + s1 * kSin30) + 0.24 * c2 +
                   0.32 * (c3 * kCos6 - s3 * kSin6) - 0.20 * (c4 * kCos63 + s4 * kSin63);
  const double l50 = (lMeanP - 50) * (lMeanP - 50);
  // At a mean lightness of 50, l50 is 0 and SL is 1.
  const double SL = 1 + 0.015 * l50 / std::sqrt(20 + l50);
  const double SC = 1 + 0.045 * cMeanP;
  const double SH = 1 + 0.015 * cMeanP * T;
  const double hTerm = (hMeanP - 275) / 25;
  // The rotation peaks at 30 degrees for a mean hue of 275 and fades within a few multiples of 25
  // degrees from it.
  const double dTheta = 30 * std::exp(-hTerm * hTerm);
  const double cMeanP7 = Pow7(cMeanP);
  const double RC = 2 * std::sqrt(cMeanP7 / (cMeanP7 + k25Pow7));
  const double RT = -std::sin(2 * dTheta * kRadPerDeg) * RC;
  return {dLp / SL, dCp / SC, dHp / SH, RT};
}

}  // namespace

double ChromaOf(double a, double b) { return Chroma(a, b); }

double HueAngle(double a, double b) { return Hue(a, b); }

namespace {

// E00 = sqrt(x² + y² + z² + RT·y·z).
float E00Of(const Ciede2000Terms& t) {
  return static_cast<float>(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z + t.rt * t.y * t.z));
}

// This is the same sum as E00Of without the lightness term x.
float C00Of(const Ciede2000Terms& t) { return static_cast<float>(std::sqrt(t.y * t.y + t.z * t.z + t.rt * t.y * t.z)); }

}  // namespace

float DeltaE00(const TCIE_Lab& first, const TCIE_Lab& second) {
  ClearVectorUpperState();
  return E00Of(Ciede2000(first, second));
}

float DeltaC00(const TCIE_Lab& first, const TCIE_Lab& second) {
  ClearVectorUpperState();
  return C00Of(Ciede2000(first, second));
}

DeltaE00C00 DeltaE00AndC00(const TCIE_Lab& first, const TCIE_Lab& second) {
  ClearVectorUpperState();
  const Ciede2000Terms t = Ciede2000(first, second);
  return {E00Of(t), C00Of(t)};
}

float DeltaE94(const TCIE_Lab& reference, const TCIE_Lab& sample) {
  ClearVectorUpperState();
  const double C1 = Chroma(reference.a, reference.B);
  const double C2 = Chroma(sample.a, sample.B);
  const double dL = static_cast<double>(sample.L) - reference.L;
  const double dC = C2 - C1;
  const double da = static_cast<double>(sample.a) - reference.a;
  const double db = static_cast<double>(sample.B) - reference.B;
  // dH² is da² + db² - dC². Rounding can push it slightly below 0, and the clamp keeps the square
  // root defined.
  const double dH = std::sqrt(std::max(0.0, da * da + db * db - dC * dC));
  const double SC = 1 + 0.045 * C1;
  const double SH = 1 + 0.015 * C1;
  // The lightness term is unweighted (SL = 1). Only the reference chroma C1 sets SC and SH.
  const double x = dL, y = dC / SC, z = dH / SH;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

bool DeltaColorArray(const TCIE_Lab_array& colours, Tdelta_color& summary) {
  const size_t n = colours.size();
  // Four colours give 4 · 3 / 2 = 6 pairs.
  const size_t pairs = n < 2 ? 0 : n * (n - 1) / 2;
  if (pairs == 0) return false;
  Tdelta_color s;
  // These sentinels are replaced by the first pair's values, and at least one pair exists past the
  // return above.
  s.Delta_C00_min = s.Delta_E94_min = s.Delta_E00_min = 10000;
  s.Delta_C00_max = s.Delta_E94_max = s.Delta_E00_max = -10000;
  s.Delta_C00_avg = s.Delta_E94_avg = s.Delta_E00_avg = 0;
  const auto fold = [](float d, float& min, float& max, float& sum) {
    // The running sum is rounded to float after each addition, as the header states.
    sum = static_cast<float>(static_cast<double>(sum) + d);
    min = std::min(min, d);
    max = std::max(max, d);
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      // One Ciede2000 evaluation gives both E00 and C00 for the pair.
      const DeltaE00C00 d = DeltaE00AndC00(colours[i], colours[j]);
      fold(d.c00, s.Delta_C00_min, s.Delta_C00_max, s.Delta_C00_avg);
      fold(d.e00, s.Delta_E00_min, s.Delta_E00_max, s.Delta_E00_avg);
      fold(DeltaE94(colours[i], colours[j]), s.Delta_E94_min, s.Delta_E94_max, s.Delta_E94_avg);
    }
  }
  const double count = static_cast<double>(pairs);
  s.Delta_C00_avg = static_cast<float>(s.Delta_C00_avg / count);
  s.Delta_E94_avg = static_cast<float>(s.Delta_E94_avg / count);
  s.Delta_E00_avg = static_cast<float>(s.Delta_E00_avg / count);
  // The summary is written only here, so a false return leaves it untouched.
  summary = s;
  return true;
}
