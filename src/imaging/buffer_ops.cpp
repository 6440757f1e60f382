#include "imaging/buffer_ops.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/error.h"
#include "base/tick_counter.h"
#include "imaging/image_file.h"
#include "imaging/row_kernel.h"

namespace {

constexpr int kNoMinimum = INT_MAX;


SNIPVIEW_ROW_KERNEL
void ChannelRow(uint8_t* __restrict p, int width, int channelByte, uint8_t& max, uint8_t& min) {
  uint8_t hi = 0, lo = 255;
  for (int x = 0; x < width; ++x) {
    const uint8_t value = p[3 * x + channelByte];
    p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = value;
    hi = hi > value ? hi : value;
    lo = lo < value ? lo : value;
  }
  max = hi;
  min = lo;
}

SNIPVIEW_ROW_KERNEL
void StretchRow(uint8_t* __restrict p, int width, int min, float factor) {
  for (int x = 0; x < width; ++x) {
    const auto value = static_cast<uint8_t>(static_cast<int>(static_cast<float>(p[3 * x + 2] - min) * factor));
    p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = value;
  }
}

// Writes the pixels of |from| into |to| in reverse order.
SNIPVIEW_ROW_KERNEL
void ReversedRow(const uint8_t* __restrict from, uint8_t* __restrict to, int width) {
  for (int x = 0; x < width; ++x) {
    const int mirrored = 3 * (width - 1 - x);
    to[mirrored] = from[3 * x];
    to[mirrored + 1] = from[3 * x + 1];
    to[mirrored + 2] = from[3 * x + 2];
  }
}

// Copies a tile of source columns x0..x1-1, rows y0..y1-1 into the target
// rows that a quarter turn maps them to. Each target row is written with
// rising columns; a pixel moves as one 4-byte word whose spare byte the next
// pixel overwrites, except the last pixel of the run and pixels of the last
// source column (a word read there could pass the end of the buffer).
void RotateTile(const uint8_t* const* from, uint8_t* const* to, int x0, int x1, int y0, int y1,
                int height, int width, bool clockwise) {
  auto movePixel = [](const uint8_t* in, uint8_t* out, bool asWord) {
    if (asWord) {
      uint32_t word;
      std::memcpy(&word, in, 4);
      std::memcpy(out, &word, 4);
    } else {
      std::memcpy(out, in, 3);
    }
  };
  for (int x = x0; x < x1; ++x) {
    const bool lastColumn = x == width - 1;
    const size_t offset = 3 * static_cast<size_t>(x);
    if (clockwise) {  // target row x, column height-1-y rises as y falls
      uint8_t* out = to[x] + 3 * static_cast<size_t>(height - y1);
      for (int y = y1 - 1; y >= y0; --y, out += 3) movePixel(from[y] + offset, out, !lastColumn && y > y0);
    } else {  // target row width-1-x, column y
      uint8_t* out = to[width - 1 - x] + 3 * static_cast<size_t>(y0);
      for (int y = y0; y < y1; ++y, out += 3) movePixel(from[y] + offset, out, !lastColumn && y < y1 - 1);
    }
  }
}

void RequirePixelBuffer(const PixelBuffer& buffer) {
  if (!IsPixelBuffer(buffer)) throw SnipviewError("Only 24-bit bitmaps are supported.");
}

// Rotates by a quarter turn into a new W x H -> H x W buffer. The row
// pointers of source and target are collected first; the source is walked in
// tiles so that the column-wise writes stay in the cache.
// |clockwise|: (x, y) -> (H-1-y, x); otherwise (x, y) -> (y, W-1-x).
PixelBuffer RotatedQuarter(const PixelBuffer& source, bool clockwise) {
  const int w = source.width();
  const int h = source.height();
  PixelBuffer target = NewPixelBuffer(h, w);
  std::vector<const uint8_t*> from(h);
  for (int y = 0; y < h; ++y) from[y] = source.constScanLine(y);
  std::vector<uint8_t*> to(w);
  for (int y = 0; y < w; ++y) to[y] = target.scanLine(y);
  // Tiles of 32 source columns by 128 source rows: the target rows get whole
  // cache lines and the pages touched by one tile fit the address cache.
  constexpr int kTileWidth = 32;
  constexpr int kTileHeight = 128;
  for (int ty = 0; ty < h; ty += kTileHeight)
    for (int tx = 0; tx < w; tx += kTileWidth)
      RotateTile(from.data(), to.data(), tx, std::min(w, tx + kTileWidth), ty,
                 std::min(h, ty + kTileHeight), h, w, clockwise);
  return target;
}

// Reverses the order of the rows, of the columns, or of both, in place.
// Pixels of any whole-byte format move as units of their size, so the
// buffer keeps its format.
void Reflect(PixelBuffer& buffer, bool reverseRows, bool reverseColumns) {
  const int w = buffer.width();
  const int h = buffer.height();
  if (buffer.depth() % 8 != 0) {
    buffer = buffer.mirrored(reverseColumns, reverseRows);
    return;
  }
  const int pixelBytes = buffer.depth() / 8;
  const size_t rowBytes = static_cast<size_t>(w) * pixelBytes;
  std::vector<uint8_t> top(rowBytes), bottom(rowBytes);
  auto reverse = [&](const uint8_t* from, uint8_t* to) {
    if (!reverseColumns) {
      std::memcpy(to, from, rowBytes);
    } else if (pixelBytes == 3) {
      ReversedRow(from, to, w);
    } else {
      for (int x = 0; x < w; ++x)
        std::memcpy(to + (w - 1 - x) * pixelBytes, from + x * pixelBytes, pixelBytes);
    }
  };
  const int rowPairs = reverseRows ? h / 2 : 0;
  for (int y = 0; y < rowPairs; ++y) {
    uint8_t* upper = buffer.scanLine(y);
    uint8_t* lower = buffer.scanLine(h - 1 - y);
    reverse(upper, top.data());
    reverse(lower, bottom.data());
    std::memcpy(upper, bottom.data(), rowBytes);
    std::memcpy(lower, top.data(), rowBytes);
  }
  if (!reverseColumns) return;
  // Rows that stay in place: all of them when only columns reverse, else the
  // middle row of an odd height.
  for (int y = rowPairs; y < h - rowPairs; ++y) {
    uint8_t* row = buffer.scanLine(y);
    reverse(row, top.data());
    std::memcpy(row, top.data(), rowBytes);
  }
}

}  // namespace

