/*
 * Tests the SFR and e-SFR commands of the edge window, the chart window and the menus. Expected
 * logs are rebuilt by running RunSfrCommand, or MeasureEsfr with ReportEsfr, on a copy of the same
 * crop; "Calt time:" lines are skipped because their figures vary. LabelPixels counts pixels of
 * the label colour within a canvas rectangle to find where the result label was painted. It lands
 * on the mask pane Image2 by default and on the main pane Image1 when the mark option is checked.
 * Further tests cover re-measuring after crop moves, keyboard focus after a run, centred crops and
 * the commands that show the chart.
 */
#include <gtest/gtest.h>

#include "app/chart_state.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "app/shell/joystick_pad.h"
#include "app/app_test_support.h"
#include "app/sharpness/sharpness_commands.h"
#include "panes/pane_ops.h"
#include "app/sharpness/chart_window.h"
#include "sharpness/esfr.h"
#include "sharpness/sfr.h"
#include "app/edge_window_fixture.h"

namespace {

// This is the colour the result label is painted in; canvas pixels are compared with it as packed
// values.
constexpr PackedColor kLabelColor = PackColor(255, 0, 128);

class SharpnessWindowTest : public EdgeWindowTest {
 protected:
  SharpnessCommands& Sharpness() { return CommandsOf<SharpnessCommands>(W()); }
  int CountLines(const QString& line) { return static_cast<int>(W().LogLines().count(line)); }
  // Pixels of the label colour in a rectangle of a pane.
  int LabelPixels(ImagePane& pane, QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) count += pane.Canvas().Pixel(x, y) == kLabelColor;
    return count;
  }
};

TEST_F(SharpnessWindowTest, TheSfrButtonMeasuresTheCropPaneAndShowsTheChart) {
  Crop(150, 100, 100, 100);
  const PixelBuffer region = W().Snipview->Buffer();
  const PixelBuffer mainBefore = W().Image1->Buffer();
  QTest::mouseClick(Sharpness().Button_SFR_CALC, Qt::LeftButton);

  // The lines of the command on the same region.
  PixelBuffer crop = region;
  StringListLog expected;
  ChartSeriesRecord record;
  // RunSfrCommand turns and narrows crop in place, which is why crop is compared with the crop
  // pane's buffer below. The size 400×300 produces the " 400x 300 pixels (WxH)" line.
  const SfrResult result = RunSfrCommand(crop, QSize(400, 300), record, expected);
  ASSERT_TRUE(result.Ok());
  const QStringList lines = W().LogLines();
  ASSERT_EQ(lines.size(), expected.Lines().size());
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].startsWith("Calt time:")) {
      EXPECT_EQ(lines[i], expected.Lines()[i]);
    }
  }
  EXPECT_EQ(lines[1], " 400x 300 pixels (WxH)");
  EXPECT_EQ(W().ListBox1->currentRow(), lines.size() - 1);

  EXPECT_EQ(W().LastMeasurement, MeasurementId::Sfr);
  // The crop pane shows the region turned and narrowed, at its size.
  EXPECT_EQ(W().Snipview->Buffer(), crop);
  EXPECT_EQ(W().Snipview->size(), crop.size());

  TForm_chart* chart = Sharpness().Form_chart;
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->isVisible());
  ExpectChartState(*chart, {{false, true, true, false, false, false}, false, true, true, false, false});
  EXPECT_EQ(chart->SeriesPoints(kSeriesSmooth).size(), record.At(kSeriesSmooth).points.size());
  EXPECT_EQ(chart->SeriesPoints(kSeries1090).size(), 2u);

  // The label below the crop area on the mask; the main image untouched.
  EXPECT_GT(LabelPixels(*W().Image2, QRect(152, 202, 120, 30)), 20);
  EXPECT_EQ(LabelPixels(*W().Image2, QRect(0, 0, 400, 200)), 0);
  EXPECT_EQ(W().Image1->Buffer(), mainBefore);
}

