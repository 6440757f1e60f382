/*
 * Tests chart edge finding and the colour checker measurement through their public entry points.
 * The FindChartBounds tests paint a dark rectangle on bright pictures and compare the bounds as
 * position lines. The MeasureColorChecker tests write a settings file into a temporary folder and
 * measure uniform or painted pictures. They then check the returned ColorCheckerMeasurement, the
 * lines sent to a StringListLog, what a RecordingView saw and the ".inf" result file beside the
 * image. Failure cases check that settings errors are thrown before any box is sampled and that
 * failed or unwritable measurements leave an existing result file as it was.
 */
#include "colourchart/chart_measurement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>

#include "base/error.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "colour/colour_report.h"
#include "colourchart/default_settings.h"
#include "test_support.h"

namespace {

// Every sampling box of such a picture holds identical pixels, so the measured averages equal the
// fill colour.
PixelBuffer Uniform(int width, int height, QColor colour) {
  PixelBuffer picture = NewPixelBuffer(width, height);
  picture.fill(colour);
  return picture;
}

// Records what the measurement shows.
struct RecordingView : ChartMeasurementView {
  // The size of each sample passed to SampleTaken, in order, so tests can check box dimensions and
  // whether any box was sampled at all.
  QList<QSize> samples;
  QStringList messages;
  // Called for each measured patch only when set.
  std::function<void(const ChartPatch&)> onPatch;

