/*
 * Tests the pixel operations of image_ops on small hand-built buffers, exhaustive 256 x 256 ramps
 * and one large scrambled picture. Local helpers build buffers (BufferOf, Filled, Ramp, Numbered),
 * and PixelAt reads a pixel back as a packed colour so results compare directly with PackColor
 * values. Each group covers one operation: invert, gamma, threshold, combine, difference, merge,
 * rolling, size-name parsing, and allocation and turning of empty buffers. Refusals are checked
 * through the StringListLog lines or ErrorMessageOf. Most refusal tests also assert that the
 * target or image is left exactly as it was.
 */
#include <gtest/gtest.h>

#include "test_support.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <functional>
#include <initializer_list>

#include "imaging/buffer_ops.h"
#include "imaging/image_ops.h"

namespace {

// Goes through Row and PackTriple without bounds checks, so x and y must lie inside the buffer.
PackedColor PixelAt(const PixelBuffer& buffer, int x, int y) { return PackTriple(Row(buffer, y)[x]); }

// A buffer of W x H pixels given row by row, top row first.
PixelBuffer BufferOf(int width, int height, std::initializer_list<PackedColor> pixels) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  // The iterator advances once per pixel and is never checked against the list's end. The list
  // must therefore hold at least width * height colours; any surplus is ignored.
  auto it = pixels.begin();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row(buffer, y)[x] = UnpackTriple(*it++);
  return buffer;
}

PixelBuffer Filled(int width, int height, PackedColor color) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  // Every pixel gets the same colour, which gives the tests a recognisable "before" state, usually
  // red, to prove a refused call wrote nothing.
  buffer.fill(ToQColor(color));
  return buffer;
}

PackedColor Grey(int v) { return PackColor(v, v, v); }

// 256 x 256 pixels whose three channels are all x (|byColumn|) or all y:
// two such buffers pair every byte value with every other.
PixelBuffer Ramp(bool byColumn) {
  PixelBuffer buffer = NewPixelBuffer(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) Row(buffer, y)[x] = UnpackTriple(Grey(byColumn ? x : y));
  return buffer;
}

bool LinesMatch(const QStringList& lines, const QStringList& patterns) {
  // Line counts must agree exactly. Each pattern is anchored with ^ and $, so it must match the
  // whole line rather than a substring, and regex characters in it keep their meaning.
  if (lines.size() != patterns.size()) return false;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (!QRegularExpression("^" + patterns[i] + "$").match(lines[i]).hasMatch()) return false;
  return true;
}

TEST(ImageOpsTest, InvertTurnsEveryChannelAroundAndBackAgain) {
  PixelBuffer buffer = BufferOf(3, 1, {PackColor(0, 100, 255), PackColor(1, 2, 3), clWhite});
  // Taken before inverting, so the second inversion is compared with an independent buffer.
  const PixelBuffer original = buffer.copy();
  InvertImage(buffer);
  // Each channel becomes 255 minus itself: (0, 100, 255) gives (255, 155, 0), and white gives
  // black.
  EXPECT_EQ(PixelAt(buffer, 0, 0), PackColor(255, 155, 0));
  EXPECT_EQ(PixelAt(buffer, 1, 0), PackColor(254, 253, 252));
  EXPECT_EQ(PixelAt(buffer, 2, 0), clBlack);
  InvertImage(buffer);
  EXPECT_EQ(buffer, original);
}

// ---------------------------------------------------------------- gamma

TEST(ImageOpsTest, GammaTableValues) {
  const auto identity = GammaTable(1.0f);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i) << i;
  EXPECT_EQ(GammaTable(0.5f)[128], 64);  // Round((128 / 255)^2 * 255) = Round(64.25)
  // 0.8 darkens (exponent 1.25), 1.2 brightens; the ends stay.
  for (float gamma : {0.5f, 0.8f, 1.2f}) {
    const auto table = GammaTable(gamma);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_EQ(table[100] < 100, gamma < 1) << gamma;
  }
}

