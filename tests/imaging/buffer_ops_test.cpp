/*
 * Exercises the 24-bit pixel buffer helpers: colour packing, grey conversion and channel
 * extraction, grey level stretching, quarter turns and reflections, and colour-box searches. The
 * helpers at the top build buffers pixel by pixel through Row and the packed colour form. Most
 * tests build a buffer, copy it, run one operation in place on the copy and compare the copy with
 * expected values or with the untouched original. ExpectMovedPixels compares through
 * QImage::pixel, so one mapping check serves 24-bit, 32-bit, paletted and one-bit images alike.
 * Range outputs come back through max, min and a third reference that no test here inspects.
 */
#include <gtest/gtest.h>

#include "test_support.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <climits>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "imaging/buffer_ops.h"
#include "imaging/pixel_buffer.h"

namespace {

// Goes through Row and the raw blue-green-red triple rather than QImage's colour accessors, so the
// result reflects the bytes the operations write.
PackedColor PixelAt(const PixelBuffer& buffer, int x, int y) {
  return PackTriple(Row(buffer, y)[x]);
}

void SetPixelAt(PixelBuffer& buffer, int x, int y, PackedColor color) {
  // Writes the three bytes directly, the inverse of PixelAt; a colour set here reads back
  // unchanged through PixelAt.
  Row(buffer, y)[x] = UnpackTriple(color);
}

// A buffer of W x H pixels given row by row, top row first.
PixelBuffer BufferOf(int width, int height, std::initializer_list<PackedColor> pixels) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  // The list must hold at least width * height colours: the iterator advances once per pixel in
  // row order, so for width 3 the fourth entry lands at (0, 1).
  auto it = pixels.begin();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixelAt(buffer, x, y, *it++);
  return buffer;
}

PixelBuffer Filled(int width, int height, PackedColor color) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  // Filling goes through ToQColor, which exercises the packed-to-QColor conversion as well as
  // setting every pixel.
  buffer.fill(ToQColor(color));
  return buffer;
}

// Every pixel a different colour, with all three bytes changing from pixel
// to pixel (an odd multiplier permutes the 24-bit values).
PixelBuffer DistinctPixels(int width, int height) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // For width 7, pixel (2, 1) gets index 9; the product wraps at 32 bits and the mask keeps
      // the low 24 bits, which stay distinct for every index below 2^24.
      const uint32_t index = static_cast<uint32_t>(y * width + x);
      SetPixelAt(buffer, x, y, static_cast<PackedColor>((index * 2654435761u) & 0xFFFFFFu));
    }
  return buffer;
}

using Mapping = std::function<QPoint(int x, int y, int w, int h)>;

