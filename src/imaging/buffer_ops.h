#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

#include "imaging/pixel_buffer.h"

// Operations that work in place on one buffer. The grey conversions report
// the wall-clock time of their pixel loop in whole milliseconds.

// Y = (306 R + 601 G + 117 B + 512) >> 10 into all three channels; max and
// min of Y over the buffer (0 and 2147483647 for an empty buffer).
void GrayScaleBuffer(PixelBuffer& buffer, int& max, int& min, int& milliseconds);
// The same for the |width| pixels (blue, green, red bytes) of one row, with
// the max and min of Y over the row.
void GrayScaleRow(uint8_t* row, int width, uint8_t& max, uint8_t& min);

enum class Channel { Red, Green, Blue };

// Copies the chosen channel into all three channels; max and min of it.
void ChannelToGray(PixelBuffer& buffer, Channel channel, int& max, int& min,
                   int& milliseconds);

// Stretches the grey range min..max of a grey buffer (its red bytes) to
// 0..255: v = Trunc((R - min) * 255 / (max - min)). When both max and min
// come in as 0 they are first measured over the buffer and returned. A
// uniform range (max = min) leaves the buffer unchanged.
void StretchGrayLevels(PixelBuffer& buffer, int& max, int& min, int& milliseconds);

// The rotations need a 24-bit buffer; any other format throws SnipviewError
// "Only 24-bit bitmaps are supported." and leaves the buffer unchanged. An
// empty (null) buffer stays as it is.
void RotateBufferRight90(PixelBuffer& buffer);
void RotateBufferLeft90(PixelBuffer& buffer);
// These keep the buffer's pixel format.
void FlipBufferRows(PixelBuffer& buffer);
void MirrorBufferColumns(PixelBuffer& buffer);
void RotateBuffer180(PixelBuffer& buffer);

// The pixels inside a colour box (bounds inclusive).
struct ColorRangeScan {
  QPoint point;
  int count = 0;
};

// Mean position of the pixels with Rmin <= R <= Rmax, Gmin <= G <= Gmax,
// Bmin <= B <= Bmax, each coordinate rounded; (0, 0) with count 0 when no
// pixel is in the box.
ColorRangeScan ColorRangeCentroid(const PixelBuffer& buffer, int rMin, int gMin,
                                  int bMin, int rMax, int gMax, int bMax);

// Mean position of the pixels in a colour box relative to the image centre:
// (sx div count - W div 2, sy div count - H div 2). The first range is tested
// against byte 0 (blue) of each pixel, the second against byte 1 (green), the
// third against byte 2 (red). With no pixel in the box the count is 0 and
// the point (0, 0), which callers must treat as "nothing found".
ColorRangeScan ColorRangeCenterOffset(const PixelBuffer& buffer, int lo1, int lo2,
                                      int lo3, int hi1, int hi2, int hi3);

// The rectangle of |source| between two corners given in either order,
// columns left..right-1 and rows top..bottom-1, copied 1:1. Pixels that lie
// outside the source come out black. An empty rectangle gives a null image;
// one too large to be allocated throws SnipviewError.
PixelBuffer CropBuffer(const PixelBuffer& source, int x1, int y1, int x2, int y2);
// The width of the span between two coordinates given in either order.
int64_t CropSpan(int a, int b);
// Copies the rectangle of |from| that starts at the smaller corner and has
// the size of |crop| into |crop|; pixels outside |from| become black.
void CropInto(const PixelBuffer& from, int x1, int y1, int x2, int y2, PixelBuffer& crop);

// Text with its top-left corner at (x, y) on a buffer, in |colour|; with a
// background colour the text's box is filled with it first. This is how a
// pane's surface writes text (PaneCanvas::TextOut).
void DrawTextOnBuffer(PixelBuffer& buffer, int x, int y, const QString& text, const QFont& font,
                      PackedColor colour, std::optional<PackedColor> background);
