/*
 * Tests grouping of in-range pixels into polygons on small synthetic images. Helpers paint white
 * blocks or discs on black buffers. GroupPolygons must return outlines and one table row per
 * region, ordered by weight. PolygonGrouping must also log each group, fill the caller's outputs,
 * and write or remove result, JSON and region image files. The file tests compare written bytes
 * against stored fixtures and check that a failed write leaves earlier files and outputs
 * untouched. The last test covers ReadRegionsAt, which reads the table at a point.
 */
#include "regions/polygon_grouping.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "base/error.h"
#include "geometry/polygon_crop.h"
#include "regions/regions_fixtures.h"

namespace {

// Both bounds of every channel are 255, so only pure white pixels are in range.
constexpr ColorRange kWhiteOnly{255, 255, 255, 255, 255, 255};

// A file that cannot be opened reads as an empty array, so it differs from any non-empty fixture.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Joins the fixture folder given by SNIPVIEW_REGIONS_FIXTURES with the file name.
QByteArray Fixture(const char* name) { return ReadAll(QString(SNIPVIEW_REGIONS_FIXTURES) + "/" + name); }

// Two white 2 x 2 blocks; the right one lies higher, so it is traced first
// but sorted second (wx = 4, wy = 1).
PixelBuffer TwoBlocks() {
  PixelBuffer image = BlackImage(20, 12);
  // The left block covers x 5..6, y 6..7 and the right one x 13..14, y 4..5; the logged centres
  // [5,6] and [13,4] are their top-left pixels, with weights 4*5+6 = 26 and 4*13+4 = 56.
  FillBlock(image, 5, 6, 2, 2, clWhite);
  FillBlock(image, 13, 4, 2, 2, clWhite);
  return image;
}

// Half-size 2 and zero shift give small outlines with every boundary point kept; a threshold of 3
// lets the 4-pixel blocks through.
PolygonSettings TwoBlockSettings() {
  PolygonSettings s;
  s.range = kWhiteOnly;
  s.distance = 2;
  s.allowableShift = 0;
  s.areaThreshold = 3;
  return s;
}

// Takes the image by value and returns the painted copy, so calls nest to draw two discs; the
// circle's edge (distance exactly r) is included.
PixelBuffer Disc(PixelBuffer image, int cx, int cy, int r) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) SetPixel(image, x, y, clWhite);
  return image;
}

// Counts the same lattice points Disc paints, so the expected area matches exactly; r = 0 gives 1.
int DiscPixels(int r) {
  int n = 0;
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) n += x * x + y * y <= r * r;
  return n;
}

// Holds the log and the two out-parameters PolygonGrouping writes into.
struct GroupingRun {
  StringListLog log;
  TArrayOfArrayOfTPoint polygons;
  TColor_group_Array table;
};

}  // namespace

TEST(GroupPolygons, OneDiscGivesOnePolygonAroundIt) {
  PolygonSettings s;
  s.range = kWhiteOnly;
  // Only the range is set; the other settings keep their defaults.
  const PolygonGroups groups = GroupPolygons(Disc(BlackImage(120, 100), 60, 50, 10), s);
  ASSERT_TRUE(groups.traced);
  ASSERT_EQ(groups.polygons.size(), 1);
  const TColor_group_Row& row = groups.table.at(0);
  ASSERT_EQ(row.size(), size_t(kPolyColumns));
  EXPECT_EQ(row[kPolyArea], DiscPixels(10));
  EXPECT_EQ(row[kPolyCentX], 60);
  EXPECT_EQ(row[kPolyCentY], 50);
  // Weight is 4 * cx + cy: 4*60 + 50 = 290.
  EXPECT_EQ(row[kPolyWeightSum], 4 * 60 + 50);
  EXPECT_EQ(row[kPolyL], 255);
  // The outline lies about d = 12 beyond the disc's radius.
  EXPECT_NEAR(row[kPolyX0], 60 - 10 - 12, 2);
  EXPECT_NEAR(row[kPolyX1], 60 + 10 + 12, 2);
  EXPECT_TRUE(PointInPolygon({60, 50}, groups.polygons[0]));
}

