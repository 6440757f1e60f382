/*
 * Tests the centre-weight search on synthetic images. A filled disc is drawn into a black image.
 * CentreWeightPosition and CentreWeightOffset are then run with red, green and blue thresholds,
 * and the tests check the returned point, area rate, radius and the exact lines written to a
 * StringListLog. Other cases check that each threshold tests only its own channel, that 255 admits
 * only pure white, that a dark image gives no result and one "cant't find center" line per call,
 * and that RowCentres samples rows 20 apart.
 */
#include <gtest/gtest.h>

#include "regions/centre_weight.h"
#include "regions_fixtures.h"
#include "test_support.h"

namespace {

// Sets every pixel whose squared distance from centre is at most radius squared. The loops do not
// clip to the image, so callers keep the disc inside it.
PixelBuffer Disc(int width, int height, QPoint centre, int radius, PackedColor colour) {
  PixelBuffer image = BlackImage(width, height);
  for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
    for (int x = centre.x() - radius; x <= centre.x() + radius; ++x)
      if ((x - centre.x()) * (x - centre.x()) + (y - centre.y()) * (y - centre.y()) <= radius * radius)
        SetPixel(image, x, y, colour);
  return image;
}

TEST(CentreWeight, FindsALitDiscItsAreaAndItsOffset) {
  const PixelBuffer image = Disc(1280, 800, {700, 400}, 100, clWhite);
  StringListLog log;
  const std::optional<CentreWeight> position = CentreWeightPosition(image, 60, 60, 60, log);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->point, QPoint(700, 400));
  // A radius-100 disc covers about pi * 100^2, roughly 31416 pixels, out of 1280 * 800 = 1024000,
  // which gives a rate near 0.0307.
  EXPECT_NEAR(position->areaRate, 0.0307, 0.0005);
  const std::optional<CentreWeight> offset = CentreWeightOffset(image, 60, 60, 60, log);
  ASSERT_TRUE(offset);
  // The offset is measured from the image middle (640, 400): 700 - 640 = 60 and 400 - 400 = 0.
  EXPECT_EQ(offset->point, QPoint(60, 0));
  EXPECT_NEAR(offset->radius, 100.0, 0.1);
  EXPECT_EQ(log.Lines().mid(0, 3), (QStringList{"Width: 1280 Height: 800", "x: 700 y: 400",
                                                Fmt("valid_count: %3d ,area rate: 0.031", position->count)}));
  EXPECT_EQ(log.Lines().mid(4, 1), QStringList{"x:  60 y:   0"});
  EXPECT_EQ(log.Lines().last(), Fmt("r= %5.1f ", offset->radius));
}

TEST(CentreWeight, EachThresholdTestsItsOwnChannel) {
  const PixelBuffer blue = Disc(100, 80, {30, 40}, 10, clBlue);
  StringListLog log;
  EXPECT_FALSE(CentreWeightOffset(blue, 200, 0, 0, log));
  EXPECT_TRUE(CentreWeightOffset(blue, 0, 0, 200, log));
  EXPECT_FALSE(CentreWeightPosition(blue, 200, 0, 0, log));
}

TEST(CentreWeight, ThresholdsOf255CountOnlyPureWhite) {
  PixelBuffer image = BlackImage(50, 50);
  // This block has blue 254, so it fails the blue threshold of 255. Only the 2x2 pure white block
  // counts, which gives 4.
  FillBlock(image, 0, 0, 10, 10, PackColor(255, 255, 254));
  FillBlock(image, 40, 40, 2, 2, clWhite);
  StringListLog log;
  const std::optional<CentreWeight> found = CentreWeightPosition(image, 255, 255, 255, log);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->count, 4);
}

TEST(CentreWeight, NothingBrightEnoughIsReportedByBothCommands) {
  for (QSize size : {QSize(1, 1), QSize(2, 2), QSize(30, 20)}) {
    StringListLog log;
    EXPECT_FALSE(CentreWeightPosition(BlackImage(size.width(), size.height()), 60, 60, 60, log));
    EXPECT_FALSE(CentreWeightOffset(BlackImage(size.width(), size.height()), 60, 60, 60, log));
    EXPECT_EQ(log.Lines(), (QStringList{"cant't find center", "cant't find center"}));
  }
}

TEST(RowCentres, SamplesEvery20thRowAboveTheLast) {
  PixelBuffer image = BlackImage(60, 41);
  FillBlock(image, 12, 0, 1, 41, clWhite);
  StringListLog log;
  // Height 41 puts row 40 last; only rows 0 and 20 appear, so the last row is not sampled.
  EXPECT_EQ(RowCentres(image, log), (std::vector<QPoint>{{12, 0}, {12, 20}}));
  EXPECT_EQ(log.Lines(), (QStringList{"weight center  12", "weight center  12"}));
  StringListLog one;
  EXPECT_TRUE(RowCentres(BlackImage(1, 1), one).empty());
}

}  // namespace
