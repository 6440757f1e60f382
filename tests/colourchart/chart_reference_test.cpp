/*
 * Tests the readers of reference values and layout keys in a settings file, and the painter of a
 * reference chart. The reader tests work on one fixture file mixing valid entries with broken ones
 * and check the value returned, what is written to the output argument and the lines logged. They
 * also check which layout ranges each use refuses. The painting tests paint into fresh pixel
 * buffers and sample single pixels to check the geometry, the colours, the rounding and the
 * labels. They also check that failures leave the buffer black.
 */
#include "colourchart/chart_reference.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

#include "base/error.h"
#include "colour/conversions.h"
#include "imaging/buffer_ops.h"
#include "test_support.h"

namespace {

// Reads the pixel at column x of row y and packs it into one colour value for comparison.
PackedColor PixelAt(const PixelBuffer& buffer, int x, int y) { return PackTriple(Row(buffer, y)[x]); }

TEST(SettingsFileName, EmptyNameIsTheProgramsSettingsFile) {
  // The test program's folder (the build folder) can be written.
  EXPECT_EQ(ReferenceFileName(QString()), QCoreApplication::applicationFilePath() + ".ini");
  EXPECT_EQ(ReferenceFileName("/x/y.ini"), "/x/y.ini");
}

class ReferenceReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One entry of each kind the readers must handle: a valid patch 1, an out-of-range 2_R=300, a
    // patch 3 without 3_B, a non-integer 4_G, a black L2 reference and an L3 with neither a nor b.
    settings = folder.WriteFile("s.ini",
                                "[color checker0]\n"
                                "color X=6\n"
                                "1_R=115\n1_G=82\n1_B=68\n"
                                "2_R=300\n2_G=0\n2_B=0\n"
                                "3_R=10\n3_G=20\n"
                                "4_R=10\n4_G=x\n4_B=30\n"
                                "[X_rate_Color_Lab_Standard]\n"
                                "L1=37.986\na1=13.555\nb1=-14.059\n"
                                "L2=0\na2=1\nb2=2\n"
                                "L3=50\n");
  }
  TempFolder folder;
  QString settings;
  StringListLog log;
};

TEST_F(ReferenceReadingTest, ReadRefLab) {
  const struct {
    int n;
    bool found;
    TCIE_Lab lab;
    QStringList lines;
  } cases[] = {
      {1, true, {37.986f, 13.555f, -14.059f}, {"ref_Lab_1 =  37.99, 13.56,-14.06"}},
      // A black reference is not taken although its keys exist.
      {2, false, {0, 1, 2}, {}},
      // A lightness alone is taken; the missing keys read as -1.
      {3, true, {50, -1, -1}, {"ref_Lab_3 =  50.00, -1.00, -1.00"}},
      {24, false, {-1, -1, -1}, {}},
  };
  for (const auto& c : cases) {
    StringListLog lines;
    // Starting at 9 shows what the reader writes even when it returns false: the black case 2
    // still copies its values, and the missing case 24 writes -1 into every field.
    TCIE_Lab lab{9, 9, 9};
    EXPECT_EQ(ReadRefLab(settings, kReferenceLabSection, lines, c.n, lab), c.found) << c.n;
    EXPECT_EQ(lab.L, c.lab.L) << c.n;
    EXPECT_EQ(lab.a, c.lab.a) << c.n;
    EXPECT_EQ(lab.B, c.lab.B) << c.n;
    EXPECT_EQ(lines.Lines(), c.lines) << c.n;
  }
}

TEST_F(ReferenceReadingTest, ReadRefRgb) {
  const struct {
    const char* section;
    int n;
    bool found;
    PackedColor colour;
    QStringList lines;
  } cases[] = {
      {"color checker0", 1, true, PackColor(115, 82, 68), {"ref_RGB_1=     115,    82,     68"}},
      // The packed colour keeps the low 8 bits; the line shows the value read.
      {"color checker0", 2, true, PackColor(300 & 255, 0, 0), {"ref_RGB_2=     300,     0,      0"}},
      {"color checker0", 3, false, clYellow, {}},  // a missing key
      {"color checker0", 4, false, clYellow, {}},  // a key that is no integer
      {"color checker9", 1, false, clYellow, {}},  // no such section
  };
  for (const auto& c : cases) {
    StringListLog lines;
    // Starting at yellow shows that every failing read leaves the colour as it was.
    PackedColor colour = clYellow;
    EXPECT_EQ(ReadRefRgb(settings, c.section, lines, c.n, colour), c.found) << c.n;
    EXPECT_EQ(colour, c.colour) << c.n;
    EXPECT_EQ(lines.Lines(), c.lines) << c.n;
  }
}