TEST(GroupPolygons, DiscsMergeWhenTheirSquaresMeetAndSortByWeight) {
  PolygonSettings s;
  s.range = kWhiteOnly;
  // Near: one outline; far apart: two, left before right with wx 4, wy 1
  // although the right one lies higher and is traced first.
  EXPECT_EQ(GroupPolygons(Disc(Disc(BlackImage(160, 100), 50, 50, 6), 70, 50, 6), s).polygons.size(), 1);
  const PolygonGroups far = GroupPolygons(Disc(Disc(BlackImage(200, 120), 40, 70, 6), 150, 30, 6), s);
  ASSERT_EQ(far.polygons.size(), 2);
  EXPECT_EQ(far.table[0][kPolyCentX], 40);
  EXPECT_EQ(far.table[0][kPolyOrg], 1);
  EXPECT_EQ(far.table[1][kPolyCentX], 150);
  // Weights 4*40+70 = 230 and 4*150+30 = 630, so the left disc sorts first.
  EXPECT_LT(far.table[0][kPolyWeightSum], far.table[1][kPolyWeightSum]);
}

TEST(GroupPolygons, RegionOfExactlyTheThresholdIsDropped) {
  PolygonSettings s = TwoBlockSettings();
  // The threshold is exclusive: area 4 is not above 4, so both blocks go, while 3.9 keeps both.
  s.areaThreshold = 4;  // both blocks hold 4 pixels
  const PolygonGroups groups = GroupPolygons(TwoBlocks(), s);
  EXPECT_TRUE(groups.traced);
  EXPECT_TRUE(groups.polygons.isEmpty());
  EXPECT_TRUE(groups.table.empty());
  s.areaThreshold = 3.9f;
  EXPECT_EQ(GroupPolygons(TwoBlocks(), s).table.size(), 2u);
}

TEST(GroupPolygons, ZeroShiftKeepsEveryBoundaryPoint) {
  const PolygonGroups groups = GroupPolygons(TwoBlocks(), TwoBlockSettings());
  ASSERT_EQ(groups.polygons.size(), 2);
  // The right block, traced first, keeps its whole 5 x 5 outline. The left
  // one's chain starts where the swaps of the first chain left a point and
  // cuts the corners, which end up as chains of one point each (no pixel
  // inside, so dropped).
  EXPECT_EQ(groups.polygons[1].size(), 16);
  // Twelve points: the 5 x 5 outline of 16 points without its 4 corners, spanning x 3..7 and y
  // 4..8.
  EXPECT_EQ(groups.polygons[0],
            (TArrayOfTPoint{{7, 5}, {6, 4}, {5, 4}, {4, 4}, {3, 5}, {3, 6}, {3, 7}, {4, 8}, {5, 8}, {6, 8}, {7, 7}, {7, 6}}));
}

TEST(GroupPolygons, NothingTracedForAnEmptyOrAFullRangeOrATinyImage) {
  PolygonSettings s;
  s.range = kWhiteOnly;
  EXPECT_FALSE(GroupPolygons(BlackImage(50, 40), s).traced);
  s.range = {0, 255, 0, 255, 0, 255};  // the mask is all white: no boundary
  EXPECT_FALSE(GroupPolygons(TwoBlocks(), s).traced);
  // A 1 x 1 picture has no row between its first and last, so no boundary is found.
  EXPECT_FALSE(GroupPolygons(BlackImage(1, 1), s).traced);
}