// (306 R + 601 G + 117 B + 512) >> 10 in 16-bit steps, so that a vector
// register holds twice as many: with 306 = 256 + 50 and 601 = 512 + 89, and
// t = 50 R + 89 G + 117 B < 65536, the sum is 1024 (R + 2 G) / 4 + 256 t / 1024
// + 512, and its quotient by 1024 is (R + 2 G + (t >> 8) + 2) >> 2 (the 8
// low bits of t cannot carry into the quotient by 4).
SNIPVIEW_ROW_KERNEL
void GrayScaleRow(uint8_t* __restrict p, int width, uint8_t& max, uint8_t& min) {
  uint8_t hi = 0, lo = 255;
  for (int x = 0; x < width; ++x) {
    const uint16_t r = p[3 * x + 2], g = p[3 * x + 1], b = p[3 * x];
    const auto t = static_cast<uint16_t>(50 * r + 89 * g + 117 * b);
    const auto gray = static_cast<uint8_t>(static_cast<uint16_t>(r + 2 * g + (t >> 8) + 2) >> 2);
    p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = gray;
    hi = hi > gray ? hi : gray;
    lo = lo < gray ? lo : gray;
  }
  max = hi;
  min = lo;
}

void GrayScaleBuffer(PixelBuffer& buffer, int& max, int& min, int& milliseconds) {
  const double start = TickMs();
  max = 0;
  min = kNoMinimum;
  for (int y = 0; y < buffer.height(); ++y) {
    uint8_t rowMax = 0, rowMin = 0;
    GrayScaleRow(buffer.scanLine(y), buffer.width(), rowMax, rowMin);
    max = std::max<int>(max, rowMax);
    min = std::min<int>(min, rowMin);
  }
  milliseconds = ElapsedMs(start);
}

void ChannelToGray(PixelBuffer& buffer, Channel channel, int& max, int& min,
                   int& milliseconds) {
  const double start = TickMs();
  const int channelByte = channel == Channel::Blue ? 0 : channel == Channel::Green ? 1 : 2;
  max = 0;
  min = kNoMinimum;
  for (int y = 0; y < buffer.height(); ++y) {
    uint8_t rowMax = 0, rowMin = 0;
    ChannelRow(buffer.scanLine(y), buffer.width(), channelByte, rowMax, rowMin);
    max = std::max<int>(max, rowMax);
    min = std::min<int>(min, rowMin);
  }
  milliseconds = ElapsedMs(start);
}

void StretchGrayLevels(PixelBuffer& buffer, int& max, int& min, int& milliseconds) {
  const double start = TickMs();
  if (max == 0 && min == 0) {
    min = kNoMinimum;
    for (int y = 0; y < buffer.height(); ++y) {
      const RGBTriple* row = Row(buffer, y);
      for (int x = 0; x < buffer.width(); ++x) {
        max = std::max(max, static_cast<int>(row[x].red));
        min = std::min(min, static_cast<int>(row[x].red));
      }
    }
  }
  if (max != min) {
    const float factor = 255.0f / static_cast<float>(max - min);
    for (int y = 0; y < buffer.height(); ++y) StretchRow(buffer.scanLine(y), buffer.width(), min, factor);
  }
  milliseconds = ElapsedMs(start);
}

void RotateBufferRight90(PixelBuffer& buffer) {
  if (buffer.isNull()) return;  // an empty pane has nothing to turn
  RequirePixelBuffer(buffer);
  buffer = RotatedQuarter(buffer, true);
}

