#pragma once

#include <QImage>
#include <cstdint>

#include "base/numbers.h"

// A pixel buffer is a QImage in QImage::Format_BGR888: W x H pixels of three
// bytes stored blue, green, red; origin top-left, rows top to bottom. Every
// picture that enters the program (file, clipboard, camera) is converted to
// this format first (NormalizeTo24Bit).
using PixelBuffer = QImage;
constexpr QImage::Format kPixelFormat = QImage::Format_BGR888;

struct RGBTriple {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};
static_assert(sizeof(RGBTriple) == 3, "a pixel is three bytes");

// The row view: the pixels of one row, reached through Row(). Rows are as
// wide as the image; nothing may be assumed about the distance between rows.
using TRGBTripleArray = RGBTriple[];
using PRGBTripleArray = RGBTriple*;

inline PRGBTripleArray Row(PixelBuffer& buffer, int y) {
  return reinterpret_cast<PRGBTripleArray>(buffer.scanLine(y));
}
inline const RGBTriple* Row(const PixelBuffer& buffer, int y) {
  return reinterpret_cast<const RGBTriple*>(buffer.constScanLine(y));
}

// A new buffer of W x H pixels in the 24-bit format (contents undefined
// until filled).
inline PixelBuffer NewPixelBuffer(int width, int height) {
  return PixelBuffer(width, height, kPixelFormat);
}

inline bool IsPixelBuffer(const QImage& image) {
  return image.format() == kPixelFormat;
}

// Packed colour: R + 256*G + 65536*B.
using PackedColor = int32_t;

constexpr PackedColor PackColor(int red, int green, int blue) {
  return red + 256 * green + 65536 * blue;
}
constexpr int PackedRed(PackedColor c) { return c & 255; }
constexpr int PackedGreen(PackedColor c) { return (c >> 8) & 255; }
constexpr int PackedBlue(PackedColor c) { return (c >> 16) & 255; }

inline PackedColor PackTriple(const RGBTriple& p) {
  return PackColor(p.red, p.green, p.blue);
}
inline RGBTriple UnpackTriple(PackedColor c) {
  return RGBTriple{static_cast<uint8_t>(PackedBlue(c)),
                   static_cast<uint8_t>(PackedGreen(c)),
                   static_cast<uint8_t>(PackedRed(c))};
}
inline QColor ToQColor(PackedColor c) {
  return QColor(PackedRed(c), PackedGreen(c), PackedBlue(c));
}

// The named colours of the drawing operations.
constexpr PackedColor clWhite = PackColor(255, 255, 255);
constexpr PackedColor clRed = PackColor(255, 0, 0);
constexpr PackedColor clGreen = PackColor(0, 128, 0);
constexpr PackedColor clBlue = PackColor(0, 0, 255);
constexpr PackedColor clYellow = PackColor(255, 255, 0);
constexpr PackedColor clLime = PackColor(0, 255, 0);
constexpr PackedColor clBlack = PackColor(0, 0, 0);

// Round(0.299 R + 0.587 G + 0.114 B).
inline int GrayValue(int red, int green, int blue) {
  return static_cast<int>(Round(0.299 * red + 0.587 * green + 0.114 * blue));
}