  void SampleTaken(const PixelBuffer& sample) override { samples << sample.size(); }
  void SampleTooSmall(const QString& message) override { messages << message; }
  void PatchMeasured(const ChartPatch& patch, const ColorCheckerMeasurement&) override {
    if (onPatch) onPatch(patch);
  }
};

// ---------------------------------------------------------------- bounds

TEST(FindChartBounds, FindsTheDarkFrameWithinTheOuterFifth) {
  const struct {
    const char* name;
    QRect dark;  // a dark rectangle on a bright (200) background; empty: none
    ChartBounds expected;
  } cases[] = {
      {"no drop anywhere", {}, {0, 0, 99, 79}},
      // Columns are probed every second pixel from each side.
      {"frame inside the outer fifth", QRect(QPoint(6, 5), QPoint(91, 74)), {6, 5, 91, 74}},
      {"odd left edge is seen one column later", QRect(QPoint(7, 5), QPoint(92, 74)), {8, 5, 91, 74}},
      {"frame deeper than a fifth is not found", QRect(QPoint(30, 30), QPoint(69, 49)), {0, 0, 99, 79}},
  };
  // Each case starts from a fresh 100 x 80 picture; a fifth of it is 20 columns and 16 rows, so
  // the frame at (30, 30) lies deeper and the whole picture {0, 0, 99, 79} comes back, as with no
  // frame.
  for (const auto& c : cases) {
    PixelBuffer picture = Uniform(100, 80, QColor(200, 200, 200));
    if (!c.dark.isEmpty()) {
      for (int y = c.dark.top(); y <= c.dark.bottom(); ++y)
        for (int x = c.dark.left(); x <= c.dark.right(); ++x) Row(picture, y)[x] = RGBTriple{20, 20, 20};
    }
    // With columns probed at 0, 2, 4, ... from the left, column 6 is still bright for a frame
    // starting at 7, so 8 is the first dark probe. From the right, 99, 97, ..., 93 are bright and
    // 91 is dark, so a right edge at 92 reads as 91. The frame at 6..91 lies on probed columns and
    // reads exactly.
    const ChartBounds b = FindChartBounds(picture);
    EXPECT_EQ(ChartPositionLine(b), ChartPositionLine(c.expected)) << c.name;
  }
  // Each coordinate is padded to three characters, so 174 fills its field and single digits get
  // two leading spaces.
  EXPECT_EQ(ChartPositionLine({6, 5, 91, 174}), "position:[  6,  5],[ 91,174]");
}

TEST(FindChartBounds, ADropOfExactly130PercentIsNoEdge) {
  // Rows 0..9 at 130, from row 10 on at 100: the test is strictly greater.
  for (const int lower : {100, 99}) {
    PixelBuffer picture = Uniform(50, 50, QColor(130, 130, 130));
    for (int y = 10; y < 50; ++y)
      for (int x = 0; x < 50; ++x) Row(picture, y)[x] = RGBTriple{uint8_t(lower), uint8_t(lower), uint8_t(lower)};
    // 130 / 100 is exactly 1.3, which is no edge, so top stays 0; 130 / 99 is about 1.313, which
    // marks the edge at row 10, the first darker row.
    EXPECT_EQ(FindChartBounds(picture).top, lower == 100 ? 0 : 10) << lower;
  }
}

TEST(FindChartBounds, EmptyPictureHasNoEdges) {
  // A default PixelBuffer has no pixels, so right and bottom come back one below a zero width and
  // height, that is -1.
  const ChartBounds b = FindChartBounds(PixelBuffer());
  EXPECT_EQ(ChartPositionLine(b), "position:[  0,  0],[ -1, -1]");
}

// ---------------------------------------------------------------- measurement

// A reference section that gives every patch the L*a*b* (50, 0, 0).
QByteArray GreyReferences() {
  QByteArray section = "[X_rate_Color_Lab_Standard]\n";
  for (int n = 1; n <= kChartPatchCount; ++n) {
    const QByteArray number = QByteArray::number(n);
    // Each patch n gets keys Ln, an and bn, so every one of the kChartPatchCount patches has a
    // valid, non-black reference.
    section += "L" + number + "=50\na" + number + "=0\nb" + number + "=0\n";
  }
  return section;
}

class MeasurementTest : public ::testing::Test {
 protected:
  // Always writes "settings.ini" in the same folder, so a later call in one test replaces the file
  // and returns the same path.
  QString Settings(const QByteArray& text) { return folder.WriteFile("settings.ini", text); }
  ColorCheckerMeasurement Measure(const PixelBuffer& picture, const QString& settings, const QString& image,
                                  bool save) {
    // Passes the fixture's log and view, so log lines and recorded samples pile up across every
    // call within one test.
    return MeasureColorChecker(picture, settings, image, save, log, view);
  }
  TempFolder folder;
  StringListLog log;
  RecordingView view;
};

TEST_F(MeasurementTest, SamplingBoxesOfA1200x800ChartWithTheDefaults) {
  // The section has no layout keys, so the grid, margins and border all take their defaults.
  const ColorCheckerMeasurement m =
      Measure(Uniform(1200, 800, QColor(90, 90, 90)), Settings("[color checker0]\n" + GreyReferences()), {}, false);
  EXPECT_TRUE(m.Succeeded()) << m.failure.toStdString();
  // The numbers fit margins of 0.02 x 1200 = 24 and 0.04 x 800 = 32, with the cells sharing what
  // is left: (1200 - 2 x 24) / 6 = 192 and (800 - 2 x 32) / 4 = 184.
  EXPECT_EQ(m.offsetX, 24);
  EXPECT_EQ(m.offsetY, 32);
  EXPECT_EQ(m.cellWidth, 192);
  EXPECT_EQ(m.cellHeight, 184);
  ASSERT_EQ(m.patches.size(), 24u);
  const ChartPatch& first = m.patches.front();
  // The box is inset by about a sixth of the cell on each side: 192 x 0.3333 / 2 ≈ 32 gives x from
  // 24 + 32 = 56 to 24 + 192 - 32 = 184, and 184 x 0.3333 / 2 ≈ 30.7 gives y 63 to 185 after
  // rounding.
  EXPECT_EQ(QRect(QPoint(first.x1, first.y1), QPoint(first.x2, first.y2)), QRect(QPoint(56, 63), QPoint(184, 185)));
  const ChartPatch& last = m.patches.back();
  // The last patch sits in column 5 and row 3: x starts at 24 + 5 x 192 = 984 and the same
  // 32-pixel inset gives 1016..1144; y starts at 32 + 3 x 184 = 584 and gives 615..737.
  EXPECT_EQ(QRect(QPoint(last.x1, last.y1), QPoint(last.x2, last.y2)), QRect(QPoint(1016, 615), QPoint(1144, 737)));
  // The sample handed to the view is x2 - x1 by y2 - y1 pixels: 184 - 56 = 128 by 185 - 63 = 122.
  EXPECT_EQ(view.samples.front(), QSize(128, 122));
  QList<int> numbers;
  for (const ChartPatch& p : m.patches) numbers << p.n;
  // Patches are numbered row by row, so the first row holds 1..6 and the last 19..24.
  EXPECT_EQ(numbers.mid(0, 6), (QList<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(numbers.mid(18), (QList<int>{19, 20, 21, 22, 23, 24}));
  // The layout lines, then an empty line and one before every patch.
  EXPECT_EQ(log.Lines().mid(0, 7),
            (QStringList{"color X =", "color Y =", "border =", "offset x =", "offset y =", "", ""}));
}

TEST_F(MeasurementTest, FourColumnsNumberSixPerRowAndLeaveTheRestZero) {
  const QString image = folder.Path("cam0.bmp");
  const ColorCheckerMeasurement m =
      Measure(Uniform(400, 400, QColor(50, 100, 150)), Settings("[color checker0]\ncolor X=4\n" + GreyReferences()),
              image, true);
  QList<int> numbers;
  for (const ChartPatch& p : m.patches) numbers << p.n;
  // Four columns still take the numbers of a six-wide row, so patches 5, 6, 11, 12, 17, 18, 23 and
  // 24 are skipped.
  EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 7, 8, 9, 10, 13, 14, 15, 16, 19, 20, 21, 22}));
  const IniFile result(ColorCheckerResultFile(image));
  // Skipped patches get zero figures in [Color Info] but no key at all in [Delta E00]; patch 10,
  // in the second row, carries the fill colour.
  EXPECT_EQ(result.ReadString("Color Info", "Color-R-G-B-L_5", "?"), "0.0000 ,0.0000 ,0.0000,0.0000");
  EXPECT_EQ(result.ReadString("Color Info", "CIE_Lab_12", "?"), "0.0000 ,0.0000 ,0.0000");
  EXPECT_EQ(result.ReadString("Color Info", "Color-R-G-B-L_10", "?"), "50.0000 ,100.0000 ,150.0000,91.0000");
  EXPECT_EQ(result.ReadString("Delta E00", "Delta E00( 5)", "none"), "none");
}

