/*
 * Tests the reference job, in which a job INI names a DUT image, a reference image and a reference
 * INI of item coordinates, and holds a result section of icon values. CheckReferenceJob checks the
 * named files in order and stops at the first missing one. ReadReferenceJobItems pairs each Item_n
 * position with icon_n. RunReferenceJob loads both images and writes each value into the DUT
 * picture. ComposeReferenceJob then gives the picture as the window shows it. JobFolder builds
 * these files in a temporary folder.
 */
#include "colourchart/reference_job.h"

#include <gtest/gtest.h>

#include "base/numbers.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

// Gives a picture of one colour, so any pixel a job draws can be told from the background.
PixelBuffer Uniform(int width, int height, QColor colour) {
  PixelBuffer picture = NewPixelBuffer(width, height);
  picture.fill(colour);
  return picture;
}

// A job in a temporary folder: a grey DUT image and a blue reference image
// of 800 x 600, a reference INI with |items| and a job file whose result
// section holds |results|.
struct JobFolder {
  // Must stay first: the path members below use it in their initialisers, and members are
  // initialised in declaration order.
  TempFolder folder;
  QString dut = folder.Path("dut.png");
  QString reference = folder.Path("reference.png");
  QString referenceIni = folder.Path("reference.ini");

  JobFolder() {
    WritePixelBuffer(dut, Uniform(800, 600, QColor(128, 128, 128)), 95);
    WritePixelBuffer(reference, Uniform(800, 600, QColor(0, 0, 255)), 95);
  }
  // Every item gets the same position and a 100 x 40 size; each call rewrites reference.ini.
  void WriteItems(int count, int x0 = 500, int y0 = 300) const {
    QByteArray text = "[Coordinate]\n";
    for (int n = 1; n <= count; ++n)
      text += QStringLiteral("Item_%1_X=%2\nItem_%1_Y=%3\nItem_%1_W=100\nItem_%1_H=40\n").arg(n).arg(x0).arg(y0).toUtf8();
    folder.WriteFile("reference.ini", text);
  }
  QString WriteJob(const QByteArray& result, const QString& dutPath = {}) const {
    // The result bytes follow the information section as given; a non-empty dutPath replaces the
    // DUT image path.
    return folder.WriteFile("job.ini", "[information]\ndut_img=" + (dutPath.isEmpty() ? dut : dutPath).toUtf8() +
                                           "\nreference_img=" + reference.toUtf8() +
                                           "\nreference_ini=" + referenceIni.toUtf8() + "\n" + result);
  }
};

TEST(ReferenceJobTest, AJobFileIsKnownByItsExtension) {
  // Only a name ending in lowercase ".ini" counts; "job.INI" and a folder named x.ini do not.
  for (const auto& [name, isJob] : {std::pair{"/a/job.ini", true}, std::pair{"job.INI", false},
                                    std::pair{"shot.initial.png", false}, std::pair{"/x.ini/shot.png", false}})
    EXPECT_EQ(IsJobFileName(name), isJob) << name;
}

TEST(ReferenceJobTest, ChecksStopAtTheFirstMissingFile) {
  JobFolder job;
  job.WriteItems(1);
  const QString missing = job.folder.Path("missing.png");
  const QByteArray noResult = ReadFileBytes(job.WriteJob(""));
  // Each case gives one job file text and the only log lines expected, since checking stops at the
  // first file that is missing.
  const struct {
    const char* name;
    QByteArray text;
    QStringList lines;
  } cases[] = {
      {"everything missing", "[information]\ndut_img=" + missing.toUtf8() + "\n[result]\n",
       {"DUT image file not exist"}},
      {"reference image missing",
       "[information]\ndut_img=" + job.dut.toUtf8() + "\nreference_img=" + missing.toUtf8() + "\n[result]\n",
       {"reference image not exist"}},
      {"reference INI missing",
       "[information]\ndut_img=" + job.dut.toUtf8() + "\nreference_img=" + job.reference.toUtf8() +
           "\nreference_ini=" + job.folder.Path("").toUtf8() + "\n[result]\n",
       {"reference_ini file not exist"}},
      {"no result section ends silently", noResult, {}},
      {"a job file that is no INI text", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {"DUT image file not exist"}},
  };
  // Cases are taken in turn, and each one rewrites the same job.ini.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringListLog log;
    ReferenceJobFiles files;
    // Path("") names the folder itself, so the reference INI check fails; the job without a result
    // section fails with no log line, and bytes that are no INI text leave dut_img unread.
    EXPECT_FALSE(CheckReferenceJob(job.folder.WriteFile("job.ini", c.text), files, log));
    EXPECT_EQ(log.Lines(), c.lines);
  }
}

TEST(ReferenceJobTest, ItemsUpToTheFirstWithoutPositionWithWarningsForMissingValues) {
  JobFolder job;
  job.folder.WriteFile("reference.ini",
                       "[Coordinate]\nItem_1_X=500\nItem_1_Y=300\nItem_1_W=100\nItem_1_H=40\n"
                       "Item_2_X=10\nItem_2_Y=20\nItem_3_X=7\nItem_3_Y=8\nItem_4_X=5\n");
  // Item 2 lacks W and H, item 3 lacks a result value, and item 4 lacks a Y.
  const QString file = job.WriteJob("[result]\nicon_1=12.5\nicon_2=abc\n");
  StringListLog log;
  const auto items = ReadReferenceJobItems(file, job.referenceIni, log);
  // Item 4 has an X but no Y: its position is logged with y -1 and reading stops without it, and
  // with no value warning for icon_4.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_DOUBLE_EQ(items[0].value, 12.5);
  EXPECT_DOUBLE_EQ(items[1].value, -1);
  // Missing size values are read as -1.
  EXPECT_EQ(items[1].w, -1);
  EXPECT_EQ(log.Lines(),
            (QStringList{"x: 500 y: 300", "x:  10 y:  20",
                         "warning: icon_2 = \"abc\" in " + file + " is not a number; -1.000 is written",
                         "x:   7 y:   8",
                         "warning: icon_3 is missing in section result of " + file + "; -1.000 is written",
                         "x:   5 y:  -1"}));
}

