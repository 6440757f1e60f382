#pragma once

#include "colour/colour_types.h"

// Distances between two L*a*b* colours. The inputs are widened to 64 bits,
// all arithmetic is in 64 bits and each result is rounded to a 32-bit float.

// sqrt(a^2 + b^2).
double ChromaOf(double a, double b);
// The angle of (a, b) from the positive a axis toward the positive b axis,
// in degrees in [0, 360); (0, 0) gives 0.
double HueAngle(double a, double b);

// CIEDE2000 with kL = kC = kH = 1; symmetric in its arguments.
float DeltaE00(const TCIE_Lab& first, const TCIE_Lab& second);
// CIEDE2000 without its lightness term; symmetric.
float DeltaC00(const TCIE_Lab& first, const TCIE_Lab& second);
// DeltaE00 and DeltaC00 of one pair from one evaluation of their common
// terms: the same two numbers as the two calls.
struct DeltaE00C00 {
  float e00;
  float c00;
};
DeltaE00C00 DeltaE00AndC00(const TCIE_Lab& first, const TCIE_Lab& second);
// CIE94 with the graphic-arts weights. Not symmetric: the chroma of the
// reference sets the weights.
float DeltaE94(const TCIE_Lab& reference, const TCIE_Lab& sample);

// Minimum, maximum and mean of DeltaC00, DeltaE94 and DeltaE00 over all pairs
// (i < j, the earlier colour being the reference of DeltaE94); the means
// accumulate in 32 bits. False, with |summary| unchanged, for fewer than two
// colours. Every pair is compared (no difference here can be summed per
// colour), so the time grows with the square of the number of colours.
bool DeltaColorArray(const TCIE_Lab_array& colours, Tdelta_color& summary);