// With a range that holds black, the black fill around the cut-out must not
// count: a black triangle counts as many pixels as a grey one.
TEST(PolygonRow, CountsOnlyPixelsInsideThePolygonWhenTheRangeHoldsBlack) {
  const TArrayOfTPoint triangle{{2, 2}, {30, 2}, {2, 30}};
  PolygonSettings s;
  s.range = {0, 0, 0, 0, 0, 0};
  // With an all-black picture and an all-black range, every pixel is in range, so only the
  // triangle limits the count.
  const TColor_group_Row black = PolygonRow(BlackImage(40, 40), triangle, s, 0);
  PixelBuffer grey = BlackImage(40, 40);
  FillBlock(grey, 0, 0, 40, 40, PackColor(90, 90, 90));
  s.range = {90, 90, 90, 90, 90, 90};
  const TColor_group_Row greyRow = PolygonRow(grey, triangle, s, 0);
  EXPECT_EQ(black[kPolyArea], greyRow[kPolyArea]);
  // 29*29/2 + 29 = 420 + 29 = 449, the bound for a right triangle with legs of 29 pixels including
  // its edges.
  EXPECT_LT(black[kPolyArea], 29 * 29 / 2 + 29);
  EXPECT_EQ(black[kPolyCentX], greyRow[kPolyCentX]);
  EXPECT_EQ(black[kPolyCentY], greyRow[kPolyCentY]);
  EXPECT_EQ(greyRow[kPolyR], 90);
}

TEST(PolygonGrouping, LogsTwoLinesPerGroupAndTheTime) {
  GroupingRun run;
  const PolygonGroups groups =
      PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), std::nullopt, run.polygons, run.table);
  const QStringList lines = run.log.Lines();
  // Two lines for each of the two groups, then the timing line.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], "[Group:0, num of point:12] ");
  EXPECT_EQ(lines[1], "#:0, cent:[5,6] weight:26, Area:4 avg_RGB[255,255,255]");
  EXPECT_EQ(lines[2], "[Group:1, num of point:16] ");
  EXPECT_EQ(lines[3], "#:1, cent:[13,4] weight:56, Area:4 avg_RGB[255,255,255]");
  // The duration varies from run to run, so only its digits and "mS" suffix are checked.
  EXPECT_TRUE(QRegularExpression("^testing time:\\d+mS$").match(lines[4]).hasMatch()) << lines[4].toStdString();
  EXPECT_EQ(run.polygons, groups.polygons);
  EXPECT_EQ(run.table, groups.table);
}

TEST(PolygonGrouping, NothingInRangeKeepsTheTableAndLogsOnlyTheTime) {
  GroupingRun run;
  // A 15-entry row of sevens shows whether the table is left alone; the outline list, by contrast,
  // must be emptied.
  run.table = {TColor_group_Row(15, 7)};
  run.polygons = {{QPoint(1, 1)}};
  PolygonGrouping(run.log, BlackImage(30, 30), TwoBlockSettings(), std::nullopt, run.polygons, run.table);
  EXPECT_TRUE(run.polygons.isEmpty());
  EXPECT_EQ(run.table.size(), 1u);
  ASSERT_EQ(run.log.Lines().size(), 1);
  EXPECT_TRUE(run.log.Lines()[0].startsWith("testing time:"));
}

TEST(PolygonFiles, ResultFileAndJsonMatchTheFixtureByteForByte) {
  QTemporaryDir dir;
  const auto names = PolygonOutputNames::FromBase(dir.filePath("output/snipview"));
  GroupingRun run;
  PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), names, run.polygons, run.table);
  EXPECT_EQ(ReadAll(dir.filePath("output/snipview.inf")), Fixture("two_blocks.inf"));
  EXPECT_EQ(ReadAll(dir.filePath("output/snipview.json")), Fixture("two_blocks.json"));
  // For a base without an extension, no file named snipview_0 is written.
  EXPECT_FALSE(QFile::exists(dir.filePath("output/snipview_0")));
  // The JSON converter gives the same copy from the file alone.
  ConvertInfToJson(dir.filePath("output/snipview.inf"), dir.filePath("again.json"));
  EXPECT_EQ(ReadAll(dir.filePath("again.json")), Fixture("two_blocks.json"));
}