TEST_F(MeasurementTest, ResultFileOfOnePatch) {
  // One cell, no margins: the whole 40 x 40 picture is the cell and the box
  // its middle (7, 7)-(33, 33), 26 x 26 pixels of (200, 100, 50); their SNR
  // is 20 log10(1 + 1e5 v 676) dB.
  const QString settings = Settings(
      "[color checker0]\ncolor X=1\ncolor Y=1\noffset x=0\noffset y=0\n1_R=200\n1_G=100\n1_B=50\n"
      "[X_rate_Color_Lab_Standard]\nL1=50\na1=10\nb1=-10\n");
  const QString image = folder.Path("cam0.bmp");
  const ColorCheckerMeasurement m = Measure(Uniform(40, 40, QColor(200, 100, 50)), settings, image, true);
  ASSERT_EQ(m.patches.size(), 1u);
  // The result file is the image path with ".inf" appended.
  EXPECT_EQ(m.resultFile, image + ".inf");

  // Sections come in this order with CRLF line ends; [Color Info] lists all 24 patch numbers in
  // each of its three key families, with zeros for every patch that was not measured.
  QByteArray expected =
      "[ref CIE_L-a-b]\r\n"
      "ref CIE_L-a-b( 1)=50.000, 10.000, -10.000\r\n"
      "[ref Color R G B Gray]\r\n"
      "ref Color R G B Gray( 1)=128.419,113.937,135.990,120.781\r\n"
      "[Obj R G B Gray]\r\n"
      "Obj R G B Gray( 1)=200.000, 100.000, 50.000, 124.000\r\n"
      "[Obj L-a-b]\r\n"
      "Obj L-a-b( 1)=53.626, 36.311, 45.378\r\n"
      "[Delta E00]\r\n"
      "Delta E00( 1)=30.528\r\n"
      "[Delta C00]\r\n"
      "Delta C00( 1)=30.316\r\n"
      "[Color Info]\r\n"
      "CIE_Lab_1=53.6258 ,36.3114 ,45.3784\r\n";
  for (int n = 2; n <= 24; ++n) expected += "CIE_Lab_" + QByteArray::number(n) + "=0.0000 ,0.0000 ,0.0000\r\n";
  expected += "Color-R-G-B-L_1=200.0000 ,100.0000 ,50.0000,124.0000\r\n";
  for (int n = 2; n <= 24; ++n)
    expected += "Color-R-G-B-L_" + QByteArray::number(n) + "=0.0000 ,0.0000 ,0.0000,0.0000\r\n";
  expected += "SNR_R-G-B-L_1=202.6195,196.5989,190.5783,198.4674\r\n";
  for (int n = 2; n <= 24; ++n)
    expected += "SNR_R-G-B-L_" + QByteArray::number(n) + "=0.0000,0.0000,0.0000,0.0000\r\n";
  EXPECT_EQ(QString::fromUtf8(ReadFileBytes(image + ".inf")), QString::fromUtf8(expected));

  // The log opens with the result file name, then each layout key as read, with border empty
  // because it is unset. The averages match a division by all 24 patches although only one was
  // measured: 30.53 / 24 ≈ 1.27 and 30.32 / 24 ≈ 1.26.
  EXPECT_EQ(log.Lines(), (QStringList{"file name: " + image + ".inf",
                                      "color X =1",
                                      "color Y =1",
                                      "border =",
                                      "offset x =0",
                                      "offset y =0",
                                      "",
                                      "",
                                      "color_RGB_1 = 200.00, 100.00,  50.00,  124.00 ",
                                      "ref_RGB_1=     200,   100,     50",
                                      "color_Lab_1 =  53.63,  36.31,  45.38 ",
                                      "ref_Lab_1 =  50.00, 10.00,-10.00",
                                      "Delat_E00_1 =  30.53",
                                      "Delat_C00_1 =  30.32",
                                      "delta_E00_avg = 1.27  ",
                                      "delta_C00_avg = 1.26  "}));
}

