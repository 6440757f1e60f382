#pragma once

#include <QColor>

#include "imaging/pixel_buffer.h"

// Small scenes for the grouping tests: a black buffer with coloured blocks.
inline PixelBuffer BlackImage(int width, int height) {
  PixelBuffer image = NewPixelBuffer(width, height);
  image.fill(Qt::black);
  return image;
}

inline void FillBlock(PixelBuffer& image, int x0, int y0, int w, int h, PackedColor colour) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) Row(image, y)[x] = UnpackTriple(colour);
}

inline void SetPixel(PixelBuffer& image, int x, int y, PackedColor colour) {
  Row(image, y)[x] = UnpackTriple(colour);
}
