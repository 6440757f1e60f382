#pragma once

#include <vector>

#include "imaging/pixel_buffer.h"
#include "uniformity/flat_field.h"

// A pixel is stuck when one of its channels lies this many levels or more
// above (hot) or below (dead) the median of that channel over its
// neighbours: fifteen times the noise of a poor sensor (2 levels), and far
// beyond the step between neighbours inside a soft blemish (a few levels).
constexpr int kStuckLevels = 30;

// Every stuck pixel of |field|, in row order, the border included (a border
// pixel is compared with the neighbours it has).
std::vector<StuckPixel> FindStuckPixels(const PixelBuffer& field);