TEST_F(MeasurementTest, SecondMeasurementOverwritesTheSameKeys) {
  const QString settings = Settings("[color checker0]\ncolor X=1\ncolor Y=1\n" + GreyReferences());
  const QString image = folder.Path("cam0.bmp");
  Measure(Uniform(40, 40, QColor(10, 10, 10)), settings, image, true);
  Measure(Uniform(40, 40, QColor(20, 20, 20)), settings, image, true);
  const IniFile result(image + ".inf");
  // Only the one measured key remains and it holds the second colour, so a rewrite replaces values
  // instead of adding to them.
  EXPECT_EQ(result.ReadSection("Obj R G B Gray"), QStringList{"Obj R G B Gray( 1)"});
  EXPECT_EQ(result.ReadString("Obj R G B Gray", "Obj R G B Gray( 1)", ""), "20.000, 20.000, 20.000, 20.000");
}

TEST_F(MeasurementTest, PaintedReferenceChartMeasuresAsItsReferenceBytes) {
  const QString settings = folder.Path("snipview.ini");
  // Fills the settings file with the chart sections, so DrawRefChart and the measurement find
  // colours and references for all 24 patches.
  AddMissingChartSections(settings);
  PixelBuffer chart = NewPixelBuffer(1200, 800);
  ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker0, log));
  // Every pixel of a painted patch is its reference colour, so the averages must come back as the
  // reference bytes to within 1e-3.
  const ColorCheckerMeasurement m = Measure(chart, settings, {}, false);
  EXPECT_TRUE(m.Succeeded()) << m.failure.toStdString();
  ASSERT_EQ(m.patches.size(), 24u);
  for (const ChartPatch& p : m.patches) {
    PackedColor reference = 0;
    StringListLog ignored;
    ASSERT_TRUE(ReadRefRgb(settings, kColorChecker0, ignored, p.n, reference));
    EXPECT_NEAR(p.average.R, PackedRed(reference), 1e-3) << p.n;
    EXPECT_NEAR(p.average.G, PackedGreen(reference), 1e-3) << p.n;
    EXPECT_NEAR(p.average.B, PackedBlue(reference), 1e-3) << p.n;
    // The mark colour is the per-channel complement of the patch's reference colour.
    EXPECT_EQ(p.markColour, PackColor(255 - PackedRed(reference), 255 - PackedGreen(reference),
                                      255 - PackedBlue(reference)))
        << p.n;
  }
}