TEST_F(SharpnessWindowTest, MarkOnPicturePaintsTheFrameAndLabelOnTheMainImage) {
  QAction* mark = W().Command("Also_Mark_SFR_result_on_picture");
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isCheckable());
  EXPECT_FALSE(mark->isChecked());
  mark->trigger();
  ASSERT_TRUE(mark->isChecked());
  Crop(150, 100, 100, 100);
  const PixelBuffer maskBefore = W().Image2->Buffer();
  W().Command("Action_SFR")->trigger();

  // The crop spans x 150..249, since 150 + 100 − 1 = 249, so both edge columns of the red frame
  // are checked.
  EXPECT_EQ(W().Image1->Canvas().Pixel(150, 150), clRed);  // the frame's left side
  EXPECT_EQ(W().Image1->Canvas().Pixel(249, 150), clRed);  // and its right side
  EXPECT_GT(LabelPixels(*W().Image1, QRect(152, 202, 120, 30)), 20);
  // With marking on, the label goes to the main image and the mask is left unchanged.
  EXPECT_EQ(W().Image2->Buffer(), maskBefore);
}

TEST_F(SharpnessWindowTest, AFailureLogsItAndPaintsNoFigure) {
  W().Command("Also_Mark_SFR_result_on_picture")->setChecked(true);
  Crop(20, 20, 60, 60);  // uniform grey
  const PixelBuffer mainBefore = W().Image1->Buffer();
  Sharpness().Action_SFRExecute();
  EXPECT_EQ(W().LogLines(), QStringList({"", " 400x 300 pixels (WxH)", "not a valid MTF pattern",
                                         "Fail: not a valid pattern"}));
  EXPECT_EQ(W().LastMeasurement, MeasurementId::Sfr);
  EXPECT_EQ(W().Image1->Buffer(), mainBefore);
  // No label below the area: the run measured no rise.
  EXPECT_EQ(LabelPixels(*W().Image2, QRect(22, 82, 120, 30)), 0);
}

TEST_F(SharpnessWindowTest, EveryCropCommitRunsTheSfrAgain) {
  Crop(160, 110, 80, 80);
  Sharpness().Action_SFRExecute();
  ASSERT_EQ(CountLines(" 400x 300 pixels (WxH)"), 1);
  W().Action_crap_moveExecute(3, 0);  // still on the edge
  EXPECT_EQ(CountLines(" 400x 300 pixels (WxH)"), 2);
  EXPECT_EQ(CountLines("-------------------------------"), 2) << W().LogLines().join(" | ").toStdString();
  // After the move the new region is measured and narrowed again, so its height is 79 and not the
  // 80 that was cropped.
  EXPECT_EQ(W().Snipview->Buffer().height(), 79);  // the new region, narrowed
}

// ---------------------------------------------------------------- e-SFR

TEST_F(SharpnessWindowTest, TheEsfrButtonLogsItsLinesAndPlotsBesideTheMtf) {
  Crop(150, 100, 100, 100);
  const PixelBuffer region = W().Snipview->Buffer();
  // An MTF curve of an earlier MTF run stays beside the new one.
  TForm_chart* chart = Sharpness().SharpnessChart();
  // An MTF series of two points is added first, to show that the e-SFR run leaves other series
  // alone.
  chart->AddPoints(kSeriesMtf, {{0, 1}, {0.5, 0.2}}, clSeriesDefault);
  QTest::mouseClick(Sharpness().Button_ESFR, Qt::LeftButton);

  const EsfrResult expected = MeasureEsfr(region);
  ASSERT_TRUE(expected.Ok());
  StringListLog lines;
  // The report is built for the luma channel of a 100×100 crop, with 300 as the final argument, to
  // match what the button logs.
  ReportEsfr(expected, EsfrChannel::Luma, QSize(100, 100), 300, lines);
  EXPECT_EQ(W().LogLines(), lines.Lines());
  EXPECT_EQ(W().ListBox1->currentRow(), W().LogLines().size() - 1);
  EXPECT_EQ(W().LastMeasurement, MeasurementId::ESfr);
  // Unlike SFR, e-SFR measures the crop as it is, without turning or narrowing it.
  EXPECT_EQ(W().Snipview->Buffer(), region);  // measured, not turned or narrowed

  EXPECT_TRUE(chart->isVisible());
  ExpectChartState(*chart, {{false, false, false, true, true, true}, false, false, false, true, true});
  const std::vector<float_XY0> curve = chart->SeriesPoints(kSeriesEsfr);
  ASSERT_EQ(curve.size(), expected.curve.size());
  for (size_t i = 0; i < curve.size(); ++i) EXPECT_EQ(curve[i].Y, expected.curve[i].Y);
  EXPECT_EQ(chart->SeriesPoints(kSeriesMtf).size(), 2u);
}

