/*
 * Tests the crop-area handling of the main window. It covers right-button drags and clicks on the
 * mask pane, and arrow keys that move or resize the area, with acceleration while a key is held.
 * It also covers the joystick pad's timer, the centred and half-size crop commands, and commits
 * that rerun only the last measurement and notify followers. The rest check middle-click reset,
 * colour picking, view keys, wheel zoom, window scaling limited to a fixed screen, and clearing
 * marks. Show places a gradient whose pixel (x, y) is (x % 256, y % 256, 7) at zoom 1, so a
 * cropped pixel's colour tells where it came from. SetCrop only writes the crop fields; the tests
 * commit through events or actions.
 */
#include <gtest/gtest.h>

#include <QScreen>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/shell/joystick_pad.h"
#include "app/app_test_support.h"
#include "panes/pane_ops.h"

namespace {

// A window showing a W x H gradient at zoom 1, so that pane pixels are
// buffer pixels, with no crop area yet.
class CropAreaTest : public ::testing::Test {
 protected:
  void Show(int width, int height) {
    TForm_Main& w = *f.window;
    PixelBuffer image = NewPixelBuffer(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Row(image, y)[x] = UnpackTriple(PackColor(x % 256, y % 256, 7));
    w.Image1->SetBuffer(image);
    ShowActualSize(*w.Image1);
    // The mask pane is rebuilt to match the new main image.
    ResetMaskPane(*w.Image1, *w.Image2);
    // A zero width and height means there is no crop area yet, and a cleared CropDragging means no
    // drag is in progress.
    w.CropWidth = w.CropHeight = 0;
    w.CropDragging = false;
  }
  TForm_Main& W() { return *f.window; }
  // Keys go to the focused widget, or to the window itself when nothing has focus.
  QWidget* KeyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : f.window.get();
  }
  // Reads a crop-pane pixel as a packed colour, to compare with PackColor of the expected source
  // position.
  PackedColor CropPixel(int x, int y) { return PackTriple(Row(W().Snipview->Buffer(), y)[x]); }
  void SetCrop(int x0, int y0, int w, int h) {
    W().CropOrigin = QPoint(x0, y0);
    W().CropWidth = w;
    W().CropHeight = h;
  }