TEST_F(MeasurementTest, PatchesThatDoNotLookLikeTheChartGetAWarningAfterTheirFigures) {
  const QString settings = folder.Path("snipview.ini");
  AddMissingChartSections(settings);
  PixelBuffer chart = NewPixelBuffer(1200, 800);
  ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker0, log));
  const struct {
    const char* name;
    PixelBuffer picture;
    QString cause;  // empty: the chart as it should be, no warning
  } cases[] = {
      {"the chart", chart, {}},
      {"upside down", chart.mirrored(false, true), "the grey patches do not run from light to dark"},
      {"a grey wall", Uniform(1200, 800, QColor(205, 205, 205)), "patches are more than 20 DeltaE00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's log keeps lines between measurements, so each case clears it before checking
    // the last lines.
    log.Clear();
    const ColorCheckerMeasurement m = Measure(c.picture, settings, {}, false);
    ASSERT_TRUE(m.Succeeded()) << m.failure.toStdString();
    ASSERT_TRUE(m.averageE00.has_value());  // the figures stay as measured
    if (c.cause.isEmpty()) {
      EXPECT_TRUE(m.warning.isEmpty()) << m.warning.toStdString();
      EXPECT_TRUE(log.Lines().filter("warning").isEmpty());
      continue;
    }
    EXPECT_TRUE(m.warning.startsWith("warning: the patches do not look like the chart: check the trim or the crop ("))
        << m.warning.toStdString();
    EXPECT_TRUE(m.warning.contains(c.cause)) << m.warning.toStdString();
    // The warning is the last log line, right after the delta_C00_avg line, so the figures are
    // still logged first.
    EXPECT_EQ(log.Lines().last(), m.warning);
    EXPECT_TRUE(log.Lines().at(log.Lines().size() - 2).startsWith("delta_C00_avg = "));
  }
}

TEST_F(MeasurementTest, SavingNeedsAnImageFileName) {
  // There is no reference section; the first log line depends only on the case: without an image
  // name a save logs kNoResultFileName first, and without a save the layout lines start at once.
  const QString settings = Settings("[color checker0]\ncolor X=1\ncolor Y=1\n");
  const struct {
    bool save;
    QString image;
    QString firstLine;
  } cases[] = {
      {true, {}, kNoResultFileName},
      {false, folder.Path("cam1.bmp"), "color X =1"},
  };
  for (const auto& c : cases) {
    StringListLog lines;
    const ColorCheckerMeasurement m =
        MeasureColorChecker(Uniform(40, 40, Qt::gray), settings, c.image, c.save, lines, view);
    EXPECT_EQ(lines.Lines().first(), c.firstLine);
    // Neither case writes a result file, and no ".inf" appears anywhere in the folder afterwards.
    EXPECT_TRUE(m.resultFile.isEmpty());
  }
  EXPECT_TRUE(QDir(folder.Path(".")).entryList({"*.inf"}).isEmpty());
}