TEST_F(SharpnessWindowTest, EveryCropCommitRunsTheEsfrAgainAndAFailureEmptiesTheCurve) {
  Crop(150, 100, 100, 100);
  W().Command("Action_ESFR")->trigger();
  ASSERT_EQ(CountLines("-------------------------------"), 1);
  W().Action_crap_moveExecute(2, 0);  // still on the edge
  EXPECT_EQ(CountLines("-------------------------------"), 2);
  EXPECT_EQ(CountLines("e-SFR (ISO 12233) on 100x100 pixels, luma"), 2);
  // The curve of this 100-wide crop holds 101 points.
  EXPECT_EQ(Sharpness().Form_chart->SeriesPoints(kSeriesEsfr).size(), 101u);

  W().Clear();
  // The crop commit alone starts the run, because e-SFR was the last measurement. Its failure logs
  // the reason and empties the curve instead of leaving the old one.
  Crop(20, 20, 60, 60);  // uniform grey: the next run fails
  EXPECT_EQ(W().LogLines(), QStringList({"", "e-SFR (ISO 12233) on 60x60 pixels, luma",
                                         "e-SFR fail: no edge in the crop area",
                                         "-------------------------------"}));
  EXPECT_TRUE(Sharpness().Form_chart->SeriesPoints(kSeriesEsfr).empty());
  EXPECT_EQ(W().LastMeasurement, MeasurementId::ESfr);
}

TEST_F(SharpnessWindowTest, TheMeasurementLeavesTheKeyboardWithTheCropPad) {
  W().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
  Crop(160, 110, 80, 80);
  Sharpness().Action_SFRExecute();
  // Events are processed so the chart window shows and focus settles. The main window must stay
  // active with Chart1 focused, so the Ctrl+Right key reaches the crop pad.
  QApplication::processEvents();
  ASSERT_TRUE(Sharpness().Form_chart->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &W());
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(W().Chart1));
  // Ctrl+Right now moves the crop area and measures again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier);
  // Ctrl+Right moves the crop origin one pixel, from x 160 to 161, and the move triggers a second
  // SFR.
  EXPECT_EQ(W().CropOrigin, QPoint(161, 110));
  EXPECT_EQ(CountLines("-------------------------------"), 2);
}

