#pragma once

#include <vector>

#include "imaging/pixel_buffer.h"
#include "uniformity/field_planes.h"
#include "uniformity/flat_field.h"
#include "uniformity/surface_fit.h"

// The soft dark and bright spots of a flat field, from the 2 x 2 luminance
// means |halfLuma| of |field|. The shading is fitted to blocks of
// |cellSize| pixels; |stuck| are the stuck pixels, taken out first. Darkest
// and brightest (largest contrast) first.
std::vector<Blemish> FindBlemishes(const PixelBuffer& field, FloatPlane halfLuma, int cellSize,
                                   const std::vector<StuckPixel>& stuck);