// Every source pixel (x, y) must be found at map(x, y) of the result, whose
// size is |size|; compared through QImage::pixel so that any format works.
void ExpectMovedPixels(const QImage& source, const QImage& result, QSize size,
                       const Mapping& map) {
  // ASSERT ends the helper on a size mismatch, so result.pixel is never asked for a point outside
  // the result.
  ASSERT_EQ(result.size(), size);
  int wrong = 0;
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) {
      const QPoint to = map(x, y, source.width(), source.height());
      // Each mismatch still increments wrong, because ++wrong is evaluated whenever the pixels
      // differ; only the report is limited to the first five.
      if (result.pixel(to) != source.pixel(x, y) && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << "," << y << ") not found at (" << to.x() << ","
                      << to.y() << ")";
    }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------
// The pixel layout and the packed colours.

TEST(PixelBufferTest, PixelBytesAreBlueGreenRedAndPackedColorIsRPlus256GPlus65536B) {
  PixelBuffer buffer = NewPixelBuffer(3, 1);
  EXPECT_EQ(buffer.format(), QImage::Format_BGR888);
  buffer.fill(Qt::black);
  buffer.setPixelColor(1, 0, QColor(10, 20, 30));

  // Each pixel takes three bytes, so bytes 3 to 5 belong to the pixel at x = 1.
  const uchar* bytes = buffer.constScanLine(0);
  EXPECT_EQ(bytes[3], 30);  // blue
  EXPECT_EQ(bytes[4], 20);  // green
  EXPECT_EQ(bytes[5], 10);  // red
  const RGBTriple& pixel = Row(buffer, 0)[1];
  EXPECT_EQ(pixel.blue, 30);
  EXPECT_EQ(pixel.green, 20);
  EXPECT_EQ(pixel.red, 10);

  const PackedColor packed = PackTriple(pixel);
  // The packed value is 10 + 5120 + 1966080 = 1971210, red in the low byte and blue in the third.
  EXPECT_EQ(packed, 10 + 256 * 20 + 65536 * 30);
  EXPECT_EQ(PackedRed(packed), 10);
  EXPECT_EQ(PackedGreen(packed), 20);
  EXPECT_EQ(PackedBlue(packed), 30);
  EXPECT_EQ(ToQColor(packed), QColor(10, 20, 30));

  // Runs the conversion the other way: a packed colour unpacked into the buffer must read back
  // through QImage as the same RGB.
  Row(buffer, 0)[2] = UnpackTriple(PackColor(200, 100, 50));
  EXPECT_EQ(buffer.pixelColor(2, 0), QColor(200, 100, 50));
}

TEST(PixelBufferTest, GrayValueRoundsTheWeightedSumHalvesToEven) {
  struct Case {
    int red, green, blue, gray;
  };
  // The exact halves show the rounding rule: 28.5 and 14.5 go down to even values while 7.5 goes
  // up to 8, so plain rounding up would fail two of them.
  const Case cases[] = {
      {255, 255, 255, 255}, {0, 0, 0, 0},
      {255, 0, 0, 76},                  // 76.245
      {0, 255, 0, 150},                 // 149.685
      {0, 0, 255, 29},                  // 29.07
      {0, 0, 250, 28},                  // exactly 28.5: down to the even 28
      {0, 12, 4, 8},                    // exactly 7.5: up to the even 8
      {0, 8, 86, 14},                   // exactly 14.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrayValue(c.red, c.green, c.blue), c.gray)
        << "R,G,B = " << c.red << "," << c.green << "," << c.blue;
}

// ---------------------------------------------------------------------------
// Grey conversions.

TEST(GrayScaleBufferTest, WritesIntegerLumaIntoAllThreeChannelsAndReportsItsRange) {
  struct Case {
    PackedColor color;
    int gray;
  };
  // (306 R + 601 G + 117 B + 512) >> 10; without the +512 green would be 149.
  const Case cases[] = {
      {PackColor(255, 255, 255), 255}, {PackColor(0, 0, 0), 0},
      {PackColor(255, 0, 0), 76},      {PackColor(0, 255, 0), 150},
      {PackColor(0, 0, 255), 29},      {PackColor(100, 150, 200), 141},
  };
  // Six cases fill a 3 x 2 buffer: case i sits at column i % 3 of row i / 3.
  PixelBuffer buffer = NewPixelBuffer(3, 2);
  for (int i = 0; i < 6; ++i) SetPixelAt(buffer, i % 3, i / 3, cases[i].color);

  // Starting the outputs at -1 shows that GrayScaleBuffer sets them itself rather than merging
  // with what it is given.
  int max = -1, min = -1, ms = -1;
  GrayScaleBuffer(buffer, max, min, ms);

  EXPECT_EQ(max, 255);
  EXPECT_EQ(min, 0);
  for (int i = 0; i < 6; ++i) {
    const int g = cases[i].gray;
    // For (100, 150, 200): 30600 + 90150 + 23400 + 512 = 144662, and 144662 >> 10 = 141.
    EXPECT_EQ(PixelAt(buffer, i % 3, i / 3), PackColor(g, g, g)) << "case " << i;
  }
}

TEST(GrayScaleBufferTest, RangeIsThatOfTheGreyValuesNotOfTheChannels) {
  PixelBuffer buffer =
      BufferOf(3, 1, {PackColor(255, 0, 0), PackColor(0, 255, 0), PackColor(0, 0, 255)});
  int max = -1, min = -1, ms = -1;
  GrayScaleBuffer(buffer, max, min, ms);
  // Pure red, green and blue give greys 76, 150 and 29, so max and min are 150 and 29, not the
  // channel extremes 255 and 0.
  EXPECT_EQ(max, 150);
  EXPECT_EQ(min, 29);
}

// Every one of the 2^24 colours against the formula in plain integers.
TEST(GrayScaleBufferTest, EveryColourGivesTheIntegerFormula) {
  // 4096 * 4096 = 2^24 pixels, one per packed colour: pixel (x, y) holds colour y * 4096 + x.
  PixelBuffer buffer = NewPixelBuffer(4096, 4096);
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) SetPixelAt(buffer, x, y, static_cast<PackedColor>(y * 4096 + x));
  int max = 0, min = 0, ms = 0;
  GrayScaleBuffer(buffer, max, min, ms);
  int wrong = 0;
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) {
      const PackedColor c = y * 4096 + x;
      // Recomputes the expected grey in plain integers so that any departure in the buffer
      // operation's arithmetic counts as a wrong pixel.
      const int expected = (306 * PackedRed(c) + 601 * PackedGreen(c) + 117 * PackedBlue(c) + 512) >> 10;
      wrong += PixelAt(buffer, x, y) != PackColor(expected, expected, expected);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(max, 255);
  EXPECT_EQ(min, 0);
}

TEST(GrayScaleBufferTest, EmptyBufferReportsTheStartValues) {
  PixelBuffer buffer;
  int max = -1, min = -1, ms = -1;
  GrayScaleBuffer(buffer, max, min, ms);
  // With no pixels the outputs come back as 0 and INT_MAX, the values the function starts from
  // before scanning.
  EXPECT_EQ(max, 0);
  EXPECT_EQ(min, INT_MAX);
}

TEST(ChannelToGrayTest, CopiesTheChosenChannelEverywhereAndReportsItsRange) {
  const PixelBuffer source = BufferOf(
      3, 1, {PackColor(10, 20, 30), PackColor(200, 5, 90), PackColor(60, 250, 0)});
  struct Case {
    Channel channel;
    const char* name;
    int values[3];
    int max, min;
  };
  const Case cases[] = {
      {Channel::Red, "red", {10, 200, 60}, 200, 10},
      {Channel::Green, "green", {20, 5, 250}, 250, 5},
      {Channel::Blue, "blue", {30, 90, 0}, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each channel works on a fresh copy, so every case starts from the same three colours.
    PixelBuffer buffer = source.copy();
    int max = -1, min = -1, ms = -1;
    ChannelToGray(buffer, c.channel, max, min, ms);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(min, c.min);
    for (int x = 0; x < 3; ++x) {
      const int v = c.values[x];
      EXPECT_EQ(PixelAt(buffer, x, 0), PackColor(v, v, v)) << "x=" << x;
    }
  }
}

// ---------------------------------------------------------------------------
// Grey level stretching. The input buffers carry junk in green and blue to
// show that only the red byte is read.

PixelBuffer RedRow(std::initializer_list<int> reds) {
  PixelBuffer buffer = NewPixelBuffer(static_cast<int>(reds.size()), 1);
  int x = 0;
  // Green is 255 minus red and blue is a fixed 77, so reading any byte other than red would change
  // the stretched result.
  for (int red : reds) SetPixelAt(buffer, x++, 0, PackColor(red, 255 - red, 77));
  return buffer;
}

TEST(StretchGrayLevelsTest, MeasuresTheRangeWhenBothComeInAsZero) {
  // Range 10..17: factor 255/7 in single precision is a hair below 36.428571,
  // so the brightest pixel ends at 254, and 12 -> 72.857 truncates to 72.
  PixelBuffer buffer = RedRow({10, 12, 13, 15, 17});
  int max = 0, min = 0, ms = -1;
  StretchGrayLevels(buffer, max, min, ms);

  EXPECT_EQ(max, 17);
  EXPECT_EQ(min, 10);
  // With factor about 36.43 over the range from 10: 13 gives 3 * 36.43 = 109.3 and 15 gives 182.1,
  // both truncated.
  const int expected[] = {0, 72, 109, 182, 254};
  for (int x = 0; x < 5; ++x) {
    const int v = expected[x];
    EXPECT_EQ(PixelAt(buffer, x, 0), PackColor(v, v, v)) << "x=" << x;
  }
}

TEST(StretchGrayLevelsTest, UsesAGivenRangeAsItStands) {
  // 0..20 given although the pixels only span 4..10: 10 * 12.75 = 127.5 -> 127.
  PixelBuffer buffer = RedRow({10, 4});
  int max = 20, min = 0, ms = -1;
  // A non-zero max means the given range is used; the factor is 255 / 20 = 12.75.
  StretchGrayLevels(buffer, max, min, ms);

  EXPECT_EQ(max, 20);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(PixelAt(buffer, 0, 0), PackColor(127, 127, 127));
  // Pixel 4 maps to 4 * 12.75 = 51.
  EXPECT_EQ(PixelAt(buffer, 1, 0), PackColor(51, 51, 51));
}

TEST(StretchGrayLevelsTest, UniformRangeLeavesTheBufferUnchanged) {
  struct Case {
    const char* name;
    std::initializer_list<int> reds;
    int maxIn, minIn, maxOut, minOut;
  };
  // The third case gives equal bounds of 5 while the pixels span 3 to 200, and still nothing
  // changes, so an empty range is detected from the bounds alone.
  const Case cases[] = {
      {"measured flat grey", {42, 42, 42}, 0, 0, 42, 42},
      {"measured black", {0, 0}, 0, 0, 0, 0},
      {"given equal bounds", {3, 90, 200}, 5, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelBuffer original = RedRow(c.reds);
    PixelBuffer buffer = original.copy();
    int max = c.maxIn, min = c.minIn, ms = -1;
    StretchGrayLevels(buffer, max, min, ms);
    EXPECT_EQ(max, c.maxOut);
    EXPECT_EQ(min, c.minOut);
    // Comparing the whole buffer includes the junk green and blue bytes, so the operation must not
    // even write grey when the range is empty.
    EXPECT_EQ(buffer, original);
  }
}

// ---------------------------------------------------------------------------
// Rotations and reflections.

struct Turn {
  // Label printed in the trace of each failing case.
  const char* name;
  void (*apply)(PixelBuffer&);
  // Whether the result has width and height exchanged, so ExpectMovedPixels expects the transposed
  // size.
  bool swapsSides;
  // Maps a source pixel and the source size to its place in the result; for right 90 on a 3 x 2
  // source, (0, 0) goes to (2 - 1 - 0, 0) = (1, 0).
  Mapping map;
};

const Turn kTurns[] = {
    {"right 90", RotateBufferRight90, true,
     [](int x, int y, int, int h) { return QPoint(h - 1 - y, x); }},
    {"left 90", RotateBufferLeft90, true,
     [](int x, int y, int w, int) { return QPoint(y, w - 1 - x); }},
    {"flip rows", FlipBufferRows, false,
     [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); }},
    {"mirror columns", MirrorBufferColumns, false,
     [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); }},
    {"180", RotateBuffer180, false,
     [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); }},
};