TEST(ReferenceJobTest, AtMost255ItemsAreRead) {
  JobFolder job;
  job.WriteItems(300);
  StringListLog log;
  const auto items = ReadReferenceJobItems(job.WriteJob("[result]\n"), job.referenceIni, log);
  // WriteItems wrote 300 items, but reading stops after item 255.
  EXPECT_EQ(items.size(), 255u);
  EXPECT_EQ(log.Lines().filter("x: 500 y: 300").size(), 255);
}

TEST(ReferenceJobTest, TheValueIsWrittenAQuarterWidthLeftOfTheCentreAtTheTopEdge) {
  JobFolder job;
  job.WriteItems(1);
  StringListLog log;
  ReferenceJobPictures pictures;
  ASSERT_TRUE(RunReferenceJob(job.WriteJob("[result]\nicon_1=0.25\n"), pictures, log));
  // The last line is the empty item 2 that ends the list.
  EXPECT_EQ(log.Lines(), (QStringList{"ini process start", "x: 500 y: 300", "x:  -1 y:  -1"}));
  const PixelBuffer& dut = pictures.dut;
  const PixelBuffer grey = Uniform(800, 600, QColor(128, 128, 128));
  // The text box starts at (475, 280): white background, red letters.
  EXPECT_EQ(dut.pixelColor(475, 280), QColor(Qt::white));
  // The pixels just left of and above the corner stay grey, so the box begins exactly there.
  EXPECT_EQ(dut.pixelColor(474, 280), QColor(128, 128, 128));
  EXPECT_EQ(dut.pixelColor(475, 279), QColor(128, 128, 128));
  int red = 0;
  for (int y = 280; y < 320; ++y)
    for (int x = 475; x < 600; ++x) red += dut.pixelColor(x, y) == QColor(Qt::red);
  // Some pixels inside the box's area must be red letters, without fixing the font's exact shape.
  EXPECT_GT(red, 20);
  // As the window shows it: the white box lets the blue reference through.
  const PixelBuffer shown = ComposeReferenceJob(pictures);
  // White box pixels show the reference image, while undrawn pixels keep the DUT grey.
  EXPECT_EQ(shown.pixelColor(475, 280), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(128, 128, 128));
}

// Positions at the ends of the 32-bit range, which the text box's corner
// would leave: such items are listed but nothing is drawn for them.
TEST(ReferenceJobTest, ItemsAtTheEndsOfThe32BitRangeDrawNothing) {
  JobFolder job;
  job.folder.WriteFile("reference.ini",
                       "[Coordinate]\nItem_1_X=500\nItem_1_Y=-2147483647\nItem_1_W=100\nItem_1_H=40\n"
                       "Item_2_X=2147483647\nItem_2_Y=300\nItem_2_W=-100\nItem_2_H=40\n"
                       "Item_3_X=-2147483648\nItem_3_Y=2147483647\nItem_3_W=2147483647\nItem_3_H=-2147483648\n");
  StringListLog log;
  ReferenceJobPictures pictures;
  ASSERT_TRUE(RunReferenceJob(job.WriteJob("[result]\nicon_1=1\nicon_2=2\nicon_3=3\n"), pictures, log));
  EXPECT_EQ(log.Lines(), (QStringList{"ini process start", "x: 500 y: -2147483647", "x: 2147483647 y: 300",
                                      "x: -2147483648 y: 2147483647", "x:  -1 y:  -1"}));
  // The picture equals the undrawn grey image, so no pixel was touched for these three items.
  EXPECT_EQ(pictures.dut, Uniform(800, 600, QColor(128, 128, 128)));
}

TEST(ReferenceJobTest, AnImageThatCannotBeDecodedStopsWithTheCodecsMessage) {
  JobFolder job;
  job.WriteItems(1);
  const QString notImage = job.folder.WriteFile("dut.png.txt", "not a picture");
  StringListLog log;
  ReferenceJobPictures pictures;
  EXPECT_FALSE(RunReferenceJob(job.WriteJob("[result]\nicon_1=1\n", notImage), pictures, log));
  ASSERT_EQ(log.Lines().size(), 2);
  EXPECT_EQ(log.Lines()[0], "ini process start");
  // The second line is the image loader's message, which must name the file it could not decode.
  EXPECT_TRUE(log.Lines()[1].contains(notImage)) << log.Lines()[1].toStdString();
}

TEST(ReferenceJobTest, ImagesOfDifferentSizesAreNotedAndStretched) {
  JobFolder job;
  job.WriteItems(1, 50, 50);
  WritePixelBuffer(job.dut, Uniform(400, 300, QColor(128, 128, 128)), 95);
  StringListLog log;
  ReferenceJobPictures pictures;
  ASSERT_TRUE(RunReferenceJob(job.WriteJob("[result]\nicon_1=1\n"), pictures, log));
  EXPECT_EQ(log.Lines()[1],
            "DUT image 400x300 and reference image 800x600 differ in size; the DUT image is stretched over it");
  const PixelBuffer shown = ComposeReferenceJob(pictures);
  EXPECT_EQ(shown.size(), QSize(800, 600));
  // The shown picture takes the reference's size, and its far corner is DUT grey, so the DUT
  // covers all of it.
  EXPECT_EQ(shown.pixelColor(799, 599), QColor(128, 128, 128));
}

}  // namespace