TEST_F(MeasurementTest, LayoutsOutOfRangeAreRefusedBeforeAnyPatch) {
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"color X=7", "settings [color checker0] color X=7: \"color X\" must be an integer from 1 to 6"},
      {"color Y=5", "settings [color checker0] color Y=5: \"color Y\" must be an integer from 1 to 4"},
      {"color X=0", "settings [color checker0] color X=0: \"color X\" must be an integer from 1 to 6"},
      {"color Y=-1", "settings [color checker0] color Y=-1: \"color Y\" must be an integer from 1 to 4"},
      {"border=100000", "settings [color checker0] border=100000: \"border\" must be more than 0 and at most 0.5"},
      {"offset x=999999", "settings [color checker0] offset x=999999: \"offset x\" must be from 0 to 0.45"},
  };
  for (const auto& c : cases) {
    StringListLog lines;
    // Each bad key stands alone in an otherwise complete settings file, so the layout check is the
    // only thing that can stop the measurement.
    const QString settings = Settings(QByteArray("[color checker0]\n") + c.key + "\n" + GreyReferences());
    const QString image = folder.Path("grid.bmp");
    bool thrownAsSettings = false;
    // The lambda rethrows after noting the type, so ErrorMessageOf still catches the exception and
    // returns its message.
    const auto error = ErrorMessageOf([&] {
      try {
        MeasureColorChecker(Uniform(60, 40, Qt::gray), settings, image, true, lines, view);
      } catch (const SettingsError&) {
        thrownAsSettings = true;
        throw;
      }
    });
    EXPECT_EQ(error.value_or(""), c.message);
    EXPECT_TRUE(thrownAsSettings) << c.key;
    // The fixture's view is shared by every case, so an empty list means no case sampled any box
    // before its error.
    EXPECT_TRUE(view.samples.isEmpty()) << c.key;
    EXPECT_LE(lines.Lines().size(), 6) << c.key;  // file name and layout lines only
    EXPECT_FALSE(QFile::exists(image + ".inf"));
  }
}

TEST_F(MeasurementTest, PatchesWithoutAValidReferenceFailTheMeasurement) {
  const QByteArray layout = "[color checker0]\ncolor X=2\ncolor Y=1\n";
  const struct {
    const char* name;
    QByteArray ini;
    int withoutReference;
  } cases[] = {
      {"no reference section", layout, 2},
      // Without a layout section the default 6 x 4 grid is measured.
      {"an empty file", "", 24},
      {"a binary file", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), 24},
      {"L1 is no number", layout + "[X_rate_Color_Lab_Standard]\nL1=abc\na1=0\nb1=0\nL2=50\na2=0\nb2=0\n", 1},
      {"L2 missing", layout + "[X_rate_Color_Lab_Standard]\nL1=50\na1=0\nb1=0\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString image = folder.Path("cam0.bmp");
    const QByteArray before = "[Delta E00]\r\nDelta E00( 1)=9\r\n";
    // An earlier result file is written before each case, so the end can check that it is left
    // byte for byte.
    folder.WriteFile("cam0.bmp.inf", before);
    StringListLog lines;
    const ColorCheckerMeasurement m =
        MeasureColorChecker(Uniform(60, 40, Qt::gray), Settings(c.ini), image, true, lines, view);
    EXPECT_FALSE(m.Succeeded());
    EXPECT_EQ(m.patchesWithoutReference, c.withoutReference);
    EXPECT_FALSE(m.averageE00.has_value());
    EXPECT_FALSE(m.averageC00.has_value());
    EXPECT_EQ(lines.Lines().last(), m.failure);
    // The failure text gives both counts; no sampling box is too small in these 60 x 40 pictures.
    EXPECT_EQ(m.failure, Fmt("delta_E00_avg, delta_C00_avg: not measured, %d patch(es) without a valid reference "
                             "in [X_rate_Color_Lab_Standard], 0 sampling box(es) too small",
                             c.withoutReference));
    // Depending on the case, patch 1 or patch 2 is the one without a reference, and its log line
    // names the three keys looked for.
    EXPECT_TRUE(lines.Lines().contains("ref_Lab_1: no reference (L1, a1, b1 missing or not valid)") ||
                lines.Lines().contains("ref_Lab_2: no reference (L2, a2, b2 missing or not valid)"));
    for (const QString& line : lines.Lines()) EXPECT_FALSE(line.startsWith("delta_E00_avg =")) << line.toStdString();
    // A patch without a reference has no figures; one with a reference has.
    for (const ChartPatch& p : m.patches) {
      EXPECT_EQ(p.e00.has_value(), p.reference.has_value()) << p.n;
      // A Delat_E00 line appears exactly for the patches with a value; -1 only fills the format
      // for patches without one.
      EXPECT_EQ(lines.Lines().contains(Fmt("Delat_E00_%d = %6.2f", p.n, p.e00.value_or(-1))), p.e00.has_value());
    }
    // Nothing of a failed measurement goes into the result file.
    EXPECT_TRUE(m.saveError.isEmpty());
    EXPECT_EQ(ReadFileBytes(image + ".inf"), before);
  }
}

