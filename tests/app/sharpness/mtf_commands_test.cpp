/*
 * Tests the MTF command of the edge window against results rebuilt directly from the measurement
 * code. The fixture replaces the program-run hook with one that counts its calls and answers a
 * fixed version line, so the first-use Python check produces known log lines. Expected report
 * lines come from running MTF_edge_python and ReportMtf on the same crop buffer, and the timing
 * line is masked before comparing. The tests cover the button and menu commands, failure on a
 * uniform crop, re-running after a crop move, a script error made by hiding numpy.polyfit, the
 * page command that shows the interpreter window, and background warm-up of the interpreter.
 */
#include <gtest/gtest.h>

#include "app/chart_state.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/app_test_support.h"
#include "app/sharpness/mtf_commands.h"
#include "app/sharpness/sharpness_commands.h"
#include "panes/pane_ops.h"
#include "app/sharpness/chart_window.h"
#include "sharpness/mtf.h"
#include "app/sharpness/mtf_python_form.h"
#include "sharpness/python_engine.h"
#include "app/edge_window_fixture.h"

namespace {

// The first-use lines: the scripted program answer and the versions the
// embedded interpreter imports.
QStringList CheckLines() {
  // The numpy and sklearn versions are read from the embedded engine, so the expected lines follow
  // whatever is installed. The spacing differs on purpose: "numpy version:" has no space after the
  // colon and "sklearn version: " has one, matching the logged text exactly.
  PythonEngine* engine = PythonEngine::Get();
  return {"Loading Python Module, Please wait.", "Python 3.11.2\n", "numpy version:" + engine->ModuleVersion("numpy"),
          "sklearn version: " + engine->ModuleVersion("sklearn")};
}

// The edge window; the first-use check gets scripted answers.
class MtfWindowTest : public EdgeWindowTest {
 protected:
  void SetUp() override {
    EdgeWindowTest::SetUp();
    // The hook receives the programs to run and returns a callable that yields their outputs
    // later. The fixture expects one command per check and counts the runs in checkRuns, so a test
    // can prove the check happens only on the first MTF.
    Mtf().RunPythonCheck = [this](const QList<QStringList>& commands) {
      checkRuns += 1;
      EXPECT_EQ(commands.size(), 1);
      return [] { return QStringList{"Python 3.11.2\n"}; };
    };
  }
  // CommandsOf fetches the MTF command object attached to the window.
  MtfCommands& Mtf() { return CommandsOf<MtfCommands>(W()); }
  // The lines of the MTF command on a region, but for the time line, and
  // the figures.
  QStringList ExpectedLines(PixelBuffer crop, MtfResult& results) {
    EngineScriptHost host(PythonEngine::Get());
    // results is an out parameter, so the caller can compare mtf50 with what the window's form
    // holds.
    results = MTF_edge_python(300, crop, host);
    StringListLog log;
    ChartSeriesRecord chart;
    // The chart record is only a throwaway sink here; the test compares log lines alone.
    ReportMtf(results, 0, chart, log);
    return log.Lines();
  }
  // The timing figure differs between runs, so each "caculate MTF spent ..." line is cut to its
  // fixed prefix before lists are compared. The exact format is checked separately.
  static QStringList WithoutTime(QStringList lines) {
    for (QString& line : lines)
      if (line.startsWith("caculate MTF spent ")) line = "caculate MTF spent";
    return lines;
  }