TEST(ImageOpsTest, GammaImageMapsIntoATargetOfTheSourceSizeOrInPlaceAndLogsTheTime) {
  const PixelBuffer source = BufferOf(2, 1, {PackColor(128, 0, 255), PackColor(64, 192, 32)});
  const auto table = GammaTable(0.5f);
  const PackedColor expected[] = {PackColor(table[128], 0, 255), PackColor(table[64], table[192], table[32])};

  StringListLog log;
  // The target starts as a 7 x 5 red buffer, so the size assertion shows GammaImage gives it the 2
  // x 1 size of the source.
  PixelBuffer target = Filled(7, 5, clRed);
  const int ms = GammaImage(source, target, 0.5f, log);
  ASSERT_EQ(target.size(), QSize(2, 1));
  EXPECT_EQ(PixelAt(target, 0, 0), expected[0]);
  EXPECT_EQ(PixelAt(target, 1, 0), expected[1]);
  // The expected line is built from the returned millisecond count, which ties the log to the
  // return value without depending on timing.
  EXPECT_EQ(log.Lines(), QStringList{QString::number(ms) + " mS"});

  PixelBuffer same = source.copy();
  // Uses the same buffer as source and target; the in-place result must equal the target from the
  // separate-buffer call.
  GammaImage(same, same, 0.5f, log);
  EXPECT_EQ(same, target);
}

// Rows of 303 bytes: whole 64-byte blocks and a tail, every byte value.
TEST(ImageOpsTest, GammaLooksUpEveryByteOfEveryRow) {
  // 101 pixels at 3 bytes make 303 bytes a row: four 64-byte blocks and a 47-byte tail.
  PixelBuffer source = NewPixelBuffer(101, 3);
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 303; ++i) source.scanLine(y)[i] = static_cast<uint8_t>(i * 7 + y * 101);
  // A null target, so GammaImage must allocate it at the source size.
  PixelBuffer target;
  StringListLog log;
  GammaImage(source, target, 1.2f, log);
  const auto table = GammaTable(1.2f);
  int wrong = 0;
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 303; ++i) wrong += target.constScanLine(y)[i] != table[source.constScanLine(y)[i]];
  EXPECT_EQ(wrong, 0);
}

TEST(ImageOpsTest, GammaNotAboveZeroIsRefusedWithTheTargetUnchanged) {
  const PixelBuffer source = Filled(2, 2, Grey(100));
  for (float gamma : {0.0f, -1.0f}) {
    PixelBuffer target = Filled(3, 3, clRed);
    StringListLog log;
    // Both zero and a negative gamma must raise this message. The checks that follow require that
    // no write and no log line happen before the refusal.
    EXPECT_EQ(ErrorMessageOf([&] { GammaImage(source, target, gamma, log); }), "Gamma must be above 0");
    EXPECT_EQ(target, Filled(3, 3, clRed));
    EXPECT_TRUE(log.Lines().isEmpty());
  }
}

// ---------------------------------------------------------------- threshold

TEST(ImageOpsTest, ThresholdWeighsTheChannelsAndCutsAboveTheThreshold) {
  // The weights 299, 587 and 114 per thousand sum to 1000, so Grey(v) weighs exactly v. A pixel
  // turns white only when its weight is strictly above the threshold, so white at 255 stays black.
  const struct {
    PackedColor pixel;
    int threshold;
    PackedColor expected;
  } cases[] = {
      {Grey(101), 100, clWhite},
      {Grey(100), 100, clBlack},
      {PackColor(0, 0, 255), 28, clWhite},  // 114 * 255 div 1000 = 29
      {PackColor(0, 0, 255), 29, clBlack},
      {PackColor(255, 0, 0), 75, clWhite},  // 299 * 255 div 1000 = 76
      {PackColor(0, 255, 0), 148, clWhite},  // 587 * 255 div 1000 = 149
      {PackColor(0, 255, 0), 149, clBlack},  // not above
      {clWhite, 255, clBlack},
      {clBlack, 0, clBlack},
  };
  for (const auto& c : cases) {
    PixelBuffer target;
    // The source is a temporary, and the target starts null, so ThresholdImage must size the
    // target itself. The assertion below checks this.
    ThresholdImage(Filled(3, 2, c.pixel), target, static_cast<uint8_t>(c.threshold));
    ASSERT_EQ(target.size(), QSize(3, 2));
    // On failure this prints the pixel in hex; std::dec switches back before the threshold is
    // printed.
    EXPECT_EQ(PixelAt(target, 2, 1), c.expected) << std::hex << c.pixel << " t " << std::dec << c.threshold;
  }
}

