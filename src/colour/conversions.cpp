/*
 * Converts between 8-bit sRGB, L*a*b*, XYZ, colour temperature, HSL and HSV for the D65 white.
 * RgbToLab linearises each channel with the sRGB curve, applies a matrix and the cube-root curve
 * LabF, storing each step as a 32-bit float. The reverse functions share RelativeXyz, and
 * LabToUnitRgb adds the inverse matrix and companding. LabToXyz stops after RelativeXyz. RgbToCct
 * builds XYZ with its own 2.2 gamma and matrix before XyzToCct. RgbToHsl and RgbToHsv share Hue
 * and return whether every output lies in [0, 1].
 */
#include "colour/conversions.h"

#include <algorithm>
#include <cmath>

namespace {

// One threshold serves both directions: LabF compares the XYZ ratio itself, and LabFInverse
// compares the cube of f, which is that ratio again.
constexpr double kEpsilon = 0.008856;
constexpr double kSlope = 7.787;
// At t = 0 the linear segment gives f = 16/116, so L = 116 * 16/116 - 16 = 0.
constexpr double kOffset = 16.0 / 116.0;

// x^y as exp(y ln x); 0 for x = 0.
double Power(double x, double y) {
  // Skips the logarithm of 0, which would be minus infinity.
  if (x == 0) return 0;
  return std::exp(y * std::log(x));
}

// The sRGB curve on one channel, each named step stored in 32 bits.
float LinearChannel(double c) {
  // The channel is on 0..1 before the curve. For example, c = 10 gives v = 0.0392, below 0.04045,
  // so the linear branch applies: 0.0392 / 12.92 = 0.003035.
  float v = static_cast<float>(c / 255.0);
  if (v > 0.04045)
    v = static_cast<float>(Power((v + 0.055) / 1.055, 2.4));
  else
    v = static_cast<float>(v / 12.92);
  // The factor 100 makes white come out near 95.05 for X, the scale of kWhiteX that RgbToLab
  // divides by.
  return static_cast<float>(100.0 * v);
}

float LabF(float t) {
  if (t > kEpsilon) return static_cast<float>(Power(t, 1.0 / 3.0));
  return static_cast<float>(kSlope * t + kOffset);
}

double LabFInverse(double t) {
  const double cube = t * t * t;
  // For L = 0, t = 16/116 and its cube 0.0026 is below kEpsilon, so the linear branch returns (t -
  // kOffset) / kSlope = 0.
  return cube > kEpsilon ? cube : (t - kOffset) / kSlope;
}

// L*a*b* back to XYZ: xr, yr, zr relative to the white, through the
// inverse of the cube-root curve.
XyzTriple RelativeXyz(const TCIE_Lab& lab) {
  // For L = 100 and a = b = 0, fx = fy = fz = 1, so all three ratios are 1: the white.
  const double fy = (static_cast<double>(lab.L) + 16) / 116;
  const double fx = static_cast<double>(lab.a) / 500 + fy;
  const double fz = fy - static_cast<double>(lab.B) / 200;
  return {LabFInverse(fx), LabFInverse(fy), LabFInverse(fz)};
}

double Compand(double v) {
  // Negative linear values come from out-of-gamut colours and take the linear branch, and max
  // lifts them to 0. Nothing limits the result above 1.
  v = v > 0.0031308 ? 1.055 * Power(v, 1 / 2.4) - 0.055 : 12.92 * v;
  return std::max(0.0, v);
}

// L*a*b* to sRGB: XYZ scaled by the white, the linear sRGB matrix, then
// the sRGB curve. The channels come out on 0..1, clamped below but not above.
void LabToUnitRgb(const TCIE_Lab& lab, double& r, double& g, double& b) {
  const XyzTriple rel = RelativeXyz(lab);
  // Dividing by 100 puts XYZ on the 0..1 scale that the matrix below expects.
  const double X = rel.X * kWhiteX / 100;
  const double Y = rel.Y * kWhiteY / 100;
  const double Z = rel.Z * kWhiteZ / 100;
  r = Compand(3.2406 * X - 1.5372 * Y - 0.4986 * Z);
  g = Compand(-0.9689 * X + 1.8758 * Y + 0.0415 * Z);
  b = Compand(0.0557 * X - 0.2040 * Y + 1.0570 * Z);
}

bool InUnitRange(double v) { return v >= 0 && v <= 1; }

// Hue on 0..1 of a colour whose channels are not all equal.
double Hue(double r, double g, double b, double max, double delta) {
  double h;
  // The largest channel picks the sector. For r = 1, g = 0, b = 0.5: h = -0.5, so H = -0.083 + 1 =
  // 0.917.
  if (r == max)
    h = (g - b) / delta;
  else if (g == max)
    h = (b - r) / delta + 2;
  else
    h = (r - g) / delta + 4;
  double H = h / 6;
  if (H < 0) H += 1;
  if (H > 1) H -= 1;
  return H;
}

}  // namespace