void RotateBufferLeft90(PixelBuffer& buffer) {
  if (buffer.isNull()) return;
  RequirePixelBuffer(buffer);
  buffer = RotatedQuarter(buffer, false);
}

void FlipBufferRows(PixelBuffer& buffer) { Reflect(buffer, true, false); }

void MirrorBufferColumns(PixelBuffer& buffer) { Reflect(buffer, false, true); }

void RotateBuffer180(PixelBuffer& buffer) { Reflect(buffer, true, true); }

namespace {

// Sums the positions of the pixels whose bytes 0, 1, 2 (blue, green, red)
// lie inside [lo0, hi0], [lo1, hi1], [lo2, hi2].
struct PositionSums {
  int64_t sx = 0;
  int64_t sy = 0;
  int count = 0;
};

PositionSums SumPositionsInBox(const PixelBuffer& buffer, int lo0, int lo1, int lo2,
                               int hi0, int hi1, int hi2) {
  PositionSums sums;
  for (int y = 0; y < buffer.height(); ++y) {
    const RGBTriple* row = Row(buffer, y);
    for (int x = 0; x < buffer.width(); ++x) {
      const RGBTriple& p = row[x];
      if (p.blue >= lo0 && p.blue <= hi0 && p.green >= lo1 && p.green <= hi1 &&
          p.red >= lo2 && p.red <= hi2) {
        ++sums.count;
        sums.sx += x;
        sums.sy += y;
      }
    }
  }
  return sums;
}

}  // namespace

ColorRangeScan ColorRangeCentroid(const PixelBuffer& buffer, int rMin, int gMin,
                                  int bMin, int rMax, int gMax, int bMax) {
  const PositionSums sums = SumPositionsInBox(buffer, bMin, gMin, rMin, bMax, gMax, rMax);
  if (sums.count <= 0) return {};
  const double n = sums.count;
  return {QPoint(static_cast<int>(Round(sums.sx / n)), static_cast<int>(Round(sums.sy / n))),
          sums.count};
}

ColorRangeScan ColorRangeCenterOffset(const PixelBuffer& buffer, int lo1, int lo2,
                                      int lo3, int hi1, int hi2, int hi3) {
  const PositionSums sums = SumPositionsInBox(buffer, lo1, lo2, lo3, hi1, hi2, hi3);
  if (sums.count <= 0) return {};
  return {QPoint(static_cast<int>(sums.sx / sums.count - buffer.width() / 2),
                 static_cast<int>(sums.sy / sums.count - buffer.height() / 2)),
          sums.count};
}

namespace {

// A buffer for a crop of |width| x |height| pixels; throws when it cannot be
// had rather than handing on a null image.
PixelBuffer NewCropBuffer(int64_t width, int64_t height) {
  PixelBuffer crop;
  if (width <= std::numeric_limits<int>::max() && height <= std::numeric_limits<int>::max())
    crop = NewPixelBuffer(static_cast<int>(width), static_cast<int>(height));
  if (crop.isNull())
    throw SnipviewError(QStringLiteral("Cannot make an image of %1 x %2 pixels: not enough memory")
                            .arg(width)
                            .arg(height));
  return crop;
}

}  // namespace

int64_t CropSpan(int a, int b) { return int64_t{std::max(a, b)} - std::min(a, b); }

void CropInto(const PixelBuffer& from, int x1, int y1, int x2, int y2, PixelBuffer& crop) {
  const QRect area(QPoint(std::min(x1, x2), std::min(y1, y2)), crop.size());
  const QRect inside = area & from.rect();
  if (inside != area) crop.fill(Qt::black);
  if (inside.isEmpty()) return;
  const size_t rowBytes = static_cast<size_t>(inside.width()) * sizeof(RGBTriple);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    std::memcpy(Row(crop, y - area.top()) + (inside.left() - area.left()), Row(from, y) + inside.left(),
                rowBytes);
  }
}

PixelBuffer CropBuffer(const PixelBuffer& source, int x1, int y1, int x2, int y2) {
  const int64_t width = CropSpan(x1, x2);
  const int64_t height = CropSpan(y1, y2);
  if (width < 1 || height < 1) return {};
  PixelBuffer crop = NewCropBuffer(width, height);
  CropInto(ToPixelBuffer(source), x1, y1, x2, y2, crop);
  return crop;
}

void DrawTextOnBuffer(PixelBuffer& buffer, int x, int y, const QString& text, const QFont& font,
                      PackedColor colour, std::optional<PackedColor> background) {
  if (buffer.isNull()) return;
  const QFontMetrics metrics(font);
  const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
  QPainter p(&buffer);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setFont(font);
  if (background) p.fillRect(box, ToQColor(*background));
  p.setPen(ToQColor(colour));
  p.drawText(QPoint(x, y + metrics.ascent()), text);
}