TEST(ImageOpsTest, ThresholdInPlaceGivesTheSameAsIntoAnotherBuffer) {
  PixelBuffer buffer = Ramp(true);
  PixelBuffer other;
  // Columns of Ramp(true) are Grey(x), so with threshold 160 column 160 is the last black one and
  // column 161 the first white. Row 9 is one arbitrary row.
  ThresholdImage(buffer, other, 160);
  ThresholdImage(buffer, buffer, 160);
  EXPECT_EQ(buffer, other);
  EXPECT_EQ(PixelAt(buffer, 160, 9), clBlack);
  EXPECT_EQ(PixelAt(buffer, 161, 9), clWhite);
}

// ---------------------------------------------------------------- combine

TEST(ImageOpsTest, CombineExamples) {
  const struct {
    char op;
    PackedColor a, b, expected;
  } cases[] = {
      {'-', PackColor(10, 200, 30), PackColor(20, 100, 30), PackColor(10, 100, 0)},
      {'*', Grey(255), Grey(128), Grey(128)},
      {'+', Grey(200), Grey(100), Grey(255)},
      {'>', PackColor(1, 200, 30), PackColor(20, 100, 30), PackColor(20, 200, 30)},
      {'<', PackColor(1, 200, 30), PackColor(20, 100, 30), PackColor(1, 100, 30)},
      {'x', PackColor(0xF0, 0x0F, 0xFF), PackColor(0xFF, 0xFF, 0x0F), PackColor(0x0F, 0xF0, 0xF0)},
  };
  for (const auto& c : cases) {
    // The target already has the operands' 4 x 3 size, which CombineImages requires; see
    // CombineNeedsThreeBuffersOfOneSize.
    PixelBuffer target = Filled(4, 3, clWhite);
    StringListLog log;
    ASSERT_TRUE(CombineImages(Filled(4, 3, c.a), target, Filled(4, 3, c.b), c.op, log)) << c.op;
    EXPECT_EQ(PixelAt(target, 3, 2), c.expected) << c.op;
    // A successful combine writes nothing to the log.
    EXPECT_TRUE(log.Lines().isEmpty());
  }
}

// Every pair of byte values through every operator, against the plain
// formulas.
TEST(ImageOpsTest, CombineEveryPairOfValues) {
  const PixelBuffer a = Ramp(true);
  const PixelBuffer b = Ramp(false);
  const struct {
    char op;
    // The formulas use int division, so '*' truncates. For example, 128 * 128 / 255 = 16384 / 255
    // = 64.25, which gives 64.
    std::function<int(int, int)> formula;
  } operators[] = {
      {'*', [](int p, int q) { return p * q / 255; }},
      {'-', [](int p, int q) { return std::abs(p - q); }},
      {'+', [](int p, int q) { return std::min(255, p + q); }},
      {'>', [](int p, int q) { return std::max(p, q); }},
      {'<', [](int p, int q) { return std::min(p, q); }},
      {'x', [](int p, int q) { return p ^ q; }},
  };
  for (const auto& o : operators) {
    PixelBuffer target = Filled(256, 256, clBlack);
    StringListLog log;
    ASSERT_TRUE(CombineImages(a, target, b, o.op, log));
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) wrong += PixelAt(target, x, y) != Grey(o.formula(x, y));
    EXPECT_EQ(wrong, 0) << o.op;
  }
}

// Pictures beyond the caches take the streaming path of "-"; an odd width
// makes the rows start at every alignment.
TEST(ImageOpsTest, CombineDifferenceOfALargePictureEqualsThePlainFormula) {
  // 4001 x 2800 x 3 = 33,608,400 bytes, just above the 33,554,432 bytes of the 32 MiB assertion
  // below.
  const int width = 4001, height = 2800;
  const auto scrambled = [&](uint32_t seed) {
    PixelBuffer buffer = NewPixelBuffer(width, height);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = buffer.scanLine(y);
      // The uint32 arithmetic wraps, and the shift and byte cast give varied but deterministic
      // bytes. The two seeds make the two buffers differ.
      for (int i = 0; i < 3 * width; ++i) row[i] = static_cast<uint8_t>(((uint32_t(y) * 40009u + i) * seed) >> 11);
    }
    return buffer;
  };
  const PixelBuffer a = scrambled(2654435761u), b = scrambled(40503u);
  // An ASSERT, so shrinking the picture below 32 MiB stops the test instead of silently losing the
  // large-picture path.
  ASSERT_GT(a.sizeInBytes(), qsizetype(32) << 20);
  PixelBuffer target = Filled(width, height, clWhite);
  StringListLog log;
  ASSERT_TRUE(CombineImages(a, target, b, '-', log));
  // Counts mismatches over all 33,608,400 bytes of the picture.
  int64_t wrong = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t *p = a.constScanLine(y), *q = b.constScanLine(y), *t = target.constScanLine(y);
    for (int i = 0; i < 3 * width; ++i) wrong += t[i] != std::abs(p[i] - q[i]);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ImageOpsTest, CombineNeedsThreeBuffersOfOneSize) {
  const PixelBuffer small = Filled(4, 3, Grey(9));
  const PixelBuffer large = Filled(5, 3, Grey(9));
  const struct {
    const PixelBuffer& a;
    const PixelBuffer& b;
    QSize targetSize;
  } cases[] = {{small, large, {4, 3}}, {large, small, {5, 3}}, {small, small, {5, 3}}, {small, small, {0, 0}}};
  for (const auto& c : cases) {
    // Only the width varies; the height is always 3. The first case's 4 x 3 target matches operand
    // a but not b.
    PixelBuffer target = c.targetSize.isEmpty() ? PixelBuffer() : Filled(c.targetSize.width(), 3, clRed);
    const PixelBuffer before = target;
    StringListLog log;
    EXPECT_FALSE(CombineImages(c.a, target, c.b, '+', log));
    EXPECT_EQ(log.Lines(), QStringList{"Different image size"});
    EXPECT_EQ(target, before);
  }
}

