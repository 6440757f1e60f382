#pragma once

#include <cstdint>

#include "colour/colour_types.h"
#include "imaging/pixel_buffer.h"

// Conversions between sRGB on the 8-bit channel scale, CIE L*a*b*, CIE XYZ,
// correlated colour temperature, HSL and HSV, all for the D65 white. The
// conversions use different constant sets on purpose (two RGB -> XYZ
// matrices, the sRGB curve and a plain 2.2 gamma); each function keeps its own.

// sRGB -> L*a*b*; reads only R, G and B. Every intermediate is stored as a
// 32-bit float, which fixes the last printed digits.
TCIE_Lab RgbToLab(const TRGBGray_double& rgb);

// L*a*b* -> RGB on the 0..255 scale, unrounded, never negative and not
// clamped at 255; L is the grey 0.299 R + 0.587 G + 0.114 B.
TRGBGray_double LabToRgbGray(const TCIE_Lab& lab);
// L*a*b* -> packed colour. Each channel is Round(255 v) of which only the
// low 8 bits are kept: a channel that rounds to 256 becomes 0.
PackedColor LabToColor(const TCIE_Lab& lab);
// L*a*b* -> XYZ with the white at Y = 100.
XyzTriple LabToXyz(const TCIE_Lab& lab);

// Correlated colour temperature in kelvin from the cubic
// 437 n^3 + 3601 n^2 + 6861 n + 5517 in n = (x - 0.332) / (0.1858 - y).
// 0 for an all-zero XYZ, and 0 where the cubic has no integer value: at
// y = 0.1858 exactly (n unbounded) or beyond the 64-bit range close to it.
int64_t XyzToCct(const XyzTriple& xyz);
// Colour temperature of R, G, B (0..255) through a plain 2.2 gamma; 0 for
// black.
int64_t RgbToCct(const TRGBGray_double& rgb);

// R, G, B on 0..255 -> H, S, L on 0..1; true when all three lie in [0, 1].
bool RgbToHsl(double R, double G, double B, double& H, double& S, double& L);
// R, G, B on 0..255 -> H, S, V on 0..1; true when all three lie in [0, 1].
bool RgbToHsv(double R, double G, double B, double& H, double& S, double& V);