  MainWindowFixture f;
};

TEST_F(CropAreaTest, RightDragUpAndLeftCropsTheNormalisedRectangle) {
  Show(320, 240);
  QTest::mousePress(W().Image2, Qt::RightButton, {}, QPoint(100, 80));
  // The origin becomes (99, 80), the position of the first move, not the press point.
  QTest::mouseMove(W().Image2, QPoint(99, 80));  // the first move fixes the origin
  QTest::mouseMove(W().Image2, QPoint(60, 50));
  EXPECT_EQ(W().Label2->text(), "org x: 99 y: 80");
  // Size is end minus origin: 60 - 99 = -39 and 50 - 80 = -30, and the ratio 39 / 30 prints as
  // 1.30.
  EXPECT_EQ(W().Label_size->text(), "-39*-30 x:y=1.30");
  QTest::mouseRelease(W().Image2, Qt::RightButton, {}, QPoint(60, 50));

  EXPECT_EQ(W().CropWidth, -39);
  EXPECT_EQ(W().CropHeight, -30);
  // The negative size is kept in the fields, but the cropped buffer is the normalised 39 x 30
  // rectangle starting at (60, 50).
  ASSERT_EQ(W().Snipview->Buffer().size(), QSize(39, 30));
  EXPECT_EQ(CropPixel(0, 0), PackColor(60, 50, 7));
  EXPECT_FALSE(W().CropDragging);
  EXPECT_EQ(W().Snipview->Hint(), Fmt("%3.2f%%", W().CropRate * 100));
  // The red frame on the mask, everything else white (transparent).
  EXPECT_EQ(W().Image2->Canvas().Pixel(60, 65), clRed);
  EXPECT_EQ(W().Image2->Canvas().Pixel(80, 65), clWhite);
}

TEST_F(CropAreaTest, SmallDragsDoNotChangeTheSize) {
  Show(320, 240);
  QTest::mousePress(W().Image2, Qt::RightButton, {}, QPoint(100, 80));
  QTest::mouseMove(W().Image2, QPoint(100, 80));
  // A move of only 3 pixels each way is too small to set a size.
  QTest::mouseMove(W().Image2, QPoint(103, 83));  // 3 pixels: no size yet
  EXPECT_EQ(W().CropWidth, 0);
  EXPECT_EQ(W().CropHeight, 0);
}

TEST_F(CropAreaTest, ClickWithoutDragMovesTheAreaAndKeepsItsSize) {
  Show(320, 240);
  SetCrop(10, 10, 100, 50);
  QTest::mouseClick(W().Image2, Qt::RightButton, {}, QPoint(200, 150));
  EXPECT_EQ(W().CropOrigin, QPoint(200, 150));
  ASSERT_EQ(W().Snipview->Buffer().size(), QSize(100, 50));
  EXPECT_EQ(CropPixel(0, 0), PackColor(200, 150, 7));
  // The last pixel comes from (299, 199), and 299 % 256 = 43.
  EXPECT_EQ(CropPixel(99, 49), PackColor(299 % 256, 199, 7));
}

TEST_F(CropAreaTest, ClickOnAFreshImageCropsNothing) {
  Show(320, 240);
  const QSize startPicture = W().Snipview->Buffer().size();
  QTest::mouseClick(W().Image2, Qt::RightButton, {}, QPoint(50, 40));
  EXPECT_EQ(W().Snipview->Buffer().size(), startPicture);
  // With no crop area, a click leaves the crop pane at its starting 146 x 142 picture.
  EXPECT_EQ(startPicture, QSize(146, 142));
}

// Each case starts from width 40 and height 40. Shift+Left takes 3 off the width but not below 10,
// so 12 and 10 both give 10, and a negative width -20 also becomes 10. Right adds 3, Up takes 3
// off the height, and Down adds 3.
TEST_F(CropAreaTest, ShiftArrowsResizeByThreeAndNeverBelowTen) {
  Show(320, 240);
  const struct {
    int width;
    Qt::Key key;
    int expectedWidth;
    int expectedHeight;
  } cases[] = {
      {12, Qt::Key_Left, 10, 40}, {10, Qt::Key_Left, 10, 40}, {-20, Qt::Key_Left, 10, 40},
      {30, Qt::Key_Right, 33, 40}, {30, Qt::Key_Up, 30, 37},  {30, Qt::Key_Down, 30, 43},
  };
  for (const auto& c : cases) {
    SetCrop(50, 50, c.width, 40);
    QTest::keyClick(KeyTarget(), c.key, Qt::ShiftModifier);
    EXPECT_EQ(W().CropWidth, c.expectedWidth) << c.width;
    EXPECT_EQ(W().CropHeight, c.expectedHeight) << c.width;
    EXPECT_EQ(W().Snipview->Buffer().size(), QSize(c.expectedWidth, c.expectedHeight));
  }
}

TEST_F(CropAreaTest, HeldCtrlArrowAcceleratesAndReleaseResets) {
  Show(320, 240);
  SetCrop(20, 30, 40, 40);
  // Four presses without a release count as a held key, and each step grows by one: 1 + 2 + 3 + 4
  // = 10 pixels.
  for (int repeat = 0; repeat < 4; ++repeat)
    QTest::keyPress(KeyTarget(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(W().CropOrigin, QPoint(30, 30));  // 1 + 2 + 3 + 4
  EXPECT_EQ(W().ArrowRepeatCount, 3);
  // Releasing the key resets the repeat counter and the drag-mode key, so the next step is 1
  // again.
  QTest::keyRelease(KeyTarget(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(W().ArrowRepeatCount, 0);
  EXPECT_EQ(W().DragModeKey, 0);
  QTest::keyClick(KeyTarget(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(W().CropOrigin, QPoint(30, 29));
  EXPECT_EQ(CropPixel(0, 0), PackColor(30, 29, 7));
}

TEST_F(CropAreaTest, MovesStopAtTheImageEdges) {
  Show(640, 480);
  SetCrop(590, 100, 50, 40);
  // A zero move still clamps and commits; the area already ends exactly at the right edge, 590 +
  // 50 = 640.
  W().Action_crap_moveExecute(0, 0);
  EXPECT_EQ(W().CropOrigin.x() + W().CropWidth, 640);
  // One more pixel to the right is pushed back, and the origin ends at 589.
  W().Action_crap_moveExecute(1, 0);
  EXPECT_EQ(W().CropOrigin.x(), 589);  // the end went to 639
  // A large negative move clamps the origin to the top-left corner.
  W().Action_crap_moveExecute(-2000, -2000);
  EXPECT_EQ(W().CropOrigin, QPoint(0, 0));
}

TEST_F(CropAreaTest, JoystickPadMovesFasterTheFartherItIsDragged) {
  Show(320, 240);
  SetCrop(100, 100, 20, 20);
  QTest::mousePress(W().Chart1, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(W().Timer1->isActive());
  // Pressing the pad starts the repeat timer at 100 ms.
  EXPECT_EQ(W().Timer1->interval(), 100);
  // The drag is measured from the press point, and 15 and 20 pixels map to an offset of 3 and 4.
  QTest::mouseMove(W().Chart1, QPoint(55, 60));  // 15 and 20 pixels: offset (3, 4)
  EXPECT_EQ(W().Label1->text(), "x: 3, Y: 4");
  EXPECT_EQ(W().Timer1->interval(), 43);  // Round(300 / 7)
  // Calling the tick by hand moves the area once by the offset: (100, 100) becomes (103, 104).
  W().Timer1Timer();
  EXPECT_EQ(W().CropOrigin, QPoint(103, 104));
  EXPECT_TRUE(W().Timer1->isActive());
  QTest::mouseRelease(W().Chart1, Qt::LeftButton, {}, QPoint(55, 60));
  EXPECT_FALSE(W().Timer1->isActive());
  EXPECT_EQ(W().Label1->text(), "x: 0, Y: 0");
}

TEST_F(CropAreaTest, CommitRerunsTheLastMeasurementAndNotifiesFollowers) {
  Show(320, 240);
  int sfrRuns = 0;
  int snrRuns = 0;
  Qt::KeyboardModifiers seen;
  // The hooks are replaced with counters, so each rerun can be seen without running a real
  // measurement.
  W().Hooks().measurements[MeasurementId::Sfr].rerunAfterCrop = [&] { ++sfrRuns; };
  W().Hooks().measurements[MeasurementId::Snr].rerunAfterCrop = [&] { ++snrRuns; };
  // The follower ORs in the Meta flag, so seeing that flag proves the follower ran, whatever
  // modifiers it was passed.
  W().Hooks().cropCommitted.push_back([&](Qt::KeyboardModifiers m) { seen = m | Qt::MetaModifier; });
  SetCrop(10, 10, 30, 30);
  W().Action_crap_moveExecute(0, 0);
  EXPECT_EQ(sfrRuns + snrRuns, 0);  // no measurement yet
  EXPECT_TRUE(seen.testFlag(Qt::MetaModifier));

  W().LastMeasurement = MeasurementId::Sfr;
  // Only the hook of the last measurement runs; the Snr counter stays 0.
  W().Action_crap_moveExecute(1, 0);
  EXPECT_EQ(sfrRuns, 1);
  EXPECT_EQ(snrRuns, 0);
}

TEST_F(CropAreaTest, CentredCropsAndTheCentralHalf) {
  Show(640, 480);
  int sfrRuns = 0;
  W().Hooks().measurements[MeasurementId::Sfr].rerunAfterCrop = [&] { ++sfrRuns; };
  W().Command("Action_Crop_45x90_center")->trigger();
  // Half of 45 is taken as 22 in integer arithmetic, so the 45 x 90 area starts at (298, 195)
  // around the centre (320, 240).
  EXPECT_EQ(W().CropOrigin, QPoint(320 - 22, 240 - 45));
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(45, 90));
  EXPECT_EQ(sfrRuns, 1);
  W().Command("Action_Crop_90x45_center")->trigger();
  EXPECT_EQ(W().CropOrigin, QPoint(320 - 45, 240 - 22));
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(90, 45));

  // The central half of the 90 x 45 area is 45 x 22, starting at column 22 and row 11. Its first
  // pixel comes from x = 275 + 22 = 297, which gives 41 after % 256, and y = 218 + 11 = 229.
  W().Command("crop50p1")->trigger();
  ASSERT_EQ(W().Snipview->Buffer().size(), QSize(45, 22));  // columns 22..66, rows 11..32
  EXPECT_EQ(CropPixel(0, 0), PackColor((320 - 45 + 22) % 256, 240 - 22 + 11, 7));
  // A displayed width of 45 for a 45-pixel buffer means the crop pane is at zoom 1.
  EXPECT_EQ(W().Snipview->DisplayedWidth(), 45);
}

TEST_F(CropAreaTest, MiddleClickResetsTheWorkspace) {
  Show(320, 240);
  int resets = 0;
  W().Hooks().workspaceReset.push_back([&] { ++resets; });
  W().PointList = {QPoint(1, 2)};
  W().Image1->SetDisplayedSize(100, 75);
  W().Image2->Canvas().SetPixel(5, 5, clRed);
  // A middle click restores zoom 100%, clears the mask and the point list, refreshes the labels
  // and calls each reset hook once.
  QTest::mouseClick(W().Image2, Qt::MiddleButton, {}, QPoint(10, 10));
  EXPECT_EQ(W().Image1->DisplayedWidth(), 320);
  EXPECT_DOUBLE_EQ(W().MainRate, 1.0);
  EXPECT_EQ(W().Label_rate->text(), "100.00%");
  EXPECT_EQ(W().Label_size->text(), "Size:  320* 240");
  EXPECT_EQ(W().Image2->Canvas().Pixel(5, 5), clWhite);
  EXPECT_TRUE(W().PointList.isEmpty());
  EXPECT_EQ(resets, 1);
}

TEST_F(CropAreaTest, DoubleClickPicksTheColourUnderTheMouse) {
  Show(320, 240);
  // A double click picks the gradient colour at (33, 44), which is (33, 44, 7), into the spin
  // boxes and the edits.
  QTest::mouseDClick(W().Image2, Qt::RightButton, {}, QPoint(33, 44));
  EXPECT_EQ(W().UpDown_R->value(), 33);
  EXPECT_EQ(W().UpDown_G->value(), 44);
  EXPECT_EQ(W().UpDown_B->value(), 7);
  EXPECT_EQ(W().Edit_G->text(), "44");
}

TEST_F(CropAreaTest, ViewKeysAndPointKey) {
  Show(320, 240);
  QTest::mouseMove(W().Image2, QPoint(12, 34));
  EXPECT_EQ(W().CurrentPoint, QPoint(12, 34));
  EXPECT_EQ(W().Label_crop_image_xy->text(), "x: 12 y: 34");
  // While 1 is held the mask pane is hidden; while 2 is held the main pane is hidden and the mask
  // made opaque; each release restores them.
  QTest::keyPress(KeyTarget(), Qt::Key_1);
  EXPECT_FALSE(W().Image2->isVisible());
  QTest::keyRelease(KeyTarget(), Qt::Key_1);
  EXPECT_TRUE(W().Image2->isVisible());
  QTest::keyPress(KeyTarget(), Qt::Key_2);
  EXPECT_FALSE(W().Image1->isVisible());
  EXPECT_FALSE(W().Image2->Transparent());
  QTest::keyRelease(KeyTarget(), Qt::Key_2);
  EXPECT_TRUE(W().Image1->isVisible());
  EXPECT_TRUE(W().Image2->Transparent());
  // P appends the current mouse point to the point list.
  QTest::keyClick(KeyTarget(), Qt::Key_P);
  EXPECT_EQ(W().PointList, QVector<QPoint>{QPoint(12, 34)});
  QTest::keyPress(KeyTarget(), Qt::Key_Shift);
  // Shift sets the drag-mode key to 16 only while it is held.
  EXPECT_EQ(W().DragModeKey, 16);
  QTest::keyRelease(KeyTarget(), Qt::Key_Shift);
  EXPECT_EQ(W().DragModeKey, 0);
}

TEST_F(CropAreaTest, WheelZoomsThePaneUnderTheMouseAndAltScalesTheWindow) {
  Show(320, 240);
  W().MainRate = 1.0;
  const QPoint inMain = W().ScrollBox1->viewport()->mapToGlobal(QPoint(20, 20));
  // One wheel notch of +120 zooms by 10%: 320 x 1.1 = 352, and both the main pane and the mask
  // pane follow.
  EXPECT_TRUE(W().FormMouseWheel(120, inMain, Qt::NoModifier));
  EXPECT_DOUBLE_EQ(W().MainRate, 1.1);
  EXPECT_EQ(W().Image1->DisplayedWidth(), 352);
  EXPECT_EQ(W().Image2->DisplayedWidth(), 352);
  EXPECT_EQ(W().Label_rate->text(), "110.00%");

  W().CropRate = 1.0;
  const QPoint inCrop = W().ScrollBox2->viewport()->mapToGlobal(QPoint(5, 5));
  // Over the crop pane, -120 divides the crop zoom by 1.1, so the hint reads 90.91%.
  EXPECT_TRUE(W().FormMouseWheel(-120, inCrop, Qt::NoModifier));
  EXPECT_EQ(W().Snipview->Hint(), Fmt("%3.2f%%", 100 / 1.1));

  // Alt with the wheel scales the window, as far as the screen allows.
  const QRect screen(0, 0, 1920, 1200);
  // A fixed 1920 x 1200 screen makes the scaling checks independent of the machine running them.
  W().AvailableScreenArea = [&] { return screen; };
  W().resize(screen.width() / 2, W().height());
  EXPECT_TRUE(W().FormMouseWheel(120, inCrop, Qt::AltModifier));
  // Alt with the wheel scales the window by 1.2: 960 x 1.2 = 1152, within 2 pixels.
  EXPECT_NEAR(W().width(), screen.width() / 2 * 1.2, 2);
  // Five more steps would pass 1920 pixels, but the width must stay within the screen and the
  // frame on it.
  for (int i = 0; i < 5; ++i) W().FormMouseWheel(120, inCrop, Qt::AltModifier);
  EXPECT_LE(W().width(), screen.width());
  EXPECT_TRUE(screen.contains(W().frameGeometry()))
      << "the whole window stays on the screen: " << W().frameGeometry().x() << "," << W().frameGeometry().y() << " "
      << W().frameGeometry().width() << "x" << W().frameGeometry().height();
}

TEST_F(CropAreaTest, ScaleUpThenDownReturnsExactlyAndNoControlLeavesTheScreen) {
  const QRect screen(0, 0, 1920, 1200);
  W().AvailableScreenArea = [&] { return screen; };
  W().resize(screen.width() / 2, screen.height() / 2);
  // Events are processed and the layout activated so that the size read next is the settled one.
  QApplication::processEvents();  // the layouts settle the window's least size
  W().layout()->activate();
  const QSize size = W().size();
  const qreal points = W().font().pointSizeF();
  const int chartWidth = W().Chart1->width();
  QAction* up = W().Command("Action_scaleby_up");
  QAction* down = W().Command("Action_scaleby_down");
  // For one and then two steps, scaling up and back down must restore the size, the font and the
  // chart width exactly.
  for (int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    for (int i = 0; i < steps; ++i) up->trigger();
    EXPECT_GT(W().font().pointSizeF(), points);
    for (int i = 0; i < steps; ++i) down->trigger();
    EXPECT_EQ(W().size(), size);
    EXPECT_EQ(W().font().pointSizeF(), points);
    EXPECT_EQ(W().Chart1->width(), chartWidth);
  }
  // However often it is scaled up, every control keeps its least size on
  // the screen: the steps that would not fit are not taken.
  for (int i = 0; i < 10; ++i) up->trigger();
  EXPECT_TRUE(screen.contains(W().frameGeometry()));
  const QSize least = W().minimumSizeHint();
  EXPECT_LE(least.width(), screen.width());
  EXPECT_LE(least.height(), screen.height());
  EXPECT_EQ(W().StatusPanel1->text(), "The window cannot grow further on this screen.");
}

TEST_F(CropAreaTest, CleanMarkClearsMarksLogAndLastMeasurement) {
  Show(320, 240);
  W().Append("line");
  W().LastMeasurement = MeasurementId::Snr;
  W().PointList = {QPoint(3, 3)};
  W().Image2->Canvas().SetPixel(1, 1, clRed);
  // The clean-mark button empties the log and the point list, resets the last measurement and
  // whitens the mask.
  W().Button4Click();
  EXPECT_TRUE(W().LogLines().isEmpty());
  EXPECT_EQ(W().LastMeasurement, MeasurementId::None);
  EXPECT_TRUE(W().PointList.isEmpty());
  EXPECT_EQ(W().Image2->Canvas().Pixel(1, 1), clWhite);
}

}  // namespace