// 7 x 5: odd sides and rows of 21 bytes, so row padding is involved;
// 131 x 70 and 70 x 131 are walked in several tiles either way, with partial
// tiles at the edges.
const QSize kTurnSizes[] = {{1, 1}, {7, 5}, {5, 7}, {131, 70}, {70, 131}};

TEST(BufferTurnTest, EveryPixelMovesToItsPlace) {
  for (const Turn& turn : kTurns)
    for (const QSize size : kTurnSizes) {
      SCOPED_TRACE(::testing::Message() << turn.name << " on " << size.width() << "x"
                                        << size.height());
      const PixelBuffer source = DistinctPixels(size.width(), size.height());
      PixelBuffer buffer = source.copy();
      turn.apply(buffer);
      // Every turn must keep the 24-bit format, as well as moving the pixels.
      EXPECT_EQ(buffer.format(), kPixelFormat);
      ExpectMovedPixels(source, buffer, turn.swapsSides ? size.transposed() : size, turn.map);
    }
}

TEST(BufferTurnTest, ThreeByTwoTurnedRightAndLeft) {
  // A B C        right:  D A     left:  C F
  // D E F                E B            B E
  //                      F C            A D
  const PackedColor a = PackColor(1, 2, 3), b = PackColor(10, 20, 30),
                    c = PackColor(40, 50, 60), d = PackColor(70, 80, 90),
                    e = PackColor(100, 110, 120), f = PackColor(130, 140, 150);
  const PixelBuffer source = BufferOf(3, 2, {a, b, c, d, e, f});

  PixelBuffer right = source.copy();
  RotateBufferRight90(right);
  // Expected rows are given top first, matching the right-turn diagram above.
  EXPECT_EQ(right, BufferOf(2, 3, {d, a, e, b, f, c}));

  PixelBuffer left = source.copy();
  RotateBufferLeft90(left);
  EXPECT_EQ(left, BufferOf(2, 3, {c, f, b, e, a, d}));
}

