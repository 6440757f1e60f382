/*
 * Tests the target-measurement commands of the main window against the library routines behind
 * them. Every test starts from the same synthetic chart, which SetUp shows in the window. Each
 * test drives a button or an action, then calls the matching library function itself on the same
 * pixels. It compares the window's log lines, crop origin and pane buffers with that result. The
 * Chromatic Aberration test also changes the process's working directory, because the command
 * writes bitmaps there, and restores it before the action loop.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/sharpness/target_commands.h"
#include "app/app_test_support.h"
#include "imaging/image_file.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "sharpness/chromatic_aberration.h"
#include "sharpness/slanted_edge.h"
#include "sharpness/target_location.h"

namespace {

// A 400 x 300 grey picture with a 100 x 100 slanted edge at (150, 100)
// whose red edge lies 0.6 pixel right and blue edge 0.4 pixel left of the
// green one, and a checkerboard of 5-pixel cells over (20, 20, 60, 60).
PixelBuffer ChartPicture() {
  PixelBuffer picture = NewPixelBuffer(400, 300);
  picture.fill(QColor(120, 120, 120));
  SlantedEdgeShape shape;
  shape.tiltDegrees = 5;
  const PixelBuffer edge = FringedEdge(shape, 0.6, 0, -0.4);
  // Edge pixel (x, y) lands at picture (150 + x, 100 + y), so the edge fills columns 150..249 and
  // rows 100..199.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) Row(picture, 100 + y)[150 + x] = Row(edge, y)[x];
  for (int y = 20; y < 80; ++y)
    for (int x = 20; x < 80; ++x) {
      // A cell is white when its column and row cell indices add to an odd number. For example,
      // (25, 20) gives 5 + 4 = 9, so 255, and (20, 20) gives 4 + 4 = 8, so 0; the 60-pixel square
      // holds 12 x 12 cells.
      const uint8_t v = ((x / 5 + y / 5) % 2) ? 255 : 0;
      Row(picture, y)[x] = RGBTriple{v, v, v};
    }
  return picture;
}

// Counts every pixel whose packed colour equals colour exactly; an empty buffer gives 0.
int CountPixels(const PixelBuffer& buffer, PackedColor colour) {
  int count = 0;
  for (int y = 0; y < buffer.height(); ++y)
    for (int x = 0; x < buffer.width(); ++x) count += PackTriple(Row(buffer, y)[x]) == colour;
  return count;
}

// SetUp shows the chart, so each test starts with it in the main pane; Crop commits an area
// through the same path a user commit takes.
class TargetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Show(ChartPicture()); }
  void Show(const PixelBuffer& picture) { ShowPicture(W(), picture); }
  TForm_Main& W() { return *f.window; }
  TargetCommands& Target() { return CommandsOf<TargetCommands>(W()); }
  void Crop(int x0, int y0, int w, int h) { CommitCropArea(W(), x0, y0, w, h); }

  MainWindowFixture f;
};

TEST_F(TargetWindowTest, ChromaticAberrationLogsTheShiftsAndRerunsOnCropCommits) {
  // The command writes its bitmaps into the working directory, so the test points that at the
  // fixture folder and restores the old one afterwards.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(f.folder.Path(".")));
  Crop(150, 100, 100, 100);
  // Clearing after the crop leaves only the command's own lines in the log.
  W().Clear();
  // The region is copied before the click, so the later comparison shows that the command did not
  // narrow the crop pane.
  PixelBuffer region = W().Snipview->Buffer();
  QTest::mouseClick(Target().Button_Chromatic_Aberration, Qt::LeftButton);

  StringListLog expected;
  // A separate log receives the expected line from the same routine on the same pixels.
  const ChromaticAberration ca = RunChromaticAberration(region, expected);
  ASSERT_TRUE(ca.Ok());
  // With the edge shifts of the chart, the expected red shift works out to 0.1794 - 0.0456 - 0.6 =
  // -0.4662, within 0.1.
  EXPECT_NEAR(*ca.shiftR, 0.299 * 0.6 - 0.114 * 0.4 - 0.6, 0.1);
  const QStringList lines = W().LogLines();
  ASSERT_EQ(lines.size(), 1);
  // Only the text before " (t:" is compared, so whatever follows that marker may differ between
  // the two runs.
  EXPECT_EQ(lines[0].section(" (t:", 0, 0), expected.Lines()[0].section(" (t:", 0, 0));
  EXPECT_EQ(W().LastMeasurement, MeasurementId::ChromaticAberration);
  EXPECT_EQ(W().Snipview->Buffer(), region);  // turned upright, not narrowed
  EXPECT_EQ(W().ListBox1->currentRow(), 0);

  // The turned region and the channel images are in the working directory.
  EXPECT_EQ(QDir(f.folder.Path(".")).entryList({"*.bmp"}, QDir::Files, QDir::Name),
            (QStringList{"B.bmp", "G.bmp", "R.bmp", "old.bmp"}));
  EXPECT_EQ(ReadPixelBuffer(f.folder.Path("old.bmp")), region);

  // A commit of the crop area measures again.
  Crop(150, 100, 100, 100);
  // Counting lines that contain " (t:" shows the measurement ran a second time because of the
  // commit.
  EXPECT_EQ(W().LogLines().filter(" (t:").size(), 2);
  QDir::setCurrent(before);

  // The menu entry and the pop-up run the same command.
  for (const char* name : {"Action_Chromatic_Aberration", "Action_Chromatic_Aberration_popup"}) {
    W().Clear();
    // A 5 x 5 area is below the 10 x 10 minimum, so both entries must refuse with the same two log
    // lines.
    Crop(20, 20, 5, 5);
    W().Clear();
    ASSERT_NE(W().Command(name), nullptr) << name;
    W().Command(name)->trigger();
    EXPECT_EQ(W().LogLines(), (QStringList{"Array at least 10*10", "Chromatic aberration not measured"}));
  }
}

TEST_F(TargetWindowTest, SfrBoxCenterMarksTheCentreAndLeavesTheCropArea) {
  Crop(0, 0, 150, 150);
  W().Clear();
  QTest::mouseClick(Target().Button6, Qt::LeftButton);
  StringListLog expected;
  // The expected centre is searched on the main pane's pixels over the same 150 x 150 area, which
  // covers the checkerboard.
  const SfrBoxCenter box = FindSfrBoxCenter(W().Image1->Buffer(), 20, 0, 0, 150, 150, expected);
  ASSERT_TRUE(box.ok);
  EXPECT_EQ(W().LogLines(), expected.Lines());
  // The centre must fall inside the checkerboard square.
  EXPECT_TRUE(QRect(20, 20, 60, 60).contains(box.result));
  EXPECT_EQ(W().CropOrigin, QPoint(0, 0));
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(400, 300));
  // The mask pane keeps the full picture size, and only the centre pixel is painted red on it.
  EXPECT_EQ(PackTriple(Row(W().Image2->Buffer(), box.result.y())[box.result.x()]), clRed);
  EXPECT_EQ(W().Snipview->Buffer(), box.search.window);
}

TEST_F(TargetWindowTest, SearchIdenMarkMovesTheCropAreaToTheChosenCorner) {
  Crop(5, 5, 60, 60);
  QTest::mouseClick(Target().Button7, Qt::LeftButton);
  const QStringList lines = W().LogLines();
  // The first line echoes the crop rectangle with each number padded to three characters.
  ASSERT_EQ(lines.size(), 3);  // the log was cleared first
  EXPECT_EQ(lines[0], "x:  5 y:  5 w: 60 h: 60");
  const QPoint corner = W().CropOrigin;
  StringListLog search;
  // The expected corner comes from searching the area from (5, 5) to (65, 65) with a throwaway
  // log.
  EXPECT_EQ(corner, FindQuietestWindow(W().Image1->Buffer(), 5, 5, 65, 65, search).corner);
  // arg(value, 3) right-aligns to three characters, so 5 becomes "  5", matching the log format.
  EXPECT_EQ(lines[1], QString("left-top[%1 %2]").arg(corner.x(), 3).arg(corner.y(), 3));
  EXPECT_EQ(W().Snipview->Buffer(), CropBuffer(W().Image1->Buffer(), corner.x(), corner.y(), corner.x() + 60,
                                               corner.y() + 60));
  // The blue mark sits at corner + 30, the middle of the 60 x 60 window.
  EXPECT_EQ(PackTriple(Row(W().Image2->Buffer(), corner.y() + 30)[corner.x() + 30]), clBlue);
}

TEST_F(TargetWindowTest, PeakEdgeDetectionMarksStepsAndTheCentroid) {
  // Sets every channel threshold to 20, the values the expected search below uses.
  for (UpDownEdit* upDown : {W().UpDown_R, W().UpDown_G, W().UpDown_B}) upDown->setValue(20);
  QTest::mouseClick(Target().Button_Peak_search, Qt::LeftButton);
  // The expected mask starts white at the picture size; FindPeakEdges draws the steps into it, and
  // the centroid dot is added in blue.
  PixelBuffer expected = NewPixelBuffer(400, 300);
  expected.fill(Qt::white);
  const PeakEdges peaks = FindPeakEdges(W().Image1->Buffer(), 20, 20, 20, &expected);
  ASSERT_GT(peaks.count, 0);
  const std::optional<QPoint> dot = PeakCentroidPixel(peaks, expected.size());
  ASSERT_TRUE(dot);
  Row(expected, dot->y())[dot->x()] = UnpackTriple(clBlue);
  EXPECT_EQ(W().Image2->Buffer(), expected);
  // The test expects the command to write three log lines.
  EXPECT_EQ(W().LogLines().size(), 3);

  // A uniform picture has no step: the log says so and nothing is drawn.
  PixelBuffer uniform = NewPixelBuffer(50, 40);
  uniform.fill(QColor(60, 60, 60));
  Show(uniform);
  W().Command("Action_Peak_edge_detect_popup")->trigger();
  EXPECT_EQ(W().LogLines().last(), "No step exceeded the thresholds R:20 G:20 B:20");
  // All 50 x 40 = 2000 mask pixels stay white.
  EXPECT_EQ(CountPixels(W().Image2->Buffer(), clWhite), 50 * 40);
}

}  // namespace