TEST_F(ReferenceReadingTest, ReadRefStringLogsEveryKeyItReads) {
  QString text;
  // Every key looked up is logged as "key =value", found or not, and a missing key clears the
  // text.
  EXPECT_TRUE(ReadRefString(settings, kColorChecker0, log, "color X", text));
  EXPECT_EQ(text, "6");
  EXPECT_FALSE(ReadRefString(settings, kColorChecker0, log, "border", text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(log.Lines(), (QStringList{"color X =6", "border ="}));
}

TEST(ChartLayoutReading, TextThatIsNoNumberFallsBackToTheDefault) {
  TempFolder folder;
  const struct {
    QString file;
    QStringList lines;
  } cases[] = {
      {folder.WriteFile("s.ini", "[color checker0]\ncolor X=6x\ncolor Y=\nborder=0,3\noffset x=abc\n"),
       {"color X =6x", "color Y =", "border =0,3", "offset x =abc", "offset y ="}},
      {folder.Path("none.ini"), QStringList(5, kFileNotExists)},
  };
  for (const auto& c : cases) {
    StringListLog log;
    // "6x", an empty value, "0,3" and "abc" do not parse as numbers, so every field keeps its
    // default; a missing file logs kFileNotExists once for each of the five keys.
    const ChartLayout layout = ReadChartLayout(c.file, log, ChartLayoutUse::Measurement);
    EXPECT_EQ(log.Lines(), c.lines);
    EXPECT_EQ(layout.columns, 6);
    EXPECT_EQ(layout.rows, 4);
    EXPECT_EQ(layout.border, 0.3333f);
    EXPECT_EQ(layout.offsetX, 0.02);
    EXPECT_EQ(layout.offsetY, 0.04);
  }
}

TEST(ChartLayoutReading, ValuesOutOfRangeStopWithSectionKeyAndValue) {
  TempFolder folder;
  const struct {
    const char* ini;
    ChartLayoutUse use;
    const char* message;  // empty: accepted
  } cases[] = {
      {"border=100000", ChartLayoutUse::Measurement,
       "settings [color checker0] border=100000: \"border\" must be more than 0 and at most 0.5"},
      {"border=0", ChartLayoutUse::Overlay,
       "settings [color checker0] border=0: \"border\" must be more than 0 and at most 0.5"},
      {"border=0.5", ChartLayoutUse::Measurement, ""},
      {"offset x=999999", ChartLayoutUse::Measurement,
       "settings [color checker0] offset x=999999: \"offset x\" must be from 0 to 0.45"},
      {"offset y=-0.1", ChartLayoutUse::Measurement,
       "settings [color checker0] offset y=-0.1: \"offset y\" must be from 0 to 0.45"},
      {"offset x=999999", ChartLayoutUse::Overlay, ""},  // the overlay has no margins
      {"color X=7", ChartLayoutUse::Measurement,
       "settings [color checker0] color X=7: \"color X\" must be an integer from 1 to 6"},
      {"color Y=0", ChartLayoutUse::Measurement,
       "settings [color checker0] color Y=0: \"color Y\" must be an integer from 1 to 4"},
      {"color X=8\ncolor Y=8", ChartLayoutUse::Overlay, ""},
      {"color X=1000", ChartLayoutUse::Overlay,
       "settings [color checker0] color X=1000: \"color X\" must be an integer from 1 to 64"},
  };
  // Measurement allows at most 6 x 4 and checks the offsets; Overlay allows up to 64 a side and
  // accepts any offset. Both refuse a border of 0, and 0.5 is still accepted.
  for (const auto& c : cases) {
    const QString file = folder.WriteFile("s.ini", QByteArray("[color checker0]\n") + c.ini + "\n");
    StringListLog log;
    // value_or("") turns a call that throws nothing into an empty message, which matches the
    // accepted cases.
    const auto message = ErrorMessageOf([&] { ReadChartLayout(file, log, c.use); });
    EXPECT_EQ(message.value_or(""), c.message) << c.ini;
  }
}

TEST_F(ReferenceReadingTest, MissingFileIsReportedByEveryReader) {
  const QString missing = folder.Path("none.ini");
  TCIE_Lab lab{1, 2, 3};
  PackedColor colour = clYellow;
  QString text = "kept";
  // Each reader logs kFileNotExists once and leaves its output argument untouched.
  EXPECT_FALSE(ReadRefLab(missing, kReferenceLabSection, log, 1, lab));
  EXPECT_FALSE(ReadRefRgb(missing, kColorChecker0, log, 1, colour));
  EXPECT_FALSE(ReadRefString(missing, kColorChecker0, log, "color X", text));
  EXPECT_EQ(log.Lines(), (QStringList{kFileNotExists, kFileNotExists, kFileNotExists}));
  EXPECT_EQ(lab.L, 1);
  EXPECT_EQ(colour, clYellow);
  EXPECT_EQ(text, "kept");
}

// ---------------------------------------------------------------- painting

class RefChartTest : public ::testing::Test {
 protected:
  QString Settings(const QByteArray& section) { return folder.WriteFile("s.ini", section); }
  TempFolder folder;
  StringListLog log;
};

TEST_F(RefChartTest, GeometryAtWidth600) {
  const QString settings = Settings("[color checker0]\ntext=1\ntext size=0.1\n");
  const RefChartGeometry g = ReadRefChartGeometry(settings, kColorChecker0, 600, 400);
  EXPECT_EQ(g.columns, 6);
  EXPECT_EQ(g.rows, 4);
  EXPECT_EQ(g.gap, 10);
  EXPECT_EQ(g.cellWidth, 98);   // Trunc(590 / 6)
  EXPECT_EQ(g.cellHeight, 97);  // Trunc(390 / 4)
  EXPECT_EQ(g.fontSize, 10);
  EXPECT_TRUE(g.showText);
}

TEST_F(RefChartTest, EmptySectionPaintsSalmonPatchesWithBlackGaps) {
  const QString settings = Settings("[color checker0]\n");
  PixelBuffer chart = NewPixelBuffer(600, 400);
  // An empty section logs nothing and paints every patch in the default salmon.
  ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker0, log));
  EXPECT_TRUE(log.Lines().isEmpty());
  const PackedColor salmon = PackColor(255, 80, 80);
  // Patch 1 spans x 10..97, patch 6 x 500..587; rows 10..96, ... 301..387.
  const struct {
    int x, y;
    PackedColor colour;
  } pixels[] = {
      {10, 10, salmon},  {97, 96, salmon},   {9, 50, clBlack},    {50, 9, clBlack},  {98, 50, clBlack},
      {107, 50, clBlack}, {108, 50, salmon}, {500, 301, salmon},  {587, 387, salmon}, {588, 387, clBlack},
      {599, 399, clBlack}, {587, 388, clBlack},
  };
  for (const auto& p : pixels) EXPECT_EQ(PixelAt(chart, p.x, p.y), p.colour) << p.x << "," << p.y;
  int salmonCells = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 6; ++j) salmonCells += PixelAt(chart, j * 98 + 54, i * 97 + 53) == salmon;
  EXPECT_EQ(salmonCells, 24);
}