// Each sequence composes to the identity, so the result must equal the source in size, format and
// every byte.
TEST(BufferTurnTest, InverseSequencesRestoreTheBufferExactly) {
  struct Sequence {
    const char* name;
    std::vector<void (*)(PixelBuffer&)> steps;
  };
  const Sequence sequences[] = {
      {"right four times",
       {RotateBufferRight90, RotateBufferRight90, RotateBufferRight90, RotateBufferRight90}},
      {"left four times",
       {RotateBufferLeft90, RotateBufferLeft90, RotateBufferLeft90, RotateBufferLeft90}},
      {"right then left", {RotateBufferRight90, RotateBufferLeft90}},
      {"left then right", {RotateBufferLeft90, RotateBufferRight90}},
      {"flip twice", {FlipBufferRows, FlipBufferRows}},
      {"mirror twice", {MirrorBufferColumns, MirrorBufferColumns}},
      {"180 twice", {RotateBuffer180, RotateBuffer180}},
      {"right twice then 180", {RotateBufferRight90, RotateBufferRight90, RotateBuffer180}},
      {"flip, mirror, 180", {FlipBufferRows, MirrorBufferColumns, RotateBuffer180}},
  };
  for (const Sequence& sequence : sequences)
    for (const QSize size : kTurnSizes) {
      SCOPED_TRACE(::testing::Message() << sequence.name << " on " << size.width() << "x"
                                        << size.height());
      const PixelBuffer source = DistinctPixels(size.width(), size.height());
      PixelBuffer buffer = source.copy();
      for (auto step : sequence.steps) step(buffer);
      EXPECT_EQ(buffer.format(), kPixelFormat);
      // Comparing against the source also checks that the size came back, since the quarter-turn
      // sequences pass through the transposed size.
      EXPECT_EQ(buffer, source);
    }
}