TEST(PolygonFiles, NamesDerivedFromTheBase) {
  // With both flags set, the name goes into an output subfolder with .jpg; the second flag false
  // gives an empty name.
  EXPECT_EQ(PolygonBaseName("/opt/sv/snipview", true, true), "/opt/sv/output/snipview.jpg");
  EXPECT_EQ(PolygonBaseName("/opt/sv/snipview", false, true), "/opt/sv/output/snipview");
  EXPECT_EQ(PolygonBaseName("/opt/sv/snipview", false, false), "");
  const auto names = PolygonOutputNames::FromBase("/opt/sv/output/snipview.jpg");
  EXPECT_EQ(names.ResultFile(), "/opt/sv/output/snipview.inf");
  EXPECT_EQ(names.JsonFile(), "/opt/sv/output/snipview.json");
  EXPECT_EQ(names.RegionImage(2), "/opt/sv/output/snipview_2.jpg");
  // F is the folder part of the base.
  EXPECT_EQ(names.F, "/opt/sv/output");
}

TEST(PolygonFiles, ASecondRunWithFewerRegionsLeavesNoStaleSection) {
  QTemporaryDir dir;
  const auto names = PolygonOutputNames::FromBase(dir.filePath("snipview"));
  GroupingRun run;
  PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), names, run.polygons, run.table);
  PixelBuffer one = BlackImage(20, 12);
  FillBlock(one, 5, 6, 2, 2, clWhite);
  // The second run finds only the left block, so Group_1 from the first run must disappear from
  // both files.
  PolygonGrouping(run.log, one, TwoBlockSettings(), names, run.polygons, run.table);
  EXPECT_EQ(IniFile(names.ResultFile()).ReadSections(), QStringList{"Group_0"});
  EXPECT_EQ(ReadAll(names.JsonFile()).count("Group_"), 1);
}

// A run that finds no region leaves no file of the previous image's regions
// behind: neither the result file nor its JSON copy nor a region image,
// also when this run saves no images.
TEST(PolygonFiles, ARunWithNoRegionRemovesThePreviousRunsFiles) {
  // The same cleanup must happen whether or not the second base asks for region images.
  for (const char* base : {"snipview.jpg", "snipview"}) {
    SCOPED_TRACE(base);
    QTemporaryDir dir;
    const auto withImages = PolygonOutputNames::FromBase(dir.filePath("snipview.jpg"));
    GroupingRun run;
    PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), withImages, run.polygons, run.table);
    ASSERT_TRUE(QFile::exists(withImages.RegionImage(1)));
    // A file that is not a numbered region image must survive the cleanup.
    const QString unrelated = dir.filePath("snipview_x.jpg");
    ASSERT_TRUE(QFile(unrelated).open(QIODevice::WriteOnly));
    StringListLog log;
    PolygonGrouping(log, BlackImage(20, 12), TwoBlockSettings(), PolygonOutputNames::FromBase(dir.filePath(base)),
                    run.polygons, run.table);
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].startsWith("testing time:"));
    // Only the unrelated file remains: the .inf, the .json and both region images are gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"snipview_x.jpg"});
  }
}

TEST(PolygonFiles, RegionImagesReplaceTheOldRunsUpToItsFirstGap) {
  QTemporaryDir dir;
  const auto names = PolygonOutputNames::FromBase(dir.filePath("snipview.jpg"));
  const auto touch = [&](int k) {
    QFile f(names.RegionImage(k));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  // Old images 0, 1, 2, 3 and 5: a run with two regions removes 2 and 3
  // (contiguous from 0) and keeps 5 behind the gap at 4.
  for (int k : {0, 1, 2, 3, 5}) touch(k);
  GroupingRun run;
  PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), names, run.polygons, run.table);
  // A non-zero size shows images 0 and 1 were rewritten, not left empty.
  for (int k : {0, 1}) EXPECT_GT(QFileInfo(names.RegionImage(k)).size(), 0) << k;
  EXPECT_FALSE(QFile::exists(names.RegionImage(2)));
  EXPECT_FALSE(QFile::exists(names.RegionImage(3)));
  EXPECT_TRUE(QFile::exists(names.RegionImage(5)));
  QImage region(names.RegionImage(0));
  // Region 0 is the left block, whose outline spans x 3..7 and y 4..8, hence 5 x 5.
  EXPECT_EQ(region.size(), QSize(5, 5));
}