TEST_F(MeasurementTest, EmptySamplingBoxesAreNotMeasured) {
  // 3 x 3 pixels: every sampling box is empty. No patch takes the figures of
  // another box; each says it was not measured and the measurement fails.
  const QString settings = Settings("[color checker0]\n" + GreyReferences());
  const ColorCheckerMeasurement tiny = Measure(Uniform(3, 3, Qt::white), settings, {}, false);
  EXPECT_TRUE(view.samples.isEmpty());
  EXPECT_EQ(tiny.samplesTooSmall, 24);
  // kArrayTooSmall reaches the view once for each of the 24 patches.
  EXPECT_EQ(view.messages, QStringList(24, kArrayTooSmall));
  EXPECT_FALSE(tiny.Succeeded());
  EXPECT_FALSE(tiny.averageE00.has_value());
  // average and snr are indexed by patch number, 1 to 24, and an unmeasured patch keeps zeros
  // there.
  EXPECT_EQ(tiny.average[1].R, 0);
  EXPECT_EQ(tiny.snr[24].L, 0);
  for (const ChartPatch& p : tiny.patches) {
    EXPECT_FALSE(p.measured);
    EXPECT_FALSE(p.e00.has_value());
  }
  // In a 3 x 3 picture the box of patch 24 is (0, 0)-(0, 0).
  EXPECT_TRUE(log.Lines().contains("color_RGB_24: not measured, the sampling box (0, 0)-(0, 0) is too small"));
  for (const QString& line : log.Lines()) {
    EXPECT_FALSE(line.startsWith("color_RGB_24 =")) << line.toStdString();
    EXPECT_FALSE(line.startsWith("Delat_E00")) << line.toStdString();
  }
  EXPECT_EQ(log.Lines().last(), "delta_E00_avg, delta_C00_avg: not measured, 0 patch(es) without a valid "
                                "reference in [X_rate_Color_Lab_Standard], 24 sampling box(es) too small");
}

TEST_F(MeasurementTest, PatchWithoutColourKeysMarksWithThePreviousFrameColour) {
  const QString settings = Settings(
      "[color checker0]\ncolor X=3\ncolor Y=1\n3_R=10\n3_G=20\n3_B=30\n"
      "[X_rate_Color_Lab_Standard]\nL1=60\na1=0\nb1=0\n");
  // 90 x 40 pixels with three columns gives three cells, 30 pixels wide each.
  const ColorCheckerMeasurement m = Measure(Uniform(90, 40, Qt::gray), settings, {}, false);
  ASSERT_EQ(m.patches.size(), 3u);
  // Patch 1 has no keys and no patch before it: the complement of white.
  EXPECT_EQ(m.patches[0].markColour, clBlack);
  // Patch 2 has no colour keys, so its mark is the complement of the frame colour patch 1 ended
  // with.
  const PackedColor grey = m.patches[0].frameColour;
  EXPECT_EQ(m.patches[1].markColour, PackColor(255 - PackedRed(grey), 255 - PackedGreen(grey), 255 - PackedBlue(grey)));
  // Patch 3 has keys, so its mark is 255 - 10, 255 - 20 and 255 - 30.
  EXPECT_EQ(m.patches[2].markColour, PackColor(245, 235, 225));
  // Patches without L*a*b* keys have no reference and are not compared.
  EXPECT_FALSE(m.patches[2].reference.has_value());
  EXPECT_FALSE(m.patches[2].e00.has_value());
  // Only patch 1 has L*a*b* keys, which leaves patches 2 and 3 without a reference.
  EXPECT_EQ(m.patchesWithoutReference, 2);
}