TEST(BufferTurnTest, QuarterTurnsRejectOtherFormatsAndLeaveThemAlone) {
  const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                    QImage::Format_Indexed8, QImage::Format_Grayscale8};
  for (const QImage::Format format : formats)
    for (const Turn& turn : {kTurns[0], kTurns[1]}) {
      SCOPED_TRACE(::testing::Message() << turn.name << ", format " << format);
      // The same distinct picture converted to each rejected format.
      const QImage original = DistinctPixels(7, 5).convertToFormat(format);
      QImage buffer = original.copy();
      EXPECT_EQ(ErrorMessageOf([&] { turn.apply(buffer); }),
                "Only 24-bit bitmaps are supported.");
      EXPECT_EQ(buffer.format(), format);
      // The refused buffer must keep both its format and its pixels.
      EXPECT_EQ(buffer, original);
    }
}

TEST(BufferTurnTest, ReflectionsKeepThePixelFormat) {
  struct Picture {
    const char* name;
    QImage image;
  };
  QImage mono(13, 5, QImage::Format_Mono);  // pixels of one bit
  for (int y = 0; y < mono.height(); ++y)
    for (int x = 0; x < mono.width(); ++x) mono.setPixel(x, y, (x * x + 3 * y) % 5 == 0);
  const Picture pictures[] = {
      {"RGB32", DistinctPixels(7, 5).convertToFormat(QImage::Format_RGB32)},
      {"Indexed8", DistinctPixels(7, 5).convertToFormat(QImage::Format_Indexed8)},
      {"Mono", mono},
  };
  for (const Picture& picture : pictures)
    for (const Turn& turn : {kTurns[2], kTurns[3], kTurns[4]}) {
      SCOPED_TRACE(::testing::Message() << turn.name << " on " << picture.name);
      QImage buffer = picture.image.copy();
      turn.apply(buffer);
      // Flips, mirrors and half turns must work on any format, including one-bit pixels packed
      // eight to a byte, and return it unconverted.
      EXPECT_EQ(buffer.format(), picture.image.format());
      ExpectMovedPixels(picture.image, buffer, picture.image.size(), turn.map);
    }
}

