#pragma once

#include <QPoint>
#include <cstdint>

#include "imaging/pixel_buffer.h"

// A colour box: a minimum and a maximum per channel, bounds inclusive. A box
// with a minimum above its maximum selects nothing.
struct ColorRange {
  uint8_t Rmin = 0;
  uint8_t Rmax = 0;
  uint8_t Gmin = 0;
  uint8_t Gmax = 0;
  uint8_t Bmin = 0;
  uint8_t Bmax = 0;

  bool operator==(const ColorRange&) const = default;
};

inline bool InRange(const ColorRange& range, const RGBTriple& p) {
  return range.Rmin <= p.red && p.red <= range.Rmax && range.Gmin <= p.green && p.green <= range.Gmax &&
         range.Bmin <= p.blue && p.blue <= range.Bmax;
}

// True when a channel's minimum lies above its maximum.
inline bool SelectsNothing(const ColorRange& r) { return r.Bmin > r.Bmax || r.Gmin > r.Gmax || r.Rmin > r.Rmax; }

// InRange over the three bytes blue, green, red of a pixel, without
// branches so that loops over rows vectorise: a channel value lies in
// min..max when its distance above min, taken modulo 256, is at most
// max - min. Only for a range that selects something.
struct ByteRangeTest {
  explicit ByteRangeTest(const ColorRange& r)
      : bMin(r.Bmin), gMin(r.Gmin), rMin(r.Rmin), bSpan(uint8_t(r.Bmax - r.Bmin)), gSpan(uint8_t(r.Gmax - r.Gmin)),
        rSpan(uint8_t(r.Rmax - r.Rmin)) {}
  // 1 when the pixel at |bgr| lies in the range, else 0.
  uint8_t operator()(const uint8_t* bgr) const {
    return uint8_t((uint8_t(bgr[0] - bMin) <= bSpan) & (uint8_t(bgr[1] - gMin) <= gSpan) &
                   (uint8_t(bgr[2] - rMin) <= rSpan));
  }
  uint8_t bMin, gMin, rMin, bSpan, gSpan, rSpan;
};

// The per-channel minima and maxima over the buffer; an empty buffer gives
// the box 255..0, which selects nothing.
ColorRange ComputeChannelRange(const PixelBuffer& buffer);

// Widens |range| so that it holds every pixel of the buffer.
void EnlargeChannelRange(const PixelBuffer& buffer, ColorRange& range);

// The seeded range: each channel from its maximum - k to its maximum + k,
// kept within 0..255 (centred on the maximum, not on the old minimum).
ColorRange WidenAroundMaxima(const ColorRange& range, int k);

// The range mean +/- k sigma per channel from the patch's mean and SNR
// (PatchSnrStdDev), each bound rounded and kept within 0..255. False, with
// |range| unchanged, for a patch of fewer than 4 pixels.
bool SigmaRange(const PixelBuffer& patch, int k, ColorRange& range);

// The pixels of a buffer that lie in a range.
struct InRangeStats {
  QPoint centre;      // sum div count; (W div 2, H div 2) when none
  int64_t count = 0;
  uint8_t R = 0;      // mean colour, sum div count; 0 when none
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t L = 0;      // GrayValue of the mean colour
};

// True when at least one pixel is in range.
bool InRangeStatistics(const PixelBuffer& buffer, const ColorRange& range, InRangeStats& stats);
// The same over the pixels whose byte in |inside| (one per pixel, row after
// row) is not 0; a null |inside| takes every pixel.
bool InRangeStatistics(const PixelBuffer& buffer, const ColorRange& range, InRangeStats& stats,
                       const uint8_t* inside);
