#pragma once

#include <vector>

// One CIE L*a*b* colour, three 32-bit floats. The field for b* is named with
// a capital B.
struct TCIE_Lab {
  float L = 0;  // lightness, 0..100 inside the gamut
  float a = 0;  // green - / red +
  float B = 0;  // blue - / yellow +
};

// One colour on the 8-bit channel scale (0..255, not rounded) with a grey
// value on the same scale; which grey is stated by the producer.
struct TRGBGray_double {
  double R = 0;
  double G = 0;
  double B = 0;
  double L = 0;
};

// CIE XYZ. LabToXyz delivers it on the scale where the D65 white has Y = 100.
struct XyzTriple {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

using TCIE_Lab_array = std::vector<TCIE_Lab>;

// Minimum, maximum and mean of the three colour differences over all pairs of
// a list of colours.
struct Tdelta_color {
  float Delta_C00_min = 0;
  float Delta_C00_max = 0;
  float Delta_C00_avg = 0;
  float Delta_E94_min = 0;
  float Delta_E94_max = 0;
  float Delta_E94_avg = 0;
  float Delta_E00_min = 0;
  float Delta_E00_max = 0;
  float Delta_E00_avg = 0;
};

// The D65 reference white.
constexpr double kWhiteX = 95.047;
constexpr double kWhiteY = 100.0;
constexpr double kWhiteZ = 108.883;