TEST(PolygonFiles, AFolderThatCannotBeMadeOrWrittenChangesNothing) {
  QTemporaryDir dir;
  // A plain file named "output" stops the folder of that name from being created.
  QFile blocker(dir.filePath("output"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  GroupingRun run;
  run.polygons = {{QPoint(1, 1)}};
  try {
    PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), PolygonOutputNames::FromBase(dir.filePath("output/sv")),
                    run.polygons, run.table);
    FAIL() << "no error";
  } catch (const SnipviewError& e) {
    EXPECT_EQ(e.Message(), "Failed to create directory");
  }
  // On failure, no log line is written and the outline list keeps its old single entry.
  EXPECT_TRUE(run.log.Lines().isEmpty());
  EXPECT_EQ(run.polygons.size(), 1);

  // The result file's place is taken by a folder: the JSON beside it stays.
  const auto names = PolygonOutputNames::FromBase(dir.filePath("sv"));
  // A folder named sv.inf takes the result file's place, so writing it fails.
  ASSERT_TRUE(QDir(dir.path()).mkdir("sv.inf"));
  QFile old(names.JsonFile());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  EXPECT_THROW(PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), names, run.polygons, run.table),
               SnipviewError);
  EXPECT_EQ(ReadAll(names.JsonFile()), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // "output" and the old JSON: no temporary left

  // The JSON copy's place is taken: the old result file stays.
  const auto other = PolygonOutputNames::FromBase(dir.filePath("sub/sv"));
  // A folder named sv.json now takes the JSON copy's place instead.
  ASSERT_TRUE(QDir(dir.path()).mkpath("sub/sv.json"));
  QFile oldInf(other.ResultFile());
  ASSERT_TRUE(oldInf.open(QIODevice::WriteOnly));
  oldInf.write("old");
  oldInf.close();
  EXPECT_THROW(PolygonGrouping(run.log, TwoBlocks(), TwoBlockSettings(), other, run.polygons, run.table),
               SnipviewError);
  EXPECT_EQ(ReadAll(other.ResultFile()), "old");
  // Only the old result file stays in "sub"; no partly written file remains.
  EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList{"sv.inf"});
}

TEST(RegionReadout, EveryPolygonHoldingThePointInOrder) {
  const TArrayOfArrayOfTPoint polygons{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}};
  TColor_group_Row row0(15, 0), row1(15, 0);
  // Columns give area 30, average R 200, G 100, B 50, L 121 and centre [10,11] with weight 4*10+11
  // = 51; the polygon count of 4 comes from the outline itself.
  row1 = {0, 10, 11, 40, 11, 51, 30, 200, 100, 50, 121, 5, 5, 15, 15};
  const TColor_group_Array table{row0, row1};
  // (10,10) lies in both squares, and readouts come in table order, group 0 first.
  const std::vector<RegionReadout> both = ReadRegionsAt({10, 10}, polygons, table);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].group, 0);
  const RegionReadout* readout = &both[1];
  EXPECT_EQ(readout->group, 1);
  EXPECT_EQ(readout->hint,
            "Group#: 1/2\r\nPolygon CNT:4, Area:30\r\nAvg:R:200, G:100, B:50, L:121\r\nCenter_Pos:[10,11], Weight:51");
  EXPECT_EQ(readout->status,
            "Group#: 1/2, Polygon CNT:4, Area:30, Avg:R:200, G:100, B:50, L:121, Center_Pos:[10,11], Weight:51");
  // (2,2) lies only in the outer square; (30,30) lies in neither.
  EXPECT_EQ(ReadRegionsAt({2, 2}, polygons, table).size(), 1u);
  EXPECT_TRUE(ReadRegionsAt({30, 30}, polygons, table).empty());
}