  int checkRuns = 0;
};

TEST_F(MtfWindowTest, TheMtfButtonChecksPythonOnceMeasuresAndShowsTheCurve) {
  EXPECT_EQ(Mtf().Button_MTF->text(), "MTF");
  EXPECT_EQ(Mtf().Button_MTF->toolTip(), "MTF Calculation");
  EXPECT_EQ(W().Command("Action_MTF")->text(), "MTF Calculation");
  EXPECT_EQ(W().Command("Action_MTF_popup")->text(), "MTF Calculation");
  EXPECT_EQ(Mtf().MTF_Python_Form, nullptr);

  Crop(150, 100, 100, 100);
  const PixelBuffer region = W().Snipview->Buffer();
  QTest::mouseClick(Mtf().Button_MTF, Qt::LeftButton);

  MtfResult expected;
  QStringList lines = CheckLines();
  lines << ExpectedLines(region, expected);
  EXPECT_EQ(WithoutTime(W().LogLines()), WithoutTime(lines));
  // Index 4 is the first line after the four CheckLines entries, which is the timing line of the
  // report; it must carry a figure with exactly six decimals.
  EXPECT_TRUE(W().LogLines().at(4).contains(QRegularExpression(R"(^caculate MTF spent \d+\.\d{6} s$)")));
  // The list selection follows the newest log line.
  EXPECT_EQ(W().ListBox1->currentRow(), W().LogLines().size() - 1);
  EXPECT_EQ(W().LastMeasurement, MeasurementId::Mtf);
  EXPECT_EQ(checkRuns, 1);

  // The interpreter window exists, hidden, with the outcome.
  ASSERT_NE(Mtf().MTF_Python_Form, nullptr);
  // The command creates the interpreter form but leaves it hidden; it only holds the outcome and
  // the result.
  EXPECT_FALSE(Mtf().MTF_Python_Form->isVisible());
  EXPECT_EQ(Mtf().MTF_Python_Form->Memo1->toPlainText(), "Sucess");
  EXPECT_EQ(Mtf().MTF_Python_Form->Result.mtf50, expected.mtf50);

  TForm_chart* chart = CommandsOf<SharpnessCommands>(W()).Form_chart;
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->isVisible());
  ExpectChartState(*chart, {{false, false, false, true, true, true}, false, false, false, true, true});
  // Both point counts are pinned for this crop. The three-point series starts with the MTF50
  // marker at height 0.5.
  EXPECT_EQ(chart->SeriesPoints(kSeriesMtf).size(), 221u);
  const std::vector<float_XY0> points = chart->SeriesPoints(kSeriesMtfPoints);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].X, expected.mtf50);
  EXPECT_EQ(points[0].Y, 0.5);

  // The crop pane at its buffer's size; the second run checks no more.
  EXPECT_EQ(W().Snipview->size(), W().Snipview->Buffer().size());
  // The log is cleared before the second run, so it must hold only the report. No check lines are
  // expected and checkRuns stays at 1, which shows the first-use check is not repeated.
  W().Clear();
  W().Command("Action_MTF")->trigger();
  EXPECT_EQ(WithoutTime(W().LogLines()), WithoutTime(ExpectedLines(region, expected)));
  EXPECT_EQ(checkRuns, 1);
}

TEST_F(MtfWindowTest, AFailureShowsItsMessageAndLogsCalculateMtfFail) {
  Crop(20, 20, 60, 60);  // uniform grey
  // LastMeasurement is preset to Sfr so the test can show that a failed MTF leaves it unchanged.
  W().LastMeasurement = MeasurementId::Sfr;
  W().Clear();
  Mtf().Action_MTFExecute();
  QStringList lines = CheckLines();
  lines << "Calculate MTF Fail" << "-------------------------------";
  EXPECT_EQ(W().LogLines(), lines);
  // The failure reason reaches the error prompt as well as the form's memo.
  EXPECT_EQ(f.prompts->errors, QStringList{"The edge average color sum is 0, not a valid MTF pattern"});
  EXPECT_EQ(W().LastMeasurement, MeasurementId::Sfr);
  EXPECT_EQ(Mtf().MTF_Python_Form->Memo1->toPlainText(), "Fail");
  // The chart window may never have been made, or may exist but stay hidden; either passes.
  EXPECT_TRUE(CommandsOf<SharpnessCommands>(W()).Form_chart == nullptr || !CommandsOf<SharpnessCommands>(W()).Form_chart->isVisible());
}