TEST_F(SharpnessWindowTest, CentredCropsRunTheSfr) {
  const struct {
    const char* action;
    QPoint origin;
    QSize size;
  } cases[] = {
      {"Action_Crop_45x90_center", {178, 105}, {45, 90}},
      {"Action_Crop_90x45_center", {155, 128}, {90, 45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    W().Clear();
    // LastMeasurement is reset to None each time, so the SFR run must come from the centred-crop
    // command itself and not from a repeat of an earlier measurement.
    W().LastMeasurement = MeasurementId::None;
    W().Command(c.action)->trigger();
    EXPECT_EQ(W().CropOrigin, c.origin);
    EXPECT_EQ(QSize(W().CropWidth, W().CropHeight), c.size);
    EXPECT_EQ(CountLines(" 400x 300 pixels (WxH)"), 1);
    EXPECT_EQ(CountLines("-------------------------------"), 1) << W().LogLines().join(" | ").toStdString();
    EXPECT_EQ(W().LastMeasurement, MeasurementId::Sfr);
  }
}

TEST_F(SharpnessWindowTest, TheChartWindowIsShownByItsCommands) {
  const struct {
    const char* name;
    std::function<void()> command;
  } cases[] = {
      {"FSR Chart", [&] { W().Command("FSRChart1")->trigger(); }},
      {"chart button", [&] { QTest::mouseClick(Sharpness().Button3, Qt::LeftButton); }},
      // The second click of a double click on the SFR button (whose clicks
      // run the measurement as usual).
      {"double click on SFR",
       [&] {
         // Only the double-click event is sent, without the press and release around it, so no
         // measurement runs and the log stays empty.
         QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), Sharpness().Button_SFR_CALC->mapToGlobal(QPointF(5, 5)),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(Sharpness().Button_SFR_CALC, &doubleClick);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The chart is hidden before each case so that its visibility proves the command showed it.
    Sharpness().SharpnessChart()->hide();
    c.command();
    EXPECT_TRUE(Sharpness().Form_chart->isVisible());
    EXPECT_TRUE(W().LogLines().isEmpty());  // nothing measured
  }
}

TEST(SharpnessWindowStart, TheChartWindowIsMadeAtTheFirstActivation) {
  MainWindowFixture f({}, false);
  // The chart window does not exist until the main window first becomes active; it is then created
  // hidden.
  EXPECT_EQ(CommandsOf<SharpnessCommands>(*f.window).Form_chart, nullptr);
  f.window->show();
  f.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
  ASSERT_NE(CommandsOf<SharpnessCommands>(*f.window).Form_chart, nullptr);
  EXPECT_FALSE(CommandsOf<SharpnessCommands>(*f.window).Form_chart->isVisible());
}

TEST(SharpnessWindowStart, MenuEntries) {
  MainWindowFixture f({}, false);
  const struct {
    const char* name;
    const char* caption;
    const char* menu;
  } entries[] = {
      {"Action_SFR", "SFR (10~90% rising pixel)", "Menu Sharpness test"},
      {"Also_Mark_SFR_result_on_picture", "Also_Mark_SFR_result_on_picture", "Menu Sharpness test"},
      {"Action_ESFR", "e-SFR (ISO 12233)", "Menu Sharpness test"},
      {"Action_SFR_popup", "SFR (10~90% rising pix)", "PopupMenu2"},
      {"FSRChart1", "FSR Chart", "Menu &Window"},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    QAction* action = f.window->Command(e.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), e.caption);
    // associatedObjects includes every menu the action was added to, and the menus are matched by
    // object name.
    const QList<QObject*> holders = action->associatedObjects();
    EXPECT_TRUE(std::any_of(holders.begin(), holders.end(),
                            [&](QObject* o) { return o->objectName() == e.menu; }));
  }
  QMenu* sharpness = f.window->findChild<QMenu*>("Menu Sharpness test");
  ASSERT_NE(sharpness, nullptr);
  // The sharpness menu is a submenu of "Menu Image Inspection".
  EXPECT_EQ(qobject_cast<QMenu*>(sharpness->parent())->objectName(), "Menu Image Inspection");
  EXPECT_EQ(CommandsOf<SharpnessCommands>(*f.window).Button_SFR_CALC->text(), "SFR");
  EXPECT_EQ(CommandsOf<SharpnessCommands>(*f.window).Button3->text(), "chart");
  EXPECT_EQ(CommandsOf<SharpnessCommands>(*f.window).Button_ESFR->text(), "e-SFR");
}

}  // namespace