TEST(ImageOpsTest, CombineIntoOneOfItsOperands) {
  PixelBuffer a = Filled(3, 2, Grey(200));
  const PixelBuffer b = Filled(3, 2, Grey(50));
  StringListLog log;
  // a is both first operand and target: 200 - 50 gives Grey(150).
  ASSERT_TRUE(CombineImages(a, a, b, '-', log));
  EXPECT_EQ(a, Filled(3, 2, Grey(150)));
}

// ---------------------------------------------------------------- difference

TEST(ImageOpsTest, DifferenceStretchesTheDifferencesToTheFullRange) {
  // Differences 10, 20, 30 and 12: factor 255 / 20 = 12.75; 127.5 and 25.5
  // round to the even neighbour.
  const PixelBuffer a = BufferOf(2, 1, {PackColor(10, 20, 30), PackColor(112, 0, 255)});
  const PixelBuffer b = BufferOf(2, 1, {clBlack, PackColor(100, 20, 225)});
  PixelBuffer target;
  StringListLog log;
  const std::optional<DifferenceRange> range = DifferenceImage(a, b, target, 255, 0, log);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->max, 30);
  EXPECT_EQ(range->min, 10);
  EXPECT_EQ(log.Lines(), (QStringList{"compare", "max colro= 30", "min colro= 10"}));
  // Traced channel by channel: differences of 10, 20 and 30 map to 0, 127.5 and 255. Then 127.5
  // rounds to 128 and 12 maps to 25.5, which rounds to 26.
  EXPECT_EQ(PixelAt(target, 0, 0), PackColor(0, 128, 255));
  EXPECT_EQ(PixelAt(target, 1, 0), PackColor(26, 128, 255));
}

TEST(ImageOpsTest, DifferenceAgainstAWhiteMaskShowsTheImageInverted) {
  const PixelBuffer image = BufferOf(3, 1, {PackColor(0, 55, 100), PackColor(255, 250, 5), Grey(128)});
  PixelBuffer target;
  StringListLog log;
  // Each channel difference against white is 255 - v. The image holds both 0 and 255, so the range
  // is 0 to 255, the stretch factor is 1 and the result is the inverted image.
  ASSERT_TRUE(DifferenceImage(image, Filled(3, 1, clWhite), target, 255, 0, log));
  EXPECT_EQ(log.Lines(), (QStringList{"compare", "max colro= 255", "min colro= 0"}));
  PixelBuffer inverted = image.copy();
  InvertImage(inverted);
  EXPECT_EQ(target, inverted);
}

TEST(ImageOpsTest, EqualDifferencesStayUnstretched) {
  const struct {
    int value;
    const char* max;
  } cases[] = {{0, "max colro= 0"}, {7, "max colro= 7"}};
  for (const auto& c : cases) {
    const PixelBuffer a = Filled(4, 2, Grey(100 + c.value));
    PixelBuffer target;
    StringListLog log;
    // When every difference is equal, whether 0 or 7, max equals min and the target keeps the raw
    // difference unstretched.
    ASSERT_TRUE(DifferenceImage(a, Filled(4, 2, Grey(100)), target, 255, 0, log));
    // Min equals max here, so the expected min line is the max line with "max" replaced.
    EXPECT_EQ(log.Lines(), (QStringList{"compare", c.max, QString(c.max).replace("max", "min")}));
    EXPECT_EQ(target, Filled(4, 2, Grey(c.value)));
  }
}