TEST_F(RefChartTest, PatchesAreNumberedRowByRowThroughTheConfiguredGrid) {
  // 8 x 3: patch n gets red n, green 10 times its row.
  QByteArray ini = "[color checker1]\ncolor X=8\ncolor Y=3\nborder=0\n";
  for (int n = 1; n <= 24; ++n)
    ini += QByteArray::number(n) + "_R=" + QByteArray::number(n) + "\n" + QByteArray::number(n) + "_G=" +
           QByteArray::number((n - 1) / 8 * 10) + "\n" + QByteArray::number(n) + "_B=7\n";
  const QString settings = Settings(ini);
  PixelBuffer chart = NewPixelBuffer(800, 300);
  ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker1, log));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 8; ++j) {
      // n counts across the 8 patches of a row before moving down, and 800 x 300 gives 100 x 100
      // cells, so j * 100 + 50, i * 100 + 50 probes the middle of each cell.
      const int n = 8 * i + j + 1;
      EXPECT_EQ(PixelAt(chart, j * 100 + 50, i * 100 + 50), PackColor(n, i * 10, 7)) << n;
    }
}

TEST_F(RefChartTest, FractionalColoursRoundHalvesToEven) {
  const QString settings = Settings("[color checker0]\ncolor X=1\ncolor Y=1\n1_R=2.5\n1_G=3.5\n1_B=100.4\n");
  PixelBuffer chart = NewPixelBuffer(50, 50);
  ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker0, log));
  // 2.5 rounds to 2, 3.5 to 4 and 100.4 to 100.
  EXPECT_EQ(PixelAt(chart, 25, 25), PackColor(2, 4, 100));
}

