/*
 * Checks the blemish analyses on small synthetic images, reading their results from the returned
 * counts, the output buffers and the lines written to a StringListLog. Most of the file covers the
 * symmetry scan. ScanPlainly restates it pixel by pixel, and ScanScene makes noise images for
 * checking the real scan against it on odd sizes, centres and bands. The other tests cover the
 * band-pass mask, block-step marks, the smoothing difference, colour variation and band selection,
 * each on a case whose result can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "regions/blemish.h"
#include "regions_fixtures.h"
#include "test_support.h"

namespace {

PixelBuffer Grey(int width, int height, int value) {
  PixelBuffer image = NewPixelBuffer(width, height);
  image.fill(QColor(value, value, value));
  return image;
}

// The images compared here are grey, so the red channel stands for the pixel's value.
int RedAt(const PixelBuffer& image, int x, int y) { return Row(image, y)[x].red; }

// A single bright column pulls the centre onto that column; a uniform row has nothing above its
// mean and gives 25, the middle of the 50-wide row.
TEST(RowCentreOfWeight, WeighsTheValuesAboveTheRowMean) {
  struct Case {
    int brightColumn;  // -1: a uniform row
    int expected;
  } cases[] = {{-1, 25}, {7, 7}, {49, 49}, {0, 0}};
  for (const Case& c : cases) {
    PixelBuffer image = Grey(50, 1, 100);
    if (c.brightColumn >= 0) SetPixel(image, c.brightColumn, 0, clWhite);
    EXPECT_EQ(RowCentreOfWeight(image, 0), c.expected) << c.brightColumn;
  }
}

// Every row's centre is 100, so the off-centering is |1 - 200 / 199| = 0.50 %; all differences are
// 0, so the band 0..0 counts all 200 x 41 = 8200 pixels.
TEST(SymmetryBlemishScan, AUniformImageHasNoDifferenceAndASmallOffCentering) {
  PixelBuffer main = Grey(200, 41, 128), crop, mask;
  StringListLog log;
  EXPECT_EQ(SymmetryBlemishScan(main, crop, mask, log, 0, 0), 200 * 41);  // every difference is 0
  EXPECT_EQ(log.Lines(), (QStringList{"off-centering: 0.50 %", "finished delta c avg= 0", "Point cnt = 8200"}));
  EXPECT_EQ(crop.size(), main.size());
}

// The white block at columns 90..94 puts the centre at 92: |1 - 184 / 99| = 85.86 %, above 15 %,
// so a fail line follows.
TEST(SymmetryBlemishScan, ABrightSpotFarRightFailsTheOffCentering) {
  PixelBuffer main = BlackImage(100, 10), crop, mask;
  FillBlock(main, 90, 0, 5, 10, clWhite);
  StringListLog log;
  SymmetryBlemishScan(main, crop, mask, log, 40, 60);
  EXPECT_EQ(log.Lines().mid(0, 2), (QStringList{"off-centering: 85.86 %", "off-centering fail : 85.86 %  >15%"}));
}

TEST(SymmetryBlemishScan, TheDarkerSideCarriesTheDifferenceClampedInTheCropOnly) {
  PixelBuffer main = Grey(100, 2, 100), crop, mask;
  SetPixel(main, 20, 0, clBlack);
  SetPixel(main, 20, 1, clBlack);
  StringListLog log;
  SymmetryBlemishScan(main, crop, mask, log, 255, 255);
  // The centre is 49, so column 20 mirrors to 77; 300 - 0 shows as 255.
  EXPECT_EQ(RedAt(crop, 20, 0), 255);
  EXPECT_EQ(RedAt(crop, 77, 0), 0);
  EXPECT_EQ(log.Lines()[1], "finished delta c avg= 6");  // 2 x 300 div (99 x 1)
}

// With the centre at column 0, the pixel at 0 pairs with itself (difference 0), and every other
// column pairs with column 0: 3 x (255 - 0) = 765, shown as 255.
TEST(SymmetryBlemishScan, ACentreAtColumnZeroStaysInsideTheRow) {
  PixelBuffer main = BlackImage(30, 3), crop, mask;
  FillBlock(main, 0, 0, 1, 3, clWhite);
  StringListLog log;
  SymmetryBlemishScan(main, crop, mask, log, 0, 0);
  EXPECT_EQ(RedAt(crop, 0, 1), 0);
  for (int x = 1; x < 30; ++x) EXPECT_EQ(RedAt(crop, x, 1), 255) << x;
}

// Too small an image returns 0 with one log line and leaves main as it was; its coloured pixel
// shows it was not even turned grey.
TEST(SymmetryBlemishScan, ImagesOnePixelWideOrHighAreRefused) {
  for (QSize size : {QSize(1, 1), QSize(1, 10), QSize(10, 1)}) {
    PixelBuffer main = Grey(size.width(), size.height(), 50), crop, mask;
    main.setPixel(0, 0, qRgb(200, 10, 10));
    const PixelBuffer before = main.copy();
    StringListLog log;
    EXPECT_FALSE(SymmetryBlemishScan(main, crop, mask, log, 0, 255));
    EXPECT_EQ(log.Lines(), QStringList{Fmt("Image too small for the symmetry scan: %d x %d", size.width(),
                                           size.height())});
    EXPECT_TRUE(main == before);
  }
}

TEST(SymmetryBlemishScan, TheTotalOfA4KFrameNeedsMoreThan32Bits) {
  // The total exceeds the largest 32-bit signed value, so only a 64-bit sum gives the average of
  // 382.
  PixelBuffer main = BlackImage(3840, 2160), crop, mask;
  FillBlock(main, 1920, 0, 1920, 2160, clWhite);
  StringListLog log;
  SymmetryBlemishScan(main, crop, mask, log, 0, 0);
  // 1920 pairs of 765 per row: 3 172 608 000 div (3839 x 2159).
  EXPECT_EQ(log.Lines().filter("finished"), QStringList{"finished delta c avg= 382"});
}

// The scan written out plainly, pixel by pixel: the grey image, the sampled
// centres, every row's pairs around its centre and the band of the crop.
struct PlainScan {
  // The three buffers the real scan fills, its log lines, and the number of pixels found in the
  // band.
  PixelBuffer main, crop, mask;
  QStringList lines;
  int count = 0;
};

// Turns the image grey, samples row centres, writes each row's mirrored differences into crop, and
// marks the band in mask.
PlainScan ScanPlainly(const PixelBuffer& image, int lo, int hi) {
  const int width = image.width(), height = image.height();
  PlainScan scan{image.copy(), Grey(width, height, 0), Grey(width, height, 0), {}, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGBTriple p = Row(scan.main, y)[x];
      // The weights 306, 601 and 117 add up to 1024, so adding 512 before shifting by 10 rounds to
      // the nearest grey.
      const auto g = static_cast<uint8_t>((306 * p.red + 601 * p.green + 117 * p.blue + 512) >> 10);
      Row(scan.main, y)[x] = RGBTriple{g, g, g};
    }
  std::vector<int> centres;
  int64_t centreSum = 0;
  // Centres are sampled every kCentreRowStep rows, and row y later uses the sample at y /
  // kCentreRowStep.
  for (int y = 0; y < height; y += kCentreRowStep) {
    centres.push_back(RowCentreOfWeight(scan.main, y));
    centreSum += centres.back();
  }
  const int64_t meanCentre = centreSum / static_cast<int64_t>(centres.size());
  // A mean centre in the exact middle, (width - 1) / 2, gives 0; the integer mean can leave a
  // small value even on a symmetric image.
  const float off = std::fabs(1.0f - static_cast<float>(meanCentre * 2) / static_cast<float>(width - 1));
  scan.lines << Fmt("off-centering: %3.2f %%", off * 100);
  if (off > 0.15f) scan.lines << Fmt("off-centering fail : %3.2f %%  >15%%", off * 100);
  int64_t total = 0;
  for (int y = 0; y < height; ++y) {
    const int c = centres[y / kCentreRowStep];
    // d is three times the grey step from x to its mirror m; x shows the positive part and m the
    // negative part, each clamped to 255, while the total takes the full absolute value.
    const auto pair = [&](int x, int m) {
      const int d = 3 * (RedAt(scan.main, m, y) - RedAt(scan.main, x, y));
      const auto mine = static_cast<uint8_t>(std::clamp(d, 0, 255));
      const auto theirs = static_cast<uint8_t>(std::clamp(-d, 0, 255));
      Row(scan.crop, y)[x] = RGBTriple{mine, mine, mine};
      Row(scan.crop, y)[m] = RGBTriple{theirs, theirs, theirs};
      total += std::abs(d);
    };
    // Width 10, centre 7: s = 4, columns 4..7 pair with 9..6, and columns 0..3 pair with 9. Centre
    // 3: s = 0, columns 0..3 pair with 5..2, and columns 6..9 pair with column 0.
    const int s = c > width / 2 ? 2 * c - width : 0;
    for (int x = s; x <= c; ++x) pair(x, std::clamp(2 * c - 1 - x, 0, width - 1));
    if (s < 1)
      for (int x = 2 * c; x < width; ++x) pair(x, 0);
    else
      for (int x = 0; x < s; ++x) pair(x, std::min(2 * c - x - 1, width - 1));
  }
  // The average divides by (width - 1) x (height - 1) in 64 bits, matching the scan's log line.
  scan.lines << "finished delta c avg= " + QString::number(total / (static_cast<int64_t>(width - 1) * (height - 1)));
  // The band is inclusive at both ends; inside is red, outside white, and an inverted band such as
  // 130..90 marks nothing.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = RedAt(scan.crop, x, y);
      const bool in = lo <= v && v <= hi;
      scan.count += in;
      SetPixel(scan.mask, x, y, in ? clRed : clWhite);
    }
  scan.lines << Fmt("Point cnt = %d", scan.count);
  return scan;
}

// Random colour noise, or dark noise with one white column that draws the
// rows' centres to it (-1: none).
PixelBuffer ScanScene(int width, int height, int whiteColumn, unsigned seed) {
  std::mt19937 random(seed);
  PixelBuffer image = NewPixelBuffer(width, height);
  // Noise limited to 0..40 stays dark, so the one white column outweighs it and draws the row
  // centres onto itself.
  const unsigned range = whiteColumn < 0 ? 256 : 41;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x) image.scanLine(y)[x] = static_cast<uint8_t>(random() % range);
  if (whiteColumn >= 0) FillBlock(image, whiteColumn, 0, 1, height, clWhite);
  return image;
}

// Columns -1, 0, 1, the middle and the last two put the centre in each branch of the pairing;
// bands include values outside 0..255 and an inverted range.
TEST(SymmetryBlemishScan, MatchesThePlainScanOnOddSizesAndCentres) {
  struct Band {
    int lo, hi;
  };
  const QSize sizes[] = {{2, 2}, {3, 5}, {5, 3}, {17, 21}, {33, 45}, {70, 25}, {129, 3}, {250, 41}};
  unsigned seed = 1;
  for (QSize size : sizes) {
    const int w = size.width();
    for (int column : {-1, 0, 1, w / 3, w / 2, w - 2, w - 1})
      for (Band band : {Band{0, 0}, Band{20, 120}, Band{255, 255}, Band{-5, 300}, Band{130, 90}}) {
        SCOPED_TRACE(Fmt("%d x %d, white column %d, band %d..%d", w, size.height(), column, band.lo, band.hi)
                         .toStdString());
        PixelBuffer main = ScanScene(w, size.height(), column, ++seed), crop, mask;
        const PlainScan expected = ScanPlainly(main, band.lo, band.hi);
        StringListLog log;
        EXPECT_EQ(SymmetryBlemishScan(main, crop, mask, log, band.lo, band.hi), expected.count);
        EXPECT_EQ(log.Lines(), expected.lines);
        // The scan also turns main grey in place, so its result is compared too.
        EXPECT_TRUE(main == expected.main);
        EXPECT_TRUE(crop == expected.crop);
        EXPECT_TRUE(mask == expected.mask);
      }
  }
}

// A uniform 2 by 2 image has a difference of 0 everywhere, and with min and max both 0 the crop
// stays all 0.
TEST(BlemishProcess, LeavesAUniformDifferenceUnstretched) {
  PixelBuffer main = Grey(2, 2, 77), crop, mask;
  StringListLog log;
  EXPECT_EQ(BlemishProcess(main, crop, mask, log, 0, 0), 4);
  EXPECT_TRUE(log.Lines().last().startsWith("expand_Grayscale proc time:"));
  EXPECT_TRUE(log.Lines().last().endsWith(", min:  0 max:  0"));
  EXPECT_TRUE(crop == Grey(2, 2, 0));
}

// A ramp of greys 0..255 has 21 columns inside the band 40..60, so 3 rows give 63; a null log is
// accepted.
TEST(BandPassView, MarksTheColumnsOfARampInsideTheBand) {
  PixelBuffer ramp = NewPixelBuffer(256, 3), mask;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 256; ++x) SetPixel(ramp, x, y, PackColor(x, x, x));
  StringListLog log;
  EXPECT_EQ(BandPassView(ramp, ramp, mask, &log, 40, 60), 21 * 3);
  EXPECT_EQ(log.Lines(), QStringList{"Point cnt = 63"});
  for (int x = 0; x < 256; ++x)
    EXPECT_EQ(PackTriple(Row(mask, 2)[x]), x >= 40 && x <= 60 ? clRed : clWhite) << x;
  // A band of one value.
  EXPECT_EQ(BandPassView(ramp, ramp, mask, nullptr, 77, 77), 3);
}

// This grey has no rounding term, unlike ScanPlainly's conversion.
TEST(BandPassView, MatchesThePlainGreyTestOnOddSizesAndBands) {
  struct Band {
    int lo, hi;
  };
  const QSize sizes[] = {{1, 1}, {2, 2}, {3, 5}, {5, 3}, {17, 4}, {33, 7}, {250, 3}};
  unsigned seed = 100;
  for (QSize size : sizes)
    for (Band band : {Band{0, 0}, Band{20, 120}, Band{255, 255}, Band{-5, 300}, Band{130, 90}}) {
      SCOPED_TRACE(Fmt("%d x %d, band %d..%d", size.width(), size.height(), band.lo, band.hi).toStdString());
      const PixelBuffer crop = ScanScene(size.width(), size.height(), -1, ++seed);
      PixelBuffer expected = Grey(size.width(), size.height(), 0), mask;
      int count = 0;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
          const RGBTriple p = Row(crop, y)[x];
          const int g = (117 * p.blue + 601 * p.green + 306 * p.red) >> 10;
          const bool in = band.lo <= g && g <= band.hi;
          count += in;
          SetPixel(expected, x, y, in ? clRed : clWhite);
        }
      EXPECT_EQ(BandPassView(crop, crop, mask, nullptr, band.lo, band.hi), count);
      EXPECT_TRUE(mask == expected);
    }
}

// A crop whose size differs from main counts nothing, logs the mismatch and leaves the mask white
// at main's size.
TEST(BandPassView, ACropOfAnotherSizeMarksNothing) {
  PixelBuffer mask;
  StringListLog log;
  EXPECT_EQ(BandPassView(Grey(10, 10, 50), Grey(5, 10, 50), mask, &log, 0, 255), 0);
  EXPECT_EQ(log.Lines(), QStringList{"Image size mismatch"});
  EXPECT_TRUE(mask == Grey(10, 10, 255));
}

// A step is marked only when strictly between the limits: 6 against a low of 6 is not, and 7
// against a high of 7 is not.
TEST(BlockStepTest, MarksStepsStrictlyInsideTheLimits) {
  struct Case {
    int step, lo, hi, marks;
  } cases[] = {{6, 6, 255, 0}, {7, 6, 255, 2}, {7, 6, 7, 0}, {7, 6, 8, 2}};
  // A mark skips 4 + 1 rows: the edge is marked in rows 0 and 5.
  for (const Case& c : cases) {
    PixelBuffer main = Grey(100, 12, 100);
    FillBlock(main, 50, 0, 50, 12, PackColor(100 + c.step, 100 + c.step, 100 + c.step));
    SetPixel(main, 0, 11, clBlack);  // the stretch keeps 0..255 as it is
    SetPixel(main, 1, 11, clWhite);
    StringListLog log;
    const BlockStepResult result = BlockStepTest(main, log, c.lo, c.hi);
    EXPECT_EQ(result.count, c.marks) << c.step << " " << c.lo << ".." << c.hi;
    if (c.marks) {
      EXPECT_EQ(result.marks[0], QPoint(48, 0));
      EXPECT_EQ(result.marks[1], QPoint(48, 5));
    }
    EXPECT_EQ(result.markSize, 4);
    EXPECT_EQ(log.Lines()[0].left(17), "min:   0 ~ max: 2");
    EXPECT_TRUE(log.Lines()[1].startsWith(Fmt("valid count %3d t:", c.marks)));
  }
}

// Images too small or too uniform for a step give no marks and leave main unchanged.
TEST(BlockStepTest, TinyAndUniformImagesHaveNoMarks) {
  for (QSize size : {QSize(1, 1), QSize(2, 2), QSize(40, 40)}) {
    PixelBuffer main = Grey(size.width(), size.height(), 90);
    StringListLog log;
    EXPECT_EQ(BlockStepTest(main, log, 6, 255).count, 0);
    EXPECT_TRUE(main == Grey(size.width(), size.height(), 90));
  }
}

// A uniform image smooths to itself, so the difference is 0 with its max and min both 0.
TEST(SmoothingBlemishTest, AUniformImageGivesAZeroDifferenceUnstretched) {
  PixelBuffer smoothed, crop;
  StringListLog log;
  SmoothingBlemishTest(Grey(10, 10, 128), smoothed, crop, 2, log);
  EXPECT_TRUE(crop == Grey(10, 10, 0));
  EXPECT_EQ(log.Lines().mid(1), (QStringList{"compare", "max colro= 0", "min colro= 0"}));
}

// The log gives the channel means 10, 200 and 200; the largest spread, although above 255, is
// scaled to 255.
TEST(ColourVariation, ScalesTheLargestSpreadTo255EvenAbove255) {
  PixelBuffer main = NewPixelBuffer(3, 1), mask;
  SetPixel(main, 0, 0, PackColor(30, 200, 200));  // balanced: 410, 137, 137
  SetPixel(main, 1, 0, PackColor(0, 200, 200));   // balanced: 0, 137, 137
  SetPixel(main, 2, 0, PackColor(0, 200, 200));
  StringListLog log;
  EXPECT_TRUE(ColourVariation(main, mask, log));
  EXPECT_EQ(log.Lines(), (QStringList{"10", "200", "200"}));
  EXPECT_EQ(RedAt(mask, 0, 0), 255);
  EXPECT_EQ(RedAt(mask, 1, 0), 128);  // 137 x 255 / 273
}

// A channel mean of 0, or three equal channels, returns false with its reason and leaves the mask
// white.
TEST(ColourVariation, AZeroMeanOrNoSpreadLeavesTheMaskBlank) {
  struct Case {
    PackedColor colour;
    const char* reason;
  } cases[] = {{PackColor(0, 90, 90), "Color variation: a channel mean is 0"},
               {PackColor(90, 90, 90), "Color variation: no color spread"}};
  for (const Case& c : cases) {
    PixelBuffer main = NewPixelBuffer(4, 4), mask;
    main.fill(ToQColor(c.colour));
    StringListLog log;
    EXPECT_FALSE(ColourVariation(main, mask, log));
    EXPECT_EQ(log.Lines().last(), c.reason);
    EXPECT_TRUE(mask == Grey(4, 4, 255));
  }
}

// The band is the position plus and minus the step, held within 0..255, and each value is printed
// three characters wide.
TEST(SelectBand, ClampsPositionPlusMinusStep) {
  EXPECT_EQ(BandLabel(SelectBand(50, 10)), " 40~ 50~ 60");
  EXPECT_EQ(BandLabel(SelectBand(250, 10)), "240~250~255");
  EXPECT_EQ(BandLabel(SelectBand(3, 10)), "  0~  3~ 13");
  EXPECT_EQ(BandLabel(SelectBand(7, 0)), "  7~  7~  7");
}

}  // namespace
