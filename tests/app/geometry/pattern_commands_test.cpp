/*
 * Tests the pattern commands by triggering their actions by name and comparing the main pane
 * (Image1) or the mask pane (Image2) with a buffer drawn directly by the same library routines.
 * Cases rebuild the picture with Show before each trigger, so earlier drawings do not leak into
 * the next comparison. Where a command takes its centre from the point list, the tests also check
 * how point 0 is read and whether the list is rewritten. The last test runs a set of commands on a
 * 1 x 1 picture and on an empty one, checking only that sizes hold and no error prompt appears.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>

#include "app/geometry/pattern_commands.h"
#include "app/app_test_support.h"
#include "geometry/fisheye_centre.h"
#include "geometry/fisheye_chart.h"
#include "geometry/test_patterns.h"
#include "panes/pane_ops.h"

namespace {

PixelBuffer White(int width, int height) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  buffer.fill(Qt::white);
  return buffer;
}

class PatternWindowTest : public ::testing::Test {
 protected:
  TForm_Main& W() { return *f.window; }
  void Show(const PixelBuffer& picture) { ShowPicture(W(), picture); }
  // EXPECT_NE records a missing action name but still returns null, so Trigger skips the call and
  // the test goes on to report its other checks.
  QAction* Action(const QString& name) {
    QAction* action = W().Command(name);
    EXPECT_NE(action, nullptr) << name.toStdString();
    return action;
  }
  void Trigger(const QString& name) {
    if (QAction* action = Action(name)) action->trigger();
  }
  // The mask pane is Image2 and the main picture is Image1; both return references into the panes,
  // valid until the next Show.
  const PixelBuffer& Mask() { return W().Image2->Buffer(); }
  const PixelBuffer& Main() { return W().Image1->Buffer(); }
  // The count uses exact packed-colour equality, so anti-aliased or blended pixels of a similar
  // colour are not counted.
  int CountOf(const PixelBuffer& buffer, PackedColor colour) {
    int count = 0;
    for (int y = 0; y < buffer.height(); ++y)
      for (int x = 0; x < buffer.width(); ++x) count += PixelAt(buffer, x, y) == colour;
    return count;
  }

  MainWindowFixture f;
};

TEST_F(PatternWindowTest, DivisionMenuDrawsTheCheckedGrid) {
  Show(White(1920, 1080));
  // Each axis has one item per division caption, named Division_<axis>_<caption>. By default only
  // "4" is checked on X and "3" on Y.
  for (const char* axis : {"X", "Y"})
    for (const QString& caption : PatternCommands::DivisionCaptions()) {
      QAction* item = Action(QString("Division_%1_%2").arg(axis, caption));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text(), caption);
      EXPECT_EQ(item->isChecked(), caption == (QString(axis) == "X" ? "4" : "3")) << axis << caption.toStdString();
    }
  EXPECT_TRUE(Action("center1")->isChecked());
  Trigger("Draw2");
  PixelBuffer expected = White(1920, 1080);
  // The reference grid uses the defaults: 4 columns, 3 rows, pen 2, red, centred.
  DrawGrid(expected, 4, 3, 2, clRed, true);
  EXPECT_EQ(Mask(), expected);

  // One radio item per axis; the mask is not reset before drawing.
  Trigger("Division_X_12");
  Trigger("Division_Y_1");
  EXPECT_FALSE(Action("Division_X_4")->isChecked());
  // Triggering the checkable centre item toggles it off, so the second grid is drawn without
  // centring.
  Trigger("center1");
  EXPECT_FALSE(Action("center1")->isChecked());
  Trigger("Draw2");
  // The new grid is drawn over the old one in |expected| because Draw2 draws onto the existing
  // mask.
  DrawGrid(expected, 12, 1, 2, clRed, false);
  EXPECT_EQ(Mask(), expected);
}

TEST_F(PatternWindowTest, StitchingPresets) {
  // Each preset records the grid the action should draw: columns, rows, colour, centred flag, and
  // whether the mask is cleared first.
  const struct {
    const char* name;
    int columns, rows;
    PackedColor colour;
    bool centred, reset;
  } presets[] = {
      {"ActionList_Stitching_4_center", 4, 4, clRed, true, true},
      {"ActionList_Stitching_4_avg", 4, 4, clRed, false, true},
      {"ActionList_Stitching_3_center", 3, 1, clRed, false, true},
      {"ActionList_Stitching_2_center", 2, 2, clRed, true, true},
      {"ActionList_Stitching_2_avg", 2, 1, clRed, false, true},
      {"Stitching16x9center1", 16, 9, clGreen, true, false},
      {"Stitching16x9avg1", 16, 9, clRed, false, false},
  };
  for (const auto& p : presets) {
    SCOPED_TRACE(p.name);
    Show(White(640, 360));
    // A black dot on the mask before the trigger survives only for presets that do not clear the
    // mask, which is how |reset| is told apart.
    W().Image2->Buffer().setPixelColor(5, 7, Qt::black);
    Trigger(p.name);
    PixelBuffer expected = White(640, 360);
    if (!p.reset) expected.setPixelColor(5, 7, Qt::black);
    // All presets draw with pen 4, unlike Draw2's pen 2.
    DrawGrid(expected, p.columns, p.rows, 4, p.colour, p.centred);
    EXPECT_EQ(Mask(), expected);
  }
}

TEST_F(PatternWindowTest, IdentificationPatternsTakeTheirCentreFromPointZero) {
  // The |said| lines come before the pattern routine's own log lines in the window log.
  const struct {
    const char* name;
    QVector<QPoint> points;
    QPoint centre;
    QStringList said;  // which point the pattern used, before its own lines
  } cases[] = {
      {"fillARC1", {}, kIdentification1Centre,
       {"Identification pattern 1 centred on the default centre (400, 300), not on a marked point"}},
      {"fillARC1", {{900, 500}}, {900, 500},
       {"Identification pattern 1 centred on point 0 (900, 500) of the point list (1 point)"}},
      {"fillARC1", {{2000, 500}, {7, 7}}, {2000, 500},
       {"Identification pattern 1 centred on point 0 (2000, 500) of the point list (2 points)",
        "Identification pattern 1: the centre lies outside the 1600*900 picture"}},
      {"IdenPoint21", {}, kIdentification2Centre,
       {"Identification pattern 2 centred on the default centre (1200, 400), not on a marked point"}},
      {"IdenPoint21", {{300, 500}}, kIdentification2Centre,
       {"Identification pattern 2 centred on the default centre (1200, 400), not on a marked point"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show(White(1600, 900));
    W().PointList = c.points;
    Trigger(c.name);
    PixelBuffer expected = White(1600, 900);
    StringListLog log;
    // The reference is drawn with a separate log, so the window log must equal the command's
    // announcement followed by exactly the routine's lines.
    if (QString(c.name) == "fillARC1")
      DrawIdentificationPattern1(expected, log, c.centre);
    else
      DrawIdentificationPattern2(expected, log, c.centre);
    EXPECT_EQ(Main(), expected);
    EXPECT_EQ(W().LogLines(), c.said + log.Lines());
    // Neither identification pattern changes the point list.
    EXPECT_EQ(W().PointList, c.points);
  }
}

TEST_F(PatternWindowTest, StarAroundPointZeroOrTheFrameCentre) {
  const struct {
    QVector<QPoint> before, after;
    QPoint centre;
    const char* said;
  } cases[] = {
      {{}, {}, {320, 180}, "Star pattern centred on the default centre (320, 180), not on a marked point"},
      {{{0, 40}, {5, 5}}, {{320, 180}, {5, 5}}, {320, 180},
       "Star pattern centred on point 0 (320, 180) of the point list (2 points)"},
      {{{100, 90}}, {{100, 90}}, {100, 90}, "Star pattern centred on point 0 (100, 90) of the point list (1 point)"},
  };
  for (const auto& c : cases) {
    Show(White(640, 360));
    W().PointList = c.before;
    Trigger("Drawstarfocuspattern1");
    PixelBuffer expected = White(640, 360);
    DrawStarPattern(expected, 180, c.centre, 30, clWhite, clBlack);
    EXPECT_EQ(Main(), expected);
    EXPECT_EQ(W().PointList, c.after);
    EXPECT_EQ(W().LogLines(), QStringList{c.said});
  }
}

TEST_F(PatternWindowTest, QuadrilateralFromFourPoints) {
  // Without four points: the demonstration chart on a new white picture.
  Show(White(320, 200));
  // With an empty point list the command replaces the 320 x 200 picture with a 1920 x 1080
  // demonstration chart and resizes the mask to match.
  Trigger("quadrilateralpolygon1");
  PixelBuffer demo = White(1920, 1080);
  DrawSlantedSquares(demo, 430, 570, 490, 510, clBlack);
  EXPECT_EQ(Main(), demo);
  EXPECT_EQ(Mask().size(), QSize(1920, 1080));

  // Four points in any order: the outline in blue, the two lines in lime.
  PixelBuffer photo = PictureOf(800, 600, [](int x, int y) { return PackColor(x % 200, y % 200, 90); });
  Show(photo);
  W().PointList = {{700, 420}, {100, 100}, {700, 300}, {100, 320}};
  Trigger("quadrilateralpolygon1");
  // The expected quadrilateral comes from the library call on the same points, with a throwaway
  // log. Its points come back sorted by x and then y.
  const auto q = [] {
    StringListLog log;
    return SlantedQuadrilateralOf(log, {{700, 420}, {100, 100}, {700, 300}, {100, 320}}, 800);
  }();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->points, (QVector<QPoint>{{100, 100}, {100, 320}, {700, 300}, {700, 420}}));
  PixelBuffer expected = White(800, 600);
  DrawSlantedSquares(expected, q->yA0, q->yB0, q->yAW, q->yBW, clBlack);
  EXPECT_EQ(Main(), expected);
  EXPECT_GT(CountOf(Mask(), clBlue), 0);
  EXPECT_GT(CountOf(Mask(), clLime), 0);
  // A successful quadrilateral logs nothing.
  EXPECT_TRUE(W().LogLines().isEmpty());
}

// A refused quadrilateral leaves the picture and the mask as they were.
TEST_F(PatternWindowTest, RefusedQuadrilateralLeavesThePicture) {
  const PixelBuffer photo = PictureOf(800, 600, [](int x, int y) { return PackColor(x % 200, y % 200, 90); });
  const struct {
    QVector<QPoint> points;
    const char* line;
  } cases[] = {
      {{{100, 100}, {100, 300}, {100, 400}, {700, 500}},
       "Quadrilateral_polygon: a side is vertical (points of equal x), nothing drawn"},
      {{{0, 100}, {0, 300}, {800, 400}, {800, 400}},
       "Quadrilateral_polygon: the two lines must lie at least one pixel apart at both image edges, nothing drawn"},
  };
  for (const auto& c : cases) {
    Show(photo);
    W().PointList = c.points;
    Trigger("quadrilateralpolygon1");
    EXPECT_EQ(Main(), photo);
    // All 800 * 600 mask pixels stay white, so nothing of the refused outline was drawn.
    EXPECT_EQ(CountOf(Mask(), clWhite), 800 * 600);
    EXPECT_EQ(W().LogLines(), QStringList{c.line});
  }
}

TEST_F(PatternWindowTest, BoxesAndCrosses) {
  Show(White(800, 640));
  Trigger("test2");
  EXPECT_EQ(PixelAt(Mask(), 50, 50), clRed);
  EXPECT_EQ(PixelAt(Mask(), 100, 100), clWhite);

  Show(White(800, 640));
  Trigger("DrawBoxandCrosswithcolorandwidthimage21");
  // The picture centre is (400, 320), so the box's top side at y 250 lies 70 above it.
  EXPECT_EQ(PixelAt(Mask(), 400, 250), clBlue);  // the top side, 70 above the centre
  EXPECT_EQ(PixelAt(Mask(), 400, 320), clLime);  // the cross's middle
  EXPECT_EQ(PixelAt(Mask(), 440, 360), clLime);

  // Ten rectangles, 100 + 20 i around the centre, pen style number i:
  // solid (0) covers its whole top side, clear (5) draws nothing, and the
  // tenth (style 9) draws solid.
  Show(White(800, 640));
  Trigger("DrawBoxandCrosswithcolorandwidthimage22");
  // topSideGreen counts green on row 320 - d over the 2d pixels from x 400 - d. A solid side gives
  // 2d: 200 for i = 0 and 560 for i = 9. A dashed side gives fewer.
  auto topSideGreen = [&](int i) {
    const int d = 100 + 20 * i;
    int green = 0;
    for (int x = 400 - d; x < 400 + d; ++x) green += PixelAt(Mask(), x, 320 - d) == clGreen;
    return green;
  };
  EXPECT_EQ(topSideGreen(0), 200);
  EXPECT_EQ(topSideGreen(5), 0);
  EXPECT_GT(topSideGreen(1), 0);
  EXPECT_LT(topSideGreen(1), 2 * 120);
  EXPECT_EQ(topSideGreen(9), 2 * 280);
}

TEST_F(PatternWindowTest, FishEyeSearchDrawsLogsAndReportsItsOutcome) {
  // The three dots give the centre (1010, 600). The logged radius 500.00 equals sqrt(400² + 300²)
  // from the ThreeDots arguments.
  const PixelBuffer chart = DotsChart({1920, 1080}, ThreeDots({1010, 600}, 400, 300));
  Show(chart);
  // The continuous grab reaches the command by its caption.
  QAction* search = Action("Get_FishEye_center_Pos");
  // The caption name and the object name must resolve to the same QAction for the continuous grab
  // to reach it.
  ASSERT_EQ(search, Action("FishEyecenterPos1"));
  search->trigger();
  StringListLog log;
  FindFishEyeCentre(chart, FishEyeSearchParameters(), log);
  // The window log holds the library search's lines plus one more. Only the first 11 are compared
  // with the direct run, so the 12th comes from the command.
  ASSERT_EQ(W().LogLines().size(), 12);
  EXPECT_EQ(W().LogLines().mid(0, 11), log.Lines().mid(0, 11));
  EXPECT_EQ(W().LogLines()[9], "center[ x:1010 y:600 ], r:500.00");
  // Success is reported through the action's data as true, and failure resets it to false.
  EXPECT_TRUE(search->data().toBool());
  EXPECT_GT(CountOf(Mask(), clBlue), 0);                     // the circle
  EXPECT_GT(CountOf(Mask(), PackColor(128, 0, 128)), 0);     // the search boxes
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(60, 60));   // the last refinement box
  EXPECT_EQ(PixelAt(Mask(), 1010, 600), clRed);              // the centre cross
  // This command leaves the point list untouched, unlike the point-list variant below.
  EXPECT_TRUE(W().PointList.isEmpty());

  // A portrait chart with no dots makes the search fail. The direct click method then returns
  // false as well.
  Show(DotsChart({1080, 1920}, {}));
  search->trigger();
  EXPECT_FALSE(search->data().toBool());
  EXPECT_EQ(W().LogLines(), QStringList{"cant't find center"});
  EXPECT_FALSE(CommandsOf<PatternCommands>(W()).FishEyecenterPos1Click());
}

TEST_F(PatternWindowTest, PointListVariantWritesItsMarksAsPointsZeroToTwo) {
  const std::vector<QPoint> dots = ThreeDots({960, 540}, 440, 300);
  const PixelBuffer chart = DotsChart({1920, 1080}, dots);
  QAction* variant = Action("Fine3Pointtodrawcircle1");
  EXPECT_EQ(variant->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_EQ(variant->text(), "Fine 3 Point to draw circle");
  const struct {
    QVector<QPoint> before, after;
  } cases[] = {
      {{}, {dots[0], dots[1], dots[2]}},
      {{{1, 1}}, {dots[0], dots[1], dots[2]}},
      {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {dots[0], dots[1], dots[2], {4, 4}, {5, 5}}},
  };
  for (const auto& c : cases) {
    Show(chart);
    W().PointList = c.before;
    variant->trigger();
    EXPECT_TRUE(variant->data().toBool());
    EXPECT_EQ(W().PointList, c.after);
    // The radius 532.54 equals sqrt(440² + 300²) from the ThreeDots arguments, with the centre at
    // (960, 540).
    EXPECT_EQ(W().LogLines()[9], "center[ x:960 y:540 ], r:532.54");
  }
  // No marks: the point list stays as it was.
  Show(DotsChart({1920, 1080}, {}));
  W().PointList = {{1, 1}};
  variant->trigger();
  EXPECT_FALSE(variant->data().toBool());
  EXPECT_EQ(W().PointList, (QVector<QPoint>{{1, 1}}));
}

}  // namespace

namespace {

// Every command on a 1 x 1 picture and on an empty one: nothing fails, the
// picture keeps its size (the quadrilateral demonstration excepted).
TEST_F(PatternWindowTest, CommandsOnTinyAndEmptyPictures) {
  // The list covers the grid, stitching, identification, star, box and fish-eye commands. The
  // quadrilateral is run separately because its demonstration replaces the picture.
  const char* commands[] = {"Draw2", "ActionList_Stitching_4_center", "ActionList_Stitching_2_avg",
                            "Stitching16x9center1", "fillARC1", "IdenPoint21", "Drawstarfocuspattern1",
                            "test2", "DrawBoxandCrosswithcolorandwidthimage21",
                            "DrawBoxandCrosswithcolorandwidthimage22", "FishEyecenterPos1",
                            "Fine3Pointtodrawcircle1"};
  // A 1 x 1 white picture and a default-constructed, empty PixelBuffer.
  for (const PixelBuffer& picture : {White(1, 1), PixelBuffer()}) {
    for (const char* name : commands) {
      SCOPED_TRACE(name);
      Show(picture);
      // Point 0 at (500, 400) lies outside both pictures, so the commands that read point 0 are
      // given an out-of-range centre.
      W().PointList = {{500, 400}};
      Trigger(name);
      EXPECT_EQ(Main().size(), picture.size());
      EXPECT_TRUE(f.prompts->errors.isEmpty());
    }
    Show(picture);
    // Four points spanning a 10 x 20 area; only the picture size is checked afterwards.
    W().PointList = {{0, 0}, {0, 10}, {10, 0}, {10, 20}};
    Trigger("quadrilateralpolygon1");
    EXPECT_EQ(Main().size(), picture.size());
  }
}

}  // namespace