TEST_F(MtfWindowTest, EveryCropCommitRunsTheMtfAgain) {
  Crop(155, 100, 90, 100);
  Mtf().Action_MTFExecute();
  ASSERT_EQ(W().LogLines().count("-------------------------------"), 1);
  // Moving the crop area runs the last measurement again, so the separator count rises from 1 to
  // 2.
  W().Action_crap_moveExecute(3, 0);
  EXPECT_EQ(W().LogLines().count("-------------------------------"), 2);
  EXPECT_EQ(W().LogLines().filter("caculate MTF spent").size(), 2);
}

TEST_F(MtfWindowTest, AScriptErrorIsShownAndLogsNothing) {
  Crop(150, 100, 100, 100);
  Mtf().Action_MTFExecute();  // makes the window and its engine
  // The form and its engine exist only after the first run, which is why the test measures once
  // before injecting the fault.
  PythonEngine* engine = Mtf().MTF_Python_Form->PythonEngine1;
  ASSERT_NE(engine, nullptr);
  // The fit's script finds numpy without its polyfit.
  engine->Run("import numpy\nmtf_test_polyfit = numpy.polyfit\ndel numpy.polyfit");
  W().Clear();
  QTest::mouseClick(Mtf().Button_MTF, Qt::LeftButton);
  // polyfit is put back right after the click and before any assertion can end the test, so later
  // runs on this engine find numpy whole.
  engine->Run("import numpy\nnumpy.polyfit = mtf_test_polyfit");
  // A script error shows a message and appends no log lines at all.
  EXPECT_TRUE(W().LogLines().isEmpty()) << W().LogLines().join(" | ").toStdString();
  ASSERT_EQ(f.prompts->errors.size(), 1);
  EXPECT_TRUE(f.prompts->errors[0].endsWith("AttributeError: module 'numpy' has no attribute 'polyfit'"))
      << f.prompts->errors[0].toStdString();
}

TEST_F(MtfWindowTest, TheMtfPythonPageMakesTheWindowWhichMeasuresWhenItBecomesActive) {
  Crop(150, 100, 100, 100);
  W().Clear();
  // The page command makes and shows the form. Its measurement runs when the form becomes active,
  // which happens through the event loop, so the memo is polled up to 200 × 10 ms.
  W().Command("MTFPythonPage1")->trigger();
  TMTF_Python_Form* form = Mtf().MTF_Python_Form;
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  // Only the first-use check lines appear; the form's own measurement writes to its memo, not to
  // the window log.
  EXPECT_EQ(W().LogLines(), CheckLines());  // the measurement logs nothing
  for (int i = 0; i < 200 && form->Memo1->toPlainText().isEmpty(); ++i) QTest::qWait(10);
  EXPECT_EQ(form->Memo1->toPlainText(), "Sucess");
  EXPECT_EQ(W().LogLines(), CheckLines());
}

// The program starts the interpreter in the background once its window
// shows (QTRY_VERIFY runs the event loop while it waits), and the first
// MTF finds the interpreter with the scripts' modules imported.
TEST(MtfWarmUp, StartsTheInterpreterInTheBackgroundWithTheScriptsModules) {
  WarmUpMtfInterpreter();
  // QTRY_VERIFY_WITH_TIMEOUT keeps processing events for up to 60 s while the background start
  // completes.
  QTRY_VERIFY_WITH_TIMEOUT(PythonEngine::Ready(), 60000);
  PythonEngine* engine = PythonEngine::Get();
  ASSERT_NE(engine, nullptr);
  // The assertion runs inside the interpreter and fails unless all three modules already sit in
  // sys.modules.
  EXPECT_NO_THROW(engine->Run("import sys\n"
                              "assert {'numpy', 'sklearn.model_selection', 'scipy.fftpack'} <= set(sys.modules)\n"));
  // A repeated warm-up must leave the same engine in place.
  WarmUpMtfInterpreter();  // a second call changes nothing
  EXPECT_EQ(PythonEngine::Get(), engine);
}

}  // namespace