// A result file too large to be written (the file size limit stands in for
// a full disk): every line is still logged, the reason is given, and the old
// file stays byte for byte, with no temporary file left beside it.
TEST_F(MeasurementTest, UnwritableResultFileKeepsTheOldFileAndEveryLine) {
  const QString settings = Settings("[color checker0]\ncolor X=2\ncolor Y=1\n" + GreyReferences());
  const QString image = folder.Path("cam0.bmp");
  const QByteArray old = "[Notes]\r\nshift=night\r\n";
  folder.WriteFile("cam0.bmp.inf", old);

  // The measurement runs inside a block so the size limit ends before the checks and the folder
  // listing; the optional keeps the result beyond that block.
  std::optional<ColorCheckerMeasurement> m;
  {
    FileSizeLimit limit(1000);  // the new file is several kB
    ASSERT_TRUE(limit.Active());
    m = Measure(Uniform(60, 40, Qt::gray), settings, image, true);
  }

  EXPECT_TRUE(m->saveError.contains("cam0.bmp.inf")) << m->saveError.toStdString();
  EXPECT_TRUE(m->saveError.endsWith(FileSizeLimit::Reason())) << m->saveError.toStdString();
  // Saving failed, yet every line up to the averages was still logged.
  EXPECT_TRUE(log.Lines().last().startsWith("delta_C00_avg = ")) << log.Lines().last().toStdString();
  EXPECT_EQ(m->patches.size(), 2u);
  EXPECT_EQ(ReadFileBytes(image + ".inf"), old);
  // Only the old result file and the settings stay in the folder; nothing was left beside them.
  EXPECT_EQ(QDir(folder.Path(".")).entryList(QDir::Files), (QStringList{"cam0.bmp.inf", "settings.ini"}));
}

// An existing result file keeps its other sections; the measured ones come
// out exactly as writing the keys one by one would leave them.
TEST_F(MeasurementTest, ExistingResultFileKeepsItsOtherSections) {
  const QString settings = Settings("[color checker0]\ncolor X=1\ncolor Y=1\n" + GreyReferences());
  const QString image = folder.Path("cam0.bmp");
  // This file uses LF line ends and already holds a [Delta E00] key for patch 1.
  folder.WriteFile("cam0.bmp.inf", "[Notes]\nshift=night\n[Delta E00]\nDelta E00( 1)=9\n");
  const ColorCheckerMeasurement m = Measure(Uniform(40, 40, QColor(20, 20, 20)), settings, image, true);
  EXPECT_TRUE(m.saveError.isEmpty());
  const IniFile result(image + ".inf");
  // Existing sections keep their places, [Delta E00] among them, and the new sections follow in
  // the order they are written.
  EXPECT_EQ(result.ReadSections(), (QStringList{"Notes", "Delta E00", "ref CIE_L-a-b", "ref Color R G B Gray",
                                                "Obj R G B Gray", "Obj L-a-b", "Delta C00", "Color Info"}));
  EXPECT_EQ(result.ReadString("Notes", "shift", ""), "night");
  // The old value 9 is replaced by this measurement's figure, formatted as the writer formats it.
  EXPECT_EQ(result.ReadString("Delta E00", "Delta E00( 1)", ""), Fmt("%3.3f", *m.patches[0].e00));
  // 72 keys: three key families for each of the 24 patches.
  EXPECT_EQ(result.ReadSection("Color Info").size(), 72);
}

}  // namespace