TEST(ImageOpsTest, DifferenceOfDifferentSizesLogsTheErrorAndKeepsTheTarget) {
  PixelBuffer target = Filled(2, 2, clRed);
  StringListLog log;
  // 3 x 2 and 2 x 3 have the same pixel count, so the size check must compare width and height,
  // not area. This message carries an "error: " prefix, unlike the one from CombineImages.
  EXPECT_FALSE(DifferenceImage(Filled(3, 2, clBlack), Filled(2, 3, clBlack), target, 255, 0, log));
  EXPECT_EQ(log.Lines(), QStringList{"error: Different image size"});
  EXPECT_EQ(target, Filled(2, 2, clRed));
}

// ---------------------------------------------------------------- merge

TEST(ImageOpsTest, MergeCopiesEveryMarkThatIsNotWhite) {
  PixelBuffer image = BufferOf(3, 1, {Grey(10), Grey(20), Grey(30)});
  // Only exact white counts as no mark. (255, 255, 254), one step below white, is still copied.
  const PixelBuffer mask = BufferOf(3, 1, {clWhite, clRed, PackColor(255, 255, 254)});
  StringListLog log;
  ASSERT_TRUE(MergeMarks(image, mask, log));
  EXPECT_EQ(image, BufferOf(3, 1, {Grey(10), clRed, PackColor(255, 255, 254)}));
  EXPECT_TRUE(log.Lines().isEmpty());
}

TEST(ImageOpsTest, MergeOfDifferentSizesSaysSoAndChangesNothing) {
  PixelBuffer image = Filled(3, 2, Grey(10));
  StringListLog log;
  // Again 3 x 2 against 2 x 3, equal in area but different in shape.
  EXPECT_FALSE(MergeMarks(image, Filled(2, 3, clRed), log));
  EXPECT_EQ(log.Lines(), QStringList{"Different image size"});
  EXPECT_EQ(image, Filled(3, 2, Grey(10)));
}

// ---------------------------------------------------------------- rolling

TEST(ImageOpsTest, RollShiftFoldsTheAngleIntoOneTurn) {
  // The shift is width * degrees / 360, rounded and folded into 0 to width - 1. On width 8, 765
  // degrees gives 17, which folds to 1; -45 gives -1, which folds to 7. Width 0 must give 0.
  const struct {
    int width;
    float degrees;
    int shift;
  } cases[] = {
      {8, 45, 1},   {8, -45, 7},  {8, 765, 1}, {8, -405, 7}, {8, 360, 0}, {8, 0, 0},      {8, -720, 0},
      {800, 45, 100}, {800, -45, 700}, {10, 45, 1} /* Round(1.25) */, {10, 54, 2} /* Round(1.5) */,
      {1, 45, 0},   {1, 270, 0} /* Round(0.75) mod 1 */, {0, 45, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RollShift(c.width, c.degrees), c.shift) << c.width << " " << c.degrees;
}

// Pixel (x, y) is (x, y, 7).
PixelBuffer Numbered(int width, int height) {
  // Red holds x and green holds y, so a moved pixel shows where it came from.
  PixelBuffer buffer = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row(buffer, y)[x] = UnpackTriple(PackColor(x, y, 7));
  return buffer;
}

TEST(ImageOpsTest, RollTurnsEveryRowRightAndLogsTheShift) {
  PixelBuffer buffer = Numbered(8, 2);
  StringListLog log;
  // A shift of 7 on width 8 places at x the pixel that came from (x + 1) % 8.
  RollImage(buffer, -45, log);  // 7 places to the right
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(buffer, x, y), PackColor((x + 1) % 8, y, 7)) << x << "," << y;
  // The timing line varies, hence \d+; on failure the log is printed joined with '|'.
  EXPECT_TRUE(LinesMatch(log.Lines(), {"shift dot: 7", "Rolling Time: \\d+ ms"})) << log.Lines().join('|').toStdString();
}

