/*
 * Tests the point commands with real mouse moves and P key presses on the mask pane, over a
 * picture whose pixel colours encode their own coordinates, so cropped pixels can be checked by
 * value. In the first test, each press adds a point, and the number of points held decides what is
 * measured and drawn: a position, a distance and angle, a circle, a crossing, then a polyline. The
 * other tests set PointList directly and trigger commands by name. They compare the lines LinesOf
 * captures from the log and the colours of chosen mask pixels.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

#include "app/geometry/point_commands.h"
#include "app/app_test_support.h"
#include "panes/pane_ops.h"

namespace {

// Cyan, the colour the box around the points is drawn in.
constexpr PackedColor kAqua = PackColor(0, 255, 255);

// A 320 x 240 picture at zoom 1 whose pixel (x, y) is (x, y, 7) (mod 256),
// with a blank mask over it.
class PointWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Red is x mod 256 and green is y mod 256, so x from 256 to 319 wraps around. Blue is fixed at
    // 7.
    PixelBuffer image = NewPixelBuffer(320, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) Row(image, y)[x] = UnpackTriple(PackColor(x % 256, y % 256, 7));
    W().Image1->SetBuffer(image);
    // At actual size, mouse positions on the mask pane equal picture coordinates, so press
    // positions can be written as pixel coordinates.
    ShowActualSize(*W().Image1);
    // A blank mask the size of the picture, so any coloured mask pixel comes from the command
    // under test.
    ResetMaskPane(*W().Image1, *W().Image2);
  }
  TForm_Main& W() { return *f.window; }
  PointCommands& Points() { return CommandsOf<PointCommands>(W()); }
  // Points at (x, y) of the mask pane and presses P.
  void PressP(int x, int y) {
    QTest::mouseMove(W().Image2, QPoint(x, y));
    KeyP();
  }
  void KeyP() {
    // The key goes to whichever widget has focus, falling back to Image2 when none does.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : W().Image2, Qt::Key_P);
  }
  void Trigger(const char* name) {
    QAction* action = W().Command(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  // The lines a step appends to the log.
  QStringList LinesOf(const std::function<void()>& step) {
    // The log only grows during a test, so the slice after the old size is exactly what the step
    // added.
    const qsizetype before = W().LogLines().size();
    step();
    return W().LogLines().mid(before);
  }
  PackedColor MaskPixel(int x, int y) { return W().Image2->Canvas().Pixel(x, y); }
  int MaskPixelsOf(PackedColor colour) {
    int count = 0;
    for (int y = 0; y < W().Image2->BufferHeight(); ++y)
      for (int x = 0; x < W().Image2->BufferWidth(); ++x) count += MaskPixel(x, y) == colour;
    return count;
  }

  MainWindowFixture f;
};

TEST_F(PointWindowTest, EachPressMeasuresWhatItsCountAllows) {
  W().PointList = {QPoint(1, 1), QPoint(2, 2)};
  Trigger("ClearArray1");
  EXPECT_TRUE(W().PointList.isEmpty());
  // The swatch holds the colour the cursor readout picked up last.
  QTest::mouseMove(W().Image2, QPoint(100, 100));
  QPalette swatch = W().Shape1->palette();
  swatch.setColor(QPalette::Window, QColor(1, 2, 3));
  W().Shape1->setPalette(swatch);
  EXPECT_EQ(LinesOf([&] { KeyP(); }), QStringList{"[100,100]"});
  EXPECT_EQ(W().Edit_R->text(), "1");
  EXPECT_EQ(W().UpDown_G->value(), 2);
  EXPECT_EQ(W().UpDown_B->value(), 3);

  // The distance is sqrt(40² + 20²) = 44.72136. The angle is -atan(20 / 40) = -26.57°, negative
  // because y grows downwards.
  EXPECT_EQ(LinesOf([&] { PressP(140, 120); }),
            (QStringList{"num of point:  2", "point: 0 [100,100] L:0.00000", "point: 1 [140,120] L:44.72136",
                         "L: 44.72136", "angle: -26.57"}));
  EXPECT_EQ(MaskPixel(120, 110), clRed);  // the line between the two points
  EXPECT_EQ(MaskPixelsOf(clBlue), 0);     // no circle before the third press

  // The circle through (100, 100), (140, 120) and (100, 140) has centre (115, 120) and radius 25.
  // Its offset from the frame centre (160, 120) is (-45, 0).
  EXPECT_EQ(LinesOf([&] { PressP(100, 140); }),
            (QStringList{"center[115,120],r:25.00", "Eccentric Distance[-45,  0], d:45.00"}));
  EXPECT_GT(MaskPixelsOf(clBlue), 100);
  EXPECT_EQ(MaskPixel(115, 112), clWhite);  // inside the circle, not filled
  EXPECT_EQ(MaskPixel(160, 120), clGreen);  // the frame centre's cross

  EXPECT_EQ(LinesOf([&] { PressP(110, 120); }), (QStringList{"criss point: x= 116.00 y= 108.00 ", "angle: 90.00"}));
  EXPECT_EQ(MaskPixelsOf(clBlue), 0);       // the mask was reset
  EXPECT_EQ(MaskPixel(116, 108), clGreen);  // the crossing's cross
  EXPECT_EQ(MaskPixel(105, 130), clRed);    // the second line
  EXPECT_GT(MaskPixelsOf(clYellow), 3);     // dash-dot on from its end to the crossing

  // From the fifth press on, each press lists points. The fifth lists all of them, and later
  // presses list only the new one.
  EXPECT_EQ(LinesOf([&] { PressP(50, 50); }),
            (QStringList{"Point: 0 [100,100]", "Point: 1 [140,120]", "Point: 2 [100,140]", "Point: 3 [110,120]",
                         "Point: 4 [ 50, 50]"}));
  EXPECT_EQ(MaskPixelsOf(clGreen), 0);  // the polyline only
  EXPECT_EQ(MaskPixel(120, 110), clRed);
  EXPECT_EQ(LinesOf([&] { PressP(60, 50); }), QStringList{"Point: 5 [ 60, 50]"});
  EXPECT_EQ(MaskPixel(55, 50), clRed);
  EXPECT_EQ(W().PointList.size(), 6);
}

TEST_F(PointWindowTest, ThirdPointOnTheLineOfTheFirstTwoDrawsNoCircle) {
  PressP(10, 10);
  PressP(20, 20);
  EXPECT_EQ(LinesOf([&] { PressP(30, 30); }), QStringList{"no circle: the three points lie on one line"});
  EXPECT_EQ(MaskPixelsOf(clBlue), 0);
}

TEST_F(PointWindowTest, SmiaTvDistortion) {
  // A1 = 112 - 10 = 102 on the left, A2 = 102 on the right, and B = 111 - 11 = 100 in the middle.
  // ((A1 + A2) / 2 - B) / B = 2%, and the positive sign is reported as pincushion.
  W().PointList = {{10, 10}, {10, 112}, {210, 10}, {210, 112}, {110, 11}, {110, 111}};
  EXPECT_EQ(LinesOf([&] { Trigger("SMIATVDistortion1"); }),
            (QStringList{"6", "A1:102.00, A2:102.00, B:100.00", "Distortion: 2.00%", "Pincushion Distortion"}));
  EXPECT_EQ(MaskPixel(10, 60), clRed);    // side height
  EXPECT_EQ(MaskPixel(110, 60), clBlue);  // centre height

  ResetMaskPane(*W().Image1, *W().Image2);
  // With one point too few, the command logs a notice and leaves the freshly reset mask blank.
  W().PointList.resize(5);
  EXPECT_EQ(LinesOf([&] { Trigger("SMIATVDistortion1"); }),
            QStringList{"SMIA TV Distortion needs 6 points, the point list holds 5"});
  EXPECT_EQ(MaskPixelsOf(clWhite), 320 * 240);
}

TEST_F(PointWindowTest, RegressionLineWithItsPerpendiculars) {
  // All three points lie on y = x + 1, so the slope and intercept are 1 and the distances are 0.
  // The logged angle is -45° because y grows downwards.
  W().PointList = {{0, 1}, {10, 11}, {20, 21}};
  EXPECT_EQ(LinesOf([&] { Trigger("linearequations1"); }),
            (QStringList{"[  0   1]~[238 239] ", "Y=(1.0)*X + 1.0  ", "angle: -45.00", "p0 distance =0.0",
                         "p0 distance =0.0", "p0 distance =0.0"}));
  EXPECT_EQ(MaskPixel(100, 101), clLime);
  EXPECT_GT(MaskPixelsOf(clRed), 10);  // the crosses at the points

  // Equal x for all points makes the slope undefined, so the command refuses with a notice instead
  // of drawing.
  W().PointList = {{30, 0}, {30, 50}};
  EXPECT_EQ(LinesOf([&] { Trigger("linearequations1"); }),
            QStringList{"no regression line: all points have the same x"});
}

TEST_F(PointWindowTest, SelfChecksAndTheCircleHint) {
  // Both commands report through information prompts rather than the log.
  Trigger("twolinesgetcrosspoint1");
  Trigger("drawcircleby3point1");
  EXPECT_EQ(f.prompts->informations,
            (QStringList{"x= -0.50 y= 2.50 ",
                         "on image area,  press keyboard \"P\" three times in different position. System will draw "
                         "a circle base on those point."}));
  EXPECT_EQ(LinesOf([&] { Trigger("N22"); }), (QStringList{"new position:x: 60 , y: 60   w: 20 , h: 10",
                                                             "new position:x: 59 , y: 70   w: 22 , h: 11"}));
}

TEST_F(PointWindowTest, CropPolygonUntrimmedAndTrimmed) {
  W().PointList = {{10, 10}, {50, 10}, {30, 40}};
  EXPECT_EQ(LinesOf([&] { Trigger("Action_Crop_Polygon"); }), QStringList{"[(10,10),(50,10),(30,40)]"});
  // The untrimmed crop keeps the whole 320 x 240 frame. Pixels inside the triangle keep their
  // colour, and those outside become black.
  const PixelBuffer& whole = W().Snipview->Buffer();
  ASSERT_EQ(whole.size(), QSize(320, 240));
  EXPECT_EQ(PackTriple(Row(whole, 20)[30]), PackColor(30, 20, 7));
  EXPECT_EQ(PackTriple(Row(whole, 100)[100]), clBlack);
  EXPECT_GT(MaskPixelsOf(clRed), 50);   // the outline
  EXPECT_GT(MaskPixelsOf(kAqua), 20);   // the box

  EXPECT_EQ(LinesOf([&] { Trigger("CropPolygonandResize1"); }), QStringList{"[(10,10),(50,10),(30,40)]"});
  const PixelBuffer& box = W().Snipview->Buffer();
  // The trimmed crop is the points' bounding box, x 10 to 50 and y 10 to 40 inclusive, so 41 x 31.
  // Box pixel (20, 10) is picture pixel (30, 20).
  ASSERT_EQ(box.size(), QSize(41, 31));
  EXPECT_EQ(PackTriple(Row(box, 10)[20]), PackColor(30, 20, 7));
}

TEST_F(PointWindowTest, PolygonAndTextCommandsWithoutPointsOnlyGiveANotice) {
  // A 5 x 5 buffer set beforehand shows the refused crops left Snipview alone.
  W().Snipview->SetBuffer(NewPixelBuffer(5, 5));
  const QString notice = "The point list is empty: point at the image and press P to add points";
  for (const char* command : {"Action_Crop_Polygon", "CropPolygonandResize1", "PointArraytoString1"})
    EXPECT_EQ(LinesOf([&] { Trigger(command); }), QStringList{notice}) << command;
  W().PointList = {{10, 10}, {50, 10}};
  EXPECT_EQ(LinesOf([&] { Trigger("Action_Crop_Polygon"); }),
            QStringList{"A polygon needs at least 3 points, the point list holds 2"});
  // Besides the notice, the refusals leave the crop pane, the mask and the stored point text as
  // they were.
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(5, 5));
  EXPECT_EQ(MaskPixelsOf(clWhite), 320 * 240);
  EXPECT_TRUE(Points().PointString.isEmpty());
}

TEST_F(PointWindowTest, PointTextWrittenAndReadBack) {
  W().PointList = {{10, 10}, {50, 10}, {30, 40}};
  // The text lists the points in order and is stored in PointString, which the parse command reads
  // back below.
  EXPECT_EQ(LinesOf([&] { Trigger("PointArraytoString1"); }),
            (QStringList{"[(10,10),(50,10),(30,40)]", "upper-left[10,10], lower-right[50,40] "}));
  EXPECT_EQ(Points().PointString, "[(10,10),(50,10),(30,40)]");
  EXPECT_GT(MaskPixelsOf(kAqua), 20);
  EXPECT_EQ(LinesOf([&] { Trigger("ParsePointsstring1"); }),
            (QStringList{"Point 1: (10, 10)", "Point 2: (50, 10)", "Point 3: (30, 40)"}));
  EXPECT_EQ(W().PointList.size(), 3);
}

TEST_F(PointWindowTest, ReadingWithoutTextUsesTheSampleText) {
  // With no stored text, parsing falls back to a built-in sample string and logs it before its
  // points.
  EXPECT_EQ(LinesOf([&] { Trigger("ParsePointsstring1"); }),
            (QStringList{"Fake string", "Fake string: [(100, 50), (200, 80), (150, 150), (50, 100),]",
                         "Point 1: (100, 50)", "Point 2: (200, 80)", "Point 3: (150, 150)", "Point 4: (50, 100)"}));
}

TEST_F(PointWindowTest, ABrokenPointTextIsRefusedWithAMessage) {
  W().PointList = {{1, 1}};
  for (const auto& [text, message] :
       {std::pair{"[(1,2),(3]", "The point text ends with an x without its y: '(3'"},
        std::pair{"[(1,x)]", "'x' is not a valid integer value"}}) {
    // Each broken text goes to the error prompt, not the log, and stays in PointString as it was.
    Points().PointString = text;
    f.prompts->errors.clear();
    EXPECT_TRUE(LinesOf([&] { Trigger("ParsePointsstring1"); }).isEmpty());
    EXPECT_EQ(f.prompts->errors, QStringList{message});
    EXPECT_EQ(Points().PointString, text);
  }
  // Neither broken text changes the point list.
  EXPECT_EQ(W().PointList, QVector<QPoint>{QPoint(1, 1)});
}

}  // namespace