TEST(BufferInPlaceTest, CopiesSharingTheDataKeepTheirPixels) {
  // QImage copies share their pixels until one is written; the operations
  // must change only the buffer they are given.
  struct Operation {
    const char* name;
    std::function<void(PixelBuffer&)> apply;
  };
  // The outputs are shared by the lambdas below through references; the stretch case resets max
  // and min to 0 so it measures the range instead of taking the grey case's results as given
  // bounds.
  int max = 0, min = 0, ms = 0;
  const Operation operations[] = {
      {"grey", [&](PixelBuffer& b) { GrayScaleBuffer(b, max, min, ms); }},
      {"green channel", [&](PixelBuffer& b) { ChannelToGray(b, Channel::Green, max, min, ms); }},
      {"stretch", [&](PixelBuffer& b) { max = min = 0; StretchGrayLevels(b, max, min, ms); }},
      {"right 90", RotateBufferRight90},
      {"left 90", RotateBufferLeft90},
      {"flip rows", FlipBufferRows},
      {"mirror columns", MirrorBufferColumns},
      {"180", RotateBuffer180},
  };
  const PixelBuffer original = DistinctPixels(7, 5);
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    const PixelBuffer shared = original.copy();
    PixelBuffer buffer = shared;  // shares the pixel data of |shared|
    operation.apply(buffer);
    // Each operation must really change the distinct-pixel buffer, otherwise the check on the
    // shared copy below would prove nothing.
    EXPECT_NE(buffer, original);
    EXPECT_EQ(shared, original);
  }
}

// ---------------------------------------------------------------------------
// Colour boxes.

// A 9 x 7 black buffer (centre (4, 3)) with some pixels of one colour.
PixelBuffer Marked(std::initializer_list<QPoint> marks, PackedColor color) {
  PixelBuffer buffer = Filled(9, 7, clBlack);
  for (const QPoint& p : marks) SetPixelAt(buffer, p.x(), p.y(), color);
  return buffer;
}

