#pragma once

#include <cstdint>

#include "imaging/pixel_buffer.h"

// The 8K frame the whole-image benchmarks run on.
constexpr int kWidth = 7680;
constexpr int kHeight = 4320;

// A frame whose pixels vary with x, y and |seed|, so that no operation meets
// a uniform picture.
inline PixelBuffer MakeFrame(int seed = 1) {
  PixelBuffer buffer = NewPixelBuffer(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    RGBTriple* row = Row(buffer, y);
    for (int x = 0; x < kWidth; ++x)
      row[x] = RGBTriple{static_cast<uint8_t>(x * seed), static_cast<uint8_t>(y + seed),
                         static_cast<uint8_t>(x + y * seed)};
  }
  return buffer;
}