TCIE_Lab RgbToLab(const TRGBGray_double& rgb) {
  const float r = LinearChannel(rgb.R);
  const float g = LinearChannel(rgb.G);
  const float b = LinearChannel(rgb.B);
  // X is rounded to float before the division by the white, and again after it.
  float X = static_cast<float>(0.4124 * r + 0.3576 * g + 0.1805 * b);
  X = static_cast<float>(X / kWhiteX);
  float Y = static_cast<float>(0.2126 * r + 0.7152 * g + 0.0722 * b);
  Y = static_cast<float>(Y / kWhiteY);
  float Z = static_cast<float>(0.0193 * r + 0.1192 * g + 0.9505 * b);
  Z = static_cast<float>(Z / kWhiteZ);
  const float fx = LabF(X);
  const float fy = LabF(Y);
  const float fz = LabF(Z);
  TCIE_Lab lab;
  lab.L = static_cast<float>(116.0 * fy - 16);
  lab.a = static_cast<float>(500.0 * (static_cast<double>(fx) - fy));
  lab.B = static_cast<float>(200.0 * (static_cast<double>(fy) - fz));
  return lab;
}

TRGBGray_double LabToRgbGray(const TCIE_Lab& lab) {
  double r, g, b;
  LabToUnitRgb(lab, r, g, b);
  TRGBGray_double out;
  out.R = 255 * r;
  out.G = 255 * g;
  out.B = 255 * b;
  // The grey uses the unclamped channels, so it can exceed 255 too.
  out.L = 0.299 * out.R + 0.587 * out.G + 0.114 * out.B;
  return out;
}

PackedColor LabToColor(const TCIE_Lab& lab) {
  double r, g, b;
  LabToUnitRgb(lab, r, g, b);
  const auto byte = [](double v) { return static_cast<int>(Round(255 * v) & 255); };
  return PackColor(byte(r), byte(g), byte(b));
}

XyzTriple LabToXyz(const TCIE_Lab& lab) {
  const XyzTriple rel = RelativeXyz(lab);
  // There is no division by 100 here, so L = 100 gives Y = 100.
  return {rel.X * kWhiteX, rel.Y * kWhiteY, rel.Z * kWhiteZ};
}

int64_t XyzToCct(const XyzTriple& xyz) {
  const double s = xyz.X + xyz.Y + xyz.Z;
  if (s == 0) return 0;
  const double x = xyz.X / s;
  const double y = xyz.Y / s;
  // For the D65 white, x = 0.3127 and y = 0.3290 give n = 0.135, and the cubic gives about 6508 K.
  const double n = (x - 0.332) / (0.1858 - y);
  const double cct = 437 * n * n * n + 3601 * n * n + 6861 * n + 5517;
  // Beyond +-2^63 (and at the pole itself, where n is infinite) there is no
  // temperature to give.
  if (!(std::fabs(cct) < 9.2e18)) return 0;
  return Round(cct);
}

int64_t RgbToCct(const TRGBGray_double& rgb) {
  // All-black input gives XYZ of 0, so XyzToCct returns 0.
  const double r = Power(rgb.R / 255, 2.2);
  const double g = Power(rgb.G / 255, 2.2);
  const double b = Power(rgb.B / 255, 2.2);
  XyzTriple xyz;
  xyz.X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  xyz.Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  xyz.Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  return XyzToCct(xyz);
}

bool RgbToHsl(double R, double G, double B, double& H, double& S, double& L) {
  const double r = R / 255, g = G / 255, b = B / 255;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  L = (max + min) / 2;
  if (max == min) {
    H = 0;
    S = 0;
  } else {
    const double delta = max - min;
    // For pure red, L = 0.5 takes the second branch: 1 / (2 - 1 - 0) = 1.
    S = L < 0.5 ? delta / (max + min) : delta / (2 - max - min);
    H = Hue(r, g, b, max, delta);
  }
  return InUnitRange(H) && InUnitRange(S) && InUnitRange(L);
}

bool RgbToHsv(double R, double G, double B, double& H, double& S, double& V) {
  const double r = R / 255, g = G / 255, b = B / 255;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  V = max;
  if (delta == 0) {
    H = 0;
    S = 0;
  } else if (max <= 0) {
    S = 0;
    H = -1;
    return false;
  } else {
    S = delta / max;
    H = Hue(r, g, b, max, delta);
  }
  return InUnitRange(H) && InUnitRange(S) && InUnitRange(V);
}