TEST(ColorRangeTest, CentroidRoundsAndCenterOffsetTruncates) {
  const PackedColor mark = PackColor(200, 100, 50);
  struct Case {
    const char* name;
    std::initializer_list<QPoint> marks;
    QPoint centroid;
    QPoint offset;
    int count;
  };
  const Case cases[] = {
      // Mean (1.667, 2): rounded 2, truncated 1 -> 1 - 4.
      {"thirds", {{1, 1}, {2, 1}, {2, 4}}, {2, 2}, {-3, -1}, 3},
      // Mean (2.5, 5.5): halves to even; 5 div 2 - 4, 11 div 2 - 3.
      {"halves", {{2, 5}, {3, 6}}, {2, 6}, {-2, 2}, 2},
      {"one pixel at the centre", {{4, 3}}, {4, 3}, {0, 0}, 1},
      {"bottom-right corner", {{8, 6}}, {8, 6}, {4, 3}, 1},
      {"nothing in the box", {}, {0, 0}, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelBuffer buffer = Marked(c.marks, mark);
    // Bounds are red, green, blue minima then maxima; the box holds the mark (200, 100, 50) and
    // excludes black.
    const ColorRangeScan centroid = ColorRangeCentroid(buffer, 150, 80, 40, 255, 120, 60);
    EXPECT_EQ(centroid.point, c.centroid);
    // With no pixel in the box, the point comes back as (0, 0) and the count as 0.
    EXPECT_EQ(centroid.count, c.count);
    // Bytes 0, 1, 2 of a pixel are blue, green, red.
    const ColorRangeScan offset = ColorRangeCenterOffset(buffer, 40, 80, 150, 60, 120, 255);
    EXPECT_EQ(offset.point, c.offset);
    EXPECT_EQ(offset.count, c.count);
  }
}

TEST(ColorRangeTest, BoundsAreInclusiveOnEveryChannel) {
  const PixelBuffer buffer = Marked({{6, 2}}, PackColor(100, 150, 200));
  struct Case {
    const char* name;
    int rMin, gMin, bMin, rMax, gMax, bMax;
    int count;
  };
  const Case cases[] = {
      {"box of the one colour", 100, 150, 200, 100, 150, 200, 1},
      {"red above", 101, 150, 200, 255, 150, 200, 0},
      {"red below", 0, 150, 200, 99, 150, 200, 0},
      {"green above", 100, 151, 200, 100, 255, 200, 0},
      {"green below", 100, 0, 200, 100, 149, 200, 0},
      {"blue above", 100, 150, 201, 100, 150, 255, 0},
      {"blue below", 100, 150, 0, 100, 150, 199, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ColorRangeScan centroid =
        ColorRangeCentroid(buffer, c.rMin, c.gMin, c.bMin, c.rMax, c.gMax, c.bMax);
    EXPECT_EQ(centroid.count, c.count);
    // Both searches find the single pixel at (6, 2); the offset from the centre (4, 3) is (2, -1).
    EXPECT_EQ(centroid.point, c.count ? QPoint(6, 2) : QPoint(0, 0));
    const ColorRangeScan offset =
        ColorRangeCenterOffset(buffer, c.bMin, c.gMin, c.rMin, c.bMax, c.gMax, c.rMax);
    EXPECT_EQ(offset.count, c.count);
    EXPECT_EQ(offset.point, c.count ? QPoint(2, -1) : QPoint(0, 0));
  }
}

TEST(ColorRangeTest, CenterOffsetRangesFollowTheByteOrderBlueGreenRed) {
  // Pure red at (1, 1), pure blue at (7, 5); the black background is
  // outside every box used here.
  PixelBuffer buffer = Filled(9, 7, clBlack);
  SetPixelAt(buffer, 1, 1, PackColor(255, 0, 0));
  SetPixelAt(buffer, 7, 5, PackColor(0, 0, 255));

  // Blue and green must be 0 and red 250 to 255, which matches only the red pixel at (1, 1).
  const ColorRangeScan red = ColorRangeCenterOffset(buffer, 0, 0, 250, 0, 0, 255);
  EXPECT_EQ(red.count, 1);
  EXPECT_EQ(red.point, QPoint(1 - 4, 1 - 3));

  // The red bounds in the first range select the blue pixel instead.
  const ColorRangeScan first = ColorRangeCenterOffset(buffer, 250, 0, 0, 255, 0, 0);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(first.point, QPoint(7 - 4, 5 - 3));

  // ColorRangeCentroid takes its bounds as red, green, blue.
  const ColorRangeScan centroid = ColorRangeCentroid(buffer, 250, 0, 0, 255, 0, 0);
  EXPECT_EQ(centroid.count, 1);
  EXPECT_EQ(centroid.point, QPoint(1, 1));
}

}  // namespace
