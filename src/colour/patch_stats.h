#pragma once

#include "colour/colour_types.h"
#include "imaging/pixel_buffer.h"

// Statistics over a patch: every pixel of a buffer, in practice the crop
// pane's. Each reports R, G, B and the grey Y = GrayValue(R, G, B) of every
// pixel, the grey in the L field. The sums of the averages start at 1e-5, not
// 0, so a uniform patch has a tiny but non-zero deviation: N pixels of value v
// give sigma = 1e-5 / N and a finite SNR of 20 log10(1 + 1e5 v N) dB.

// Averages and SNR = 20 log10(average / sigma) with the population standard
// deviation (divisor N); SNR 0 where sigma is 0. False, with neither output
// written, for fewer than 4 pixels.
bool PatchSnrStdDev(const PixelBuffer& patch, TRGBGray_double& snr, TRGBGray_double& average);

// Averages and SNR = 20 log10(S / D) with S the sum of the values and D the
// sum of their absolute deviations from the average. False, with neither
// output written, when the patch is narrower or lower than 2 pixels.
bool PatchSnrAbsDev(const PixelBuffer& patch, TRGBGray_double& snr, TRGBGray_double& average);