TEST(ImageOpsTest, RollWithoutShiftChangesAndLogsNothing) {
  // Every case has shift 0, including width 1 and a null buffer. The buffer must stay unchanged
  // and the log empty; not even the timing line may appear.
  for (const auto& [width, degrees] : {std::pair{8, 360.0f}, {8, 0.0f}, {1, 45.0f}, {0, 45.0f}}) {
    PixelBuffer buffer = width ? Numbered(width, 3) : PixelBuffer();
    const PixelBuffer before = buffer.copy();
    StringListLog log;
    RollImage(buffer, degrees, log);
    EXPECT_EQ(buffer, before);
    EXPECT_TRUE(log.Lines().isEmpty());
  }
}

// ---------------------------------------------------------------- size names

TEST(ImageOpsTest, ParseImageSizeName) {
  // Paper sizes use millimetres at dpi, rounded. For example, B4 at 600 dpi: 364 / 25.4 * 600 =
  // 8598.4 gives 8598, and 257 gives 6070.9, rounded to 6071. A5's 148 mm gives 3496.06, rounded
  // to 3496, which overrides the caption's 3425. Unknown, empty or malformed text falls back to
  // 1920 x 1080.
  const struct {
    const char* text;
    int dpi;
    QSize size;
  } cases[] = {
      {"1: 720p = 1280 x 720 (HD)", 600, {1280, 720}},
      {"2: 1080p = 1920 x 1080 (Full HD)", 600, {1920, 1080}},
      {"3: 1440p = 2560 x 1440 (Quad HD)", 600, {2560, 1440}},
      {"4: 2160p = 3840 x 2160 (4K)", 600, {3840, 2160}},
      {"5: 8K (7680x4320)", 600, {7680, 4320}},
      {"6: A5 600 DPI (4961x3425)", 600, {4961, 3496}},  // the paper rule, not the caption
      {"7: A4 600 DPI ( 7016 x 4961)", 600, {7016, 4961}},
      {"1280x720", 600, {1280, 720}},
      {"640X480", 600, {640, 480}},
      {" 33 x 44 ", 600, {33, 44}},
      {"x720", 600, {1920, 1080}},       // the "x" must not be the first character
      {"0x720", 600, {1920, 1080}},      // both numbers must be above 0
      {"12x34x5", 600, {1920, 1080}},    // "34x5" is no plain integer
      {"16K", 600, {15360, 8640}},
      {"qhd", 600, {960, 540}},
      {"my B4 sheet", 600, {8598, 6071}},  // 364 x 257 mm
      {"b4", 300, {4299, 3035}},
      {"A0", 600, {28087, 19866}},
      {"nothing known", 600, {1920, 1080}},
      {"", 600, {1920, 1080}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseImageSizeName(c.text, c.dpi), c.size) << c.text;
}

// ---------------------------------------------------------------- helpers

TEST(ImageOpsTest, GrayScaleLineFormat) {
  // Min, max and dT are right-aligned in three columns, and a wider value such as 1234 is not cut.
  EXPECT_EQ(GrayScaleLine(0, 255, 3), "gray min:  0 max:255 dT:  3");
  EXPECT_EQ(GrayScaleLine(29, 150, 1234), "gray min: 29 max:150 dT:1234");
}

TEST(ImageOpsTest, ABufferThatCannotBeAllocatedIsRefusedWithAClearMessage) {
  // The message quotes the requested width and height in decimal.
  EXPECT_EQ(ErrorMessageOf([] { AllocatePixelBuffer(2000000000, 2000000000); }),
            "Not enough memory for an image of 2000000000 x 2000000000 pixels");
  // 3 bytes a pixel of the largest size is beyond the signed 64-bit range.
  EXPECT_EQ(ErrorMessageOf([] { AllocatePixelBuffer(INT_MAX, INT_MAX); }),
            "Not enough memory for an image of 2147483647 x 2147483647 pixels");
  // A 0 x 0 request returns a null buffer rather than raising.
  EXPECT_TRUE(AllocatePixelBuffer(0, 0).isNull());
  EXPECT_EQ(AllocatePixelBuffer(3, 2).size(), QSize(3, 2));
}

TEST(ImageOpsTest, RotatingAnEmptyBufferLeavesItEmpty) {
  // All five transforms share one signature, so the initializer list holds them as function
  // pointers. Each must accept a null buffer without raising and leave it null.
  for (auto turn : {RotateBufferLeft90, RotateBufferRight90, RotateBuffer180, FlipBufferRows, MirrorBufferColumns}) {
    PixelBuffer empty;
    EXPECT_FALSE(ErrorMessageOf([&] { turn(empty); }).has_value());
    EXPECT_TRUE(empty.isNull());
  }
}

}  // namespace
