/*
 * Tests the logging wrappers around range seeding and grouping. Each wrapper runs a computation on
 * a small image and writes fixed-format lines to a StringListLog. Each test compares the returned
 * table or range with the exact lines. Cases cover seeding a grouping range from an image's
 * maxima, white grouping with and without the sorted area filter, old-style and square-merge
 * grouping, results with no groups, and the inspection colour and area-count reports.
 */
#include <gtest/gtest.h>

#include "regions/grouping_report.h"
#include "regions_fixtures.h"
#include "test_support.h"

namespace {

QStringList Lines(const StringListLog& log) { return log.Lines(); }

TEST(GroupingReport, SeedingLogsTheImageRangeAndTheRangeAroundItsMaxima) {
  PixelBuffer image = BlackImage(10, 10);
  SetPixel(image, 4, 4, PackColor(250, 100, 30));
  StringListLog log;
  // The rest of the image is black, so the image range is 0..max per channel. Seeding with 10
  // turns 250 into 240..255, 100 into 90..110 and 30 into 20..40.
  EXPECT_EQ(LogSeedGroupingRange(log, image, 10), (ColorRange{240, 255, 90, 110, 20, 40}));
  EXPECT_EQ(Lines(log), (QStringList{"Color Range:", "R:   0 ~ 250", "G:   0 ~ 100", "B:   0 ~  30",
                                     "Enlarge Color Range: +/-10", "Grouping Range:", "R: 240 ~ 255",
                                     "G:  90 ~ 110", "B:  20 ~  40"}));
}

TEST(GroupingReport, WhiteTestsLogTheCountTheHeaderAndTheRows) {
  PixelBuffer image = BlackImage(200, 50);
  FillBlock(image, 20, 10, 4, 4, clWhite);  // 16 pixels, mean (21.5, 11.5)
  StringListLog plain;
  // The logged centre (22, 12) rounds the mean (21.5, 11.5), and the weight 34 equals 22 + 12
  // here.
  EXPECT_EQ(LogWhiteGrouping(plain, image, kWhiteRange, 12, false).size(), 1u);
  EXPECT_EQ(Lines(plain), (QStringList{"1", "[ X  ,  Y  ] Pixels Cnt, weight ", "[  22,   12] Pixs:  16, Wgt:  34"}));
  // The sorted test drops groups below 22 pixels.
  StringListLog sorted;
  EXPECT_TRUE(LogWhiteGrouping(sorted, image, kWhiteRange, 12, true).empty());
  EXPECT_EQ(Lines(sorted), (QStringList{"0", "[ X  ,  Y  ] Pixels Cnt, weight "}));
}

TEST(GroupingReport, OldStyleAndSquareMergeLines) {
  PixelBuffer image = BlackImage(200, 50);
  FillBlock(image, 20, 10, 5, 5, clWhite);  // 25 pixels centred on (22, 12)
  const GroupingSettings settings;
  StringListLog old;
  LogOldStyleGrouping(old, image, settings);
  // Weight 100 equals 4 * 22 + 12 for this centre.
  EXPECT_EQ(Lines(old), (QStringList{"[  22,   12] Pixs:  25, Wgt: 100", "Group cnt: 1"}));
  StringListLog square;
  LogSquareMergeGrouping(square, image, settings);
  // The box reaches 12 beyond the block's pixels 20..24 and 10..14: 8 and -2 at one corner, 36 and
  // 26 at the other.
  EXPECT_EQ(Lines(square), (QStringList{"[ 22,  12] Pixs:  25, Wgt: 100 [[  8, -2] [ 36,  26]]",
                                        "[R:255,G:255,B:255]]", "Group cnt: 1"}));
}

TEST(GroupingReport, NothingInRangeLogsOnlyTheGroupCount) {
  PixelBuffer image = BlackImage(100, 40);
  FillBlock(image, 20, 10, 30, 20, clWhite);
  GroupingSettings settings;
  settings.range = ColorRange{255, 150, 150, 255, 150, 255};  // minimum above maximum
  for (auto run : {LogOldStyleGrouping, LogSquareMergeGrouping}) {
    StringListLog log;
    EXPECT_TRUE(run(log, image, settings).empty());
    EXPECT_EQ(Lines(log), QStringList{"Group cnt: 0"});
  }
  StringListLog empty;
  // An empty buffer gives no groups but still logs the count line.
  EXPECT_TRUE(LogOldStyleGrouping(empty, PixelBuffer(), GroupingSettings{}).empty());
  EXPECT_EQ(Lines(empty), QStringList{"Group cnt: 0"});
}

TEST(GroupingReport, InspectionColourAndAreaCount) {
  PixelBuffer patch = BlackImage(8, 6);
  SetPixel(patch, 1, 1, PackColor(200, 180, 160));
  SetPixel(patch, 6, 4, PackColor(203, 190, 171));
  const ColorRange range{150, 255, 150, 255, 150, 255};
  StringListLog inspection;
  // The means truncate: red (200 + 203) / 2 = 201, green 185 and blue 331 / 2 = 165. The centre
  // (3, 2) truncates 3.5 and 2.5.
  EXPECT_TRUE(LogInspectionColour(inspection, patch, range));
  EXPECT_EQ(Lines(inspection), (QStringList{"", "R:150 ~ 255", "G:150 ~ 255", "B:150 ~ 255",
                                            "AVG R:201,G:185 B:165 L:188  ", "Area:2 center:[3 , 2 ]"}));
  StringListLog count;
  LogAreaCount(count, patch, range);
  // The area count rounds the mean position (3.5, 2.5) to even.
  EXPECT_EQ(Lines(count), QStringList{"cnt:  2  [x:   4,Y  2]"});

  StringListLog none, noCount;
  EXPECT_FALSE(LogInspectionColour(none, BlackImage(8, 6), range));
  EXPECT_EQ(Lines(none), QStringList{"No valided color"});
  LogAreaCount(noCount, BlackImage(8, 6), range);
  // With nothing in range, the count line still appears, showing zero count and a zero position.
  EXPECT_EQ(Lines(noCount), QStringList{"cnt:  0  [x:   0,Y  0]"});
}

}  // namespace