TEST_F(RefChartTest, LabelsBelowThePatchesOnlyWithText) {
  for (const char* text : {"0", "1"}) {
    const QString settings = Settings(QByteArray("[color checker0]\ntext=") + text + "\nborder=0.2\n");
    PixelBuffer chart = NewPixelBuffer(600, 400);
    ASSERT_TRUE(DrawRefChart(chart, settings, kColorChecker0, log));
    // Gap 20, cells 96 x 95: patch 1 covers x 20..95, y 20..94, and its label
    // stands in the gap below it, from y 96 on.
    int lightPixels = 0;
    // The window starts at y 95, just below the last row of patch 1, so salmon pixels are never
    // counted; the black gap gives none, and only label pixels can raise the count.
    for (int y = 95; y < 115; ++y)
      for (int x = 20; x < 96; ++x) lightPixels += PackedRed(PixelAt(chart, x, y)) > 128;
    if (QByteArray(text) == "1")
      EXPECT_GT(lightPixels, 20);
    else
      EXPECT_EQ(lightPixels, 0);
  }
}

TEST_F(RefChartTest, FailuresLeaveTheBufferBlack) {
  const struct {
    QByteArray ini;  // empty: no settings file
    QStringList lines;
    const char* error;  // empty: none
  } cases[] = {
      {{}, {kFileNotExists}, ""},
      {"[color checker1]\n", {}, ""},  // the section is missing
      {"[color checker0]\ncolor X=0\n", {},
       "settings [color checker0] color X=0: \"color X\" must be an integer from 1 to 64"},
      {"[color checker0]\ncolor Y=1000\n", {},
       "settings [color checker0] color Y=1000: \"color Y\" must be an integer from 1 to 64"},
      {"[color checker0]\nborder=1\n", {}, "settings [color checker0] border=1: \"border\" must be from 0 to 0.9"},
      {"[color checker0]\ntext size=500\n", {},
       "settings [color checker0] text size=500: \"text size\" must be from 0 to 1"},
  };
  for (const auto& c : cases) {
    // A settings file without the requested section makes the painter return false without
    // throwing or logging.
    const QString settings = c.ini.isEmpty() ? folder.Path("none.ini") : Settings(c.ini);
    StringListLog lines;
    PixelBuffer chart = NewPixelBuffer(60, 40);
    // The buffer starts white, so the black centre checked below shows that the painter cleared it
    // before it failed.
    chart.fill(Qt::white);
    bool painted = false;
    const auto error = ErrorMessageOf([&] { painted = DrawRefChart(chart, settings, kColorChecker0, lines); });
    EXPECT_FALSE(painted) << c.ini.toStdString();
    EXPECT_EQ(error.value_or(""), c.error);
    EXPECT_EQ(lines.Lines(), c.lines);
    EXPECT_EQ(PixelAt(chart, 30, 20), clBlack);
  }
}

TEST_F(RefChartTest, AnUnreadableSettingsFileIsAnError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file; an unreadable one cannot be made";
  const QString settings = Settings("[color checker0]\n");
  // Write-only permission leaves the owner unable to read the file.
  ASSERT_TRUE(QFile::setPermissions(settings, QFileDevice::WriteOwner));
  PixelBuffer chart = NewPixelBuffer(60, 40);
  const auto error = ErrorMessageOf([&] { DrawRefChart(chart, settings, kColorChecker0, log); });
  ASSERT_TRUE(error.has_value());
  // rfind at position 0 returns 0 only when the message starts with this prefix; the reason
  // follows after it.
  EXPECT_EQ(error->rfind("Cannot read the settings file \"" + settings.toStdString() + "\": ", 0), 0u) << *error;
}

}  // namespace
