/*
 * Tests the Python-backed MTF measurement at four levels. They check the script text built from
 * ESF samples, how values the scripts assign reach MtfHostValues, and how the embedded interpreter
 * runs scripts and raises handler errors. They then run MTF_edge_python end to end, through
 * RecordingHost on the real engine and through ScriptedHost, which answers both scripts without
 * Python so the steps after the fit can be traced with exact numbers. Every engine test shares the
 * one process-wide engine from Engine(), and its globals and attached names persist between runs,
 * so later attachments replace earlier ones.
 */
#include "sharpness/mtf.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cfenv>
#include <cmath>
#include <functional>

#include "imaging/buffer_ops.h"
#include "sharpness/edge_geometry.h"
#include "sharpness/python_engine.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

// Gives the process-wide engine from PythonEngine::Get. When no interpreter loads, it throws with
// the problem text, so each test using it fails with that reason instead of dereferencing null.
PythonEngine& Engine() {
  QString problem;
  PythonEngine* engine = PythonEngine::Get(&problem);
  if (!engine) throw std::runtime_error("no Python: " + problem.toStdString());
  return *engine;
}

// The same ESF-fit tail as the program writes, line by line.
const QStringList kEsfFitTail = {
    "pos1 = np.where((x<=-1))",
    "pos2 = np.where( (x>-2) & (x<2))",
    "pos3 = np.where( (x>=1))",
    "x1 = x[pos1]",
    "y1 = y[pos1]",
    "x2 = x[pos2]",
    "y2 = y[pos2]",
    "x3 = x[pos3]",
    "y3 = y[pos3]",
    "if len(x1)==0 or len(x2)==0 or len(x3)==0 : ",
    "  idx_p.Value = 1",
    "else : ",
    QString::fromUtf8("  #分成3段"),
    "  idx_p.Value = 0",
    QString::fromUtf8("  #將數據劃分為訓練集和驗證集"),
    "  train_x1, valid_x1, train_y1, valid_y1 = train_test_split(x1, y1, test_size=0.33, random_state = 1)",
    "  train_x2, valid_x2, train_y2, valid_y2 = train_test_split(x2, y2, test_size=0.33, random_state = 1)",
    "  train_x3, valid_x3, train_y3, valid_y3 = train_test_split(x3, y3, test_size=0.33, random_state = 1)",
    "  weights1 = np.polyfit(train_x1, train_y1, deg = 11)",
    "  weights2 = np.polyfit(train_x2, train_y2, deg = 11)",
    "  weights3 = np.polyfit(train_x3, train_y3, deg = 11)",
    "  for i in range(0,12): ",
    "    Weight_par1.Value =  weights1[i] ",
    "    Weight_par2.Value =  weights2[i] ",
    "    Weight_par3.Value =  weights3[i] ",
};

// Three samples whose numbers take every form: fraction, whole, 15
// significant digits, just above and below 0.00001, negative.
const std::vector<float_XY0> kSmallEsf = {
    {-2.25, 40}, {-0.000001234, 100.0 / 3}, {0.00001, 200}};

// ---------------------------------------------------------------- scripts

TEST(MtfScripts, TheEsfFitScriptIsTheTemplateFilledWithTheSamples) {
  // Expected text for the three samples: one date.append per X and one date2.append per Y, in
  // sample order. -0.000001234 is written -1.234E-6, 0.00001 stays as it is, and 100/3 has 15
  // significant digits.
  QStringList lines = {
      "import numpy as np",
      "from sklearn.model_selection import train_test_split",
      "date =[]",
      "date.append(-2.25)",
      "date.append(-1.234E-6)",
      "date.append(0.00001)",
      "x = np.array(date);",
      "date2 =[]",
      "date2.append(40)",
      "date2.append(33.3333333333333)",
      "date2.append(200)",
      "y   = np.array(date2);",
  };
  lines << kEsfFitTail;
  // The header has 12 lines and the tail 25, so there are 37 in all. Each of the two append lines
  // occurs three times, twice more than in the 33-line template with one sample.
  ASSERT_EQ(lines.size(), 33 + 2 * 2);  // 33 template lines, two of them once per sample
  EXPECT_EQ(BuildEsfFitScript(kSmallEsf), lines.join("\r\n"));
}

// The Fourier script reuses the data lines without the sklearn import. The loop bound is the last
// bin passed in: 22 gives range(0,22+1), reading bins 0 to 22, each Y divided by bin 0.
TEST(MtfScripts, TheFourierScriptIsTheTemplateFilledWithTheLsfAndTheLastBin) {
  const QStringList lines = {
      "import numpy as np",
      "date =[]",
      "date.append(-2.25)",
      "date.append(-1.234E-6)",
      "date.append(0.00001)",
      "x = np.array(date);",
      "date2 =[]",
      "date2.append(40)",
      "date2.append(33.3333333333333)",
      "date2.append(200)",
      "y   = np.array(date2);",
      "from scipy.fftpack import fft,ifft",
      QString::fromUtf8("yy=fft(y)      #快速傅立葉變換"),
      QString::fromUtf8("yf=abs(fft(y))    # 取絕對值"),
      QString::fromUtf8("yf1=abs(fft(y))/len(x)   #歸一化處理"),
      QString::fromUtf8("yf2 = yf1[range(int(len(x)/2))] #由於對稱性，只取一半區間"),
      QString::fromUtf8("xf = np.arange(len(y))  # 頻率"),
      QString::fromUtf8("xf2 = xf[range(int(len(x)/2))] #取一半區間"),
      "for i in range(0,22+1):",
      "  MTF_x.Value = xf2[i]",
      "  MTF_y.Value = yf2[i]/yf2[0]",
  };
  EXPECT_EQ(BuildMtfScript(kSmallEsf, 22), lines.join("\r\n"));
}

// ---------------------------------------------------------------- host variables

TEST(MtfHostVariables, EachAssignmentDoesWhatItsVariableStandsFor) {
  // Indices 0 to 2 append to weights[index], 3 sets the X of curve point 10 k, 4 sets its Y and
  // then advances k, and 5 sets idx_p.
  MtfHostValues values;
  // The curve must be sized to kMtfCurvePoints beforehand, because MTF_x and MTF_y write into
  // existing points instead of appending.
  values.curve.assign(kMtfCurvePoints, float_XY0{});
  AssignMtfHostVariable(values, 0, "1.5e-05");
  AssignMtfHostVariable(values, 0, "-2");
  // An upper-case exponent is accepted too: "3.25E+2" becomes 325.
  AssignMtfHostVariable(values, 2, "3.25E+2");
  AssignMtfHostVariable(values, 2, "1e+20");
  EXPECT_EQ(values.weights[0], (std::vector<double>{1.5e-5, -2}));
  EXPECT_TRUE(values.weights[1].empty());
  EXPECT_EQ(values.weights[2], (std::vector<double>{325, 1e20}));
  // Two MTF_x before an MTF_y write the same point; MTF_y moves on.
  AssignMtfHostVariable(values, 3, "1");
  // k is still 0, so this overwrites the X written by "1"; the last MTF_x before an MTF_y wins.
  AssignMtfHostVariable(values, 3, "2");
  AssignMtfHostVariable(values, 4, "0.75");
  // After the MTF_y, k is 1, so this X lands on point 10, not point 1.
  AssignMtfHostVariable(values, 3, "3");
  EXPECT_EQ(values.curve[0].X, 2);
  EXPECT_EQ(values.curve[0].Y, 0.75);
  EXPECT_EQ(values.curve[10].X, 3);
  EXPECT_EQ(values.k, 1);
  AssignMtfHostVariable(values, 5, "1");
  EXPECT_EQ(values.idx_p, 1);

  // What the setter refuses, and the kind of error the script sees.
  const auto errorKind = [&](int index, const char* text) -> std::optional<PythonErrorKind> {
    try {
      AssignMtfHostVariable(values, index, text);
    } catch (const PythonError& error) {
      return error.Kind();
    }
    return std::nullopt;
  };
  // "nan" and a comma decimal are refused as BadValue. idx_p takes only whole-number text, so
  // "1.0" is refused as well.
  EXPECT_EQ(errorKind(0, "nan"), PythonErrorKind::BadValue);
  EXPECT_EQ(errorKind(0, "0,5"), PythonErrorKind::BadValue);
  EXPECT_EQ(errorKind(5, "1.0"), PythonErrorKind::BadValue);
  // With k at 23 the target is point 230, past the last index 220 of the 221 points. The setter
  // reports OutOfRange instead of writing past the end.
  values.k = 23;  // point 230 of 221
  EXPECT_EQ(errorKind(4, "0.5"), PythonErrorKind::OutOfRange);
}

// ---------------------------------------------------------------- the interpreter

TEST(PythonEngine, RunsScriptsInMainUnderStringWithCrLfLinesAndTheirComments) {
  // The engine's runtime version must equal the version it was built against. The first script
  // checks that scripts run as __main__, take CRLF line breaks and accept a comment line in
  // non-ASCII text; the second shows that globals persist from one Run to the next, 41 becoming
  // 42.
  PythonEngine& engine = Engine();
  EXPECT_EQ(engine.Version(), PythonEngine::BuiltVersion());
  engine.Run(QString::fromUtf8("import sys\r\n# 註解\r\nif __name__ != '__main__': raise SystemError\r\n"
                               "engine_test_value = 41"));
  engine.Run("engine_test_value += 1\r\nif engine_test_value != 42: raise ValueError('lost')");
  try {
    engine.Run("a = 1\r\nb = 2\r\nundefined_name_here");
    FAIL() << "no error";
  } catch (const PythonError& error) {
    EXPECT_TRUE(error.Message().contains("File \"<string>\", line 3")) << error.Message().toStdString();
    EXPECT_TRUE(error.Message().endsWith("NameError: name 'undefined_name_here' is not defined"))
        << error.Message().toStdString();
  }
  // A syntax error is also thrown as PythonError, not only a runtime one.
  EXPECT_THROW(engine.Run("if :"), PythonError);
}

// A module file placed in the current folder must not be importable, so it cannot shadow an
// installed module of the same name. The current folder is restored afterwards, because it is
// process-wide and other tests depend on it.
TEST(PythonEngine, ModulesInTheWorkingFolderCannotStandInForTheInstalledOnes) {
  PythonEngine& engine = Engine();
  TempFolder folder;
  folder.WriteFile("snipview_probe_module.py", "x = 1\n");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.Path("")));
  EXPECT_THROW(engine.Run("import snipview_probe_module"), PythonError);
  QDir::setCurrent(before);
}

TEST(PythonEngine, HostVariablesCallBackInScriptOrderWithTheValuesText) {
  PythonEngine& engine = Engine();
  QStringList calls;
  engine.AttachHostVariable("engine_test_a", [&](const QString& text) { calls << "a=" + text; });
  engine.AttachHostVariable("engine_test_b", [&](const QString& text) {
    if (text == "bad") throw std::invalid_argument("not a number");
    calls << "b=" + text;
  });
  engine.Run("import numpy as np\r\n"
             "engine_test_a.Value = np.float64(0.1) + np.float64(0.2)\r\n"
             "engine_test_b.Value = np.arange(5)[3]\r\n"
             "engine_test_a.Value = 1e-20\r\n"
             "assert engine_test_a.Value == 1e-20");
  EXPECT_EQ(calls, (QStringList{"a=0.30000000000000004", "b=3", "a=1e-20"}));
  try {
    // A handler throwing std::invalid_argument surfaces in Python as ValueError with the
    // exception's text. The uncaught error then reaches C++ as PythonError of kind Raised.
    engine.Run("engine_test_b.Value = 'bad'");
    FAIL() << "no error";
  } catch (const PythonError& error) {
    EXPECT_TRUE(error.Message().contains("ValueError: not a number")) << error.Message().toStdString();
    EXPECT_EQ(error.Kind(), PythonErrorKind::Raised);
  }
}

// A PythonError thrown by a handler becomes the Python exception of its kind: BadValue as
// ValueError, OutOfRange as IndexError, Raised as RuntimeError. The message text, non-ASCII
// included, reaches the script intact.
TEST(PythonEngine, AHandlersPythonErrorIsRaisedInTheScriptAsTheExceptionOfItsKind) {
  PythonEngine& engine = Engine();
  const struct {
    PythonErrorKind kind;
    const char* exception;
  } cases[] = {
      {PythonErrorKind::BadValue, "ValueError"},
      {PythonErrorKind::OutOfRange, "IndexError"},
      {PythonErrorKind::Raised, "RuntimeError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exception);
    QString caught;
    // Attaching the same name again in each round replaces the previous round's handler.
    engine.AttachHostVariable("engine_test_refusing", [&](const QString& text) {
      throw PythonError(QString::fromUtf8("refused: ") + text + QString::fromUtf8(" \u00b5"), c.kind);
    });
    engine.AttachHostVariable("engine_test_caught", [&](const QString& text) { caught = text; });
    // The script catches it by the Python type ...
    engine.Run(QString("try:\r\n  engine_test_refusing.Value = 7\r\n"
                       "except %1 as error:\r\n  engine_test_caught.Value = str(error)")
                   .arg(c.exception));
    EXPECT_EQ(caught, QString::fromUtf8("refused: 7 \u00b5"));
    // ... and one that does not comes back with the traceback.
    try {
      // Uncaught in the script, the error returns to C++ as Raised whatever its original kind,
      // with the Python exception name before the message.
      engine.Run("engine_test_refusing.Value = 8");
      FAIL() << "no error";
    } catch (const PythonError& error) {
      EXPECT_EQ(error.Kind(), PythonErrorKind::Raised);
      EXPECT_TRUE(error.Message().endsWith(QString(c.exception) + QString::fromUtf8(": refused: 8 \u00b5")))
          << error.Message().toStdString();
    }
  }
}

// AttachMtfHostVariables binds the six script names to the shared values object: Weight_par1 to 3
// as weights 0 to 2, MTF_x, MTF_y and idx_p. numpy scalars are accepted through their text.
TEST(MtfHostVariables, TheSixVariablesOfMainReachTheAttachedValues) {
  PythonEngine& engine = Engine();
  const auto attached = std::make_shared<MtfHostValues>();
  AttachMtfHostVariables(engine, attached);
  MtfHostValues& values = *attached;
  values.curve.assign(kMtfCurvePoints, float_XY0{});
  engine.Run("import numpy as np\r\n"
             "Weight_par2.Value = np.float64(-1.25e-07)\r\n"
             "MTF_x.Value = 4\r\n"
             "MTF_x.Value = np.arange(9)[5]\r\n"
             "MTF_y.Value = np.float64(0.1) / 3\r\n"
             "MTF_x.Value = 6\r\n"
             "idx_p.Value = 1");
  EXPECT_EQ(values.weights[1], std::vector<double>{-1.25e-07});
  EXPECT_EQ(values.curve[0].X, 5);  // the second MTF_x before MTF_y wins
  EXPECT_EQ(values.curve[0].Y, 0.1 / 3);
  EXPECT_EQ(values.curve[10].X, 6);
  EXPECT_EQ(values.k, 1);
  EXPECT_EQ(values.idx_p, 1);

  // Attached again, they deliver into the new values only.
  const auto next = std::make_shared<MtfHostValues>();
  // A second attachment rebinds the names: the later script changes only next, and the first
  // values object keeps what it had.
  AttachMtfHostVariables(engine, next);
  engine.Run("idx_p.Value = 0\r\nWeight_par1.Value = 3");
  EXPECT_EQ(next->idx_p, 0);
  EXPECT_EQ(next->weights[0], std::vector<double>{3});
  EXPECT_EQ(values.idx_p, 1);
  EXPECT_TRUE(values.weights[0].empty());
}

// feenableexcept and fegetexcept are glibc extensions. Traps are unmasked on purpose here, and Run
// must mask them again before the script runs; the mask then stays cleared for the tests that
// follow.
TEST(PythonEngine, MasksFloatingPointExceptionsBeforeEachRun) {
  PythonEngine& engine = Engine();
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  // Unmasked, numpy's division by zero would end the process with SIGFPE.
  engine.Run("import numpy as np\r\nwith np.errstate(all='ignore'):\r\n"
             "  masked_test = np.array([1.0, 0.0]) / np.array([0.0, 0.0])");
  EXPECT_EQ(fegetexcept(), 0);
}

// A real run of the fit script. The segments are x <= -1, -2 < x < 2 and x >= 1, and each
// degree-11 polyfit sends 12 coefficients. random_state 1 makes the train/validation split, and so
// the fit, repeatable.
TEST(MtfHostVariables, TheEsfFitScriptSendsTwelveCoefficientsEachOrAnEmptySegment) {
  PythonEngine& engine = Engine();
  const auto attached = std::make_shared<MtfHostValues>();
  AttachMtfHostVariables(engine, attached);
  MtfHostValues& values = *attached;
  // A smooth step from 40 to 200 sampled from -20 to 20.
  std::vector<float_XY0> esf;
  // Steps of 0.07 from -20 to 19.97: 572 samples of a tanh step from 40 up to 200.
  for (int i = -2000; i <= 2000; i += 7) {
    const double x = i / 100.0;
    esf.push_back(float_XY0{x, 120 + 80 * std::tanh(x)});
  }
  engine.Run(BuildEsfFitScript(esf));
  EXPECT_EQ(values.idx_p, 0);
  for (const auto& weights : values.weights) ASSERT_EQ(weights.size(), 12u);
  // Each segment's polynomial is checked well inside its own range, where the step is flat or at
  // its midpoint 120.
  EXPECT_NEAR(PolynomialValue(values.weights[0], -10), 40, 0.5);
  EXPECT_NEAR(PolynomialValue(values.weights[1], 0), 120, 0.5);
  EXPECT_NEAR(PolynomialValue(values.weights[2], 10), 200, 0.5);

  // Skipping 300 samples of 0.07 starts at X = 1.0, so no sample lies at X <= -1. The first
  // segment is empty and the script sets idx_p to 1 instead of fitting.
  std::vector<float_XY0> noLeftSegment(esf.begin() + 300, esf.end());  // X > -1 only
  ASSERT_GT(noLeftSegment.front().X, -1);
  engine.Run(BuildEsfFitScript(noLeftSegment));
  EXPECT_EQ(values.idx_p, 1);
}

// ---------------------------------------------------------------- the measurement

struct MtfRun {
  // One measurement with what it left behind: the crop as MTF_edge_python changed it in place, the
  // narrowed working copy, and the messages and scripts the host recorded.
  MtfResult result;
  PixelBuffer crop;
  PixelBuffer working;
  QStringList messages;
  QStringList scripts;
  std::shared_ptr<MtfHostValues> values;  // what the last script delivered into
};

// The engine's host, keeping the values its last script ran with.
class RecordingHost : public EngineScriptHost {
 public:
  // RecordingHost uses the shared engine. RunScript keeps the values pointer before delegating, so
  // a run that fails after a script still shows what that script delivered.
  RecordingHost() : EngineScriptHost(&Engine()) {}
  void RunScript(const QString& script, const std::shared_ptr<MtfHostValues>& runValues) override {
    values = runValues;
    EngineScriptHost::RunScript(script, runValues);
  }
  std::shared_ptr<MtfHostValues> values;
};

// The crop is moved into the run so that in-place turning by MTF_edge_python shows in run.crop.
// mainHeight scales the LW/PH figures: lwph = mtf × 2 × mainHeight.
MtfRun MeasureMtf(PixelBuffer crop, int mainHeight = 1000) {
  RecordingHost host;
  MtfRun run;
  run.crop = std::move(crop);
  run.result = MTF_edge_python(mainHeight, run.crop, host, &run.working);
  run.messages = host.Messages();
  run.scripts = host.Scripts();
  run.values = host.values;
  return run;
}

// A slanted edge tilted 5 degrees with the bright side on the right unless given otherwise. The
// crop's size is left at the shape's default.
SlantedEdgeShape Edge(double sigma, BrightSide side = BrightSide::Right, double tilt = 5) {
  SlantedEdgeShape shape;
  shape.tiltDegrees = tilt;
  shape.sigma = sigma;
  shape.side = side;
  return shape;
}

// A larger blur must give a lower MTF50, and MTF50 < MTF30 < MTF10 must hold. The rise is compared
// with a Gaussian's 10-90 width, 2 × 1.2816 σ, widened by 1/cos 5°, presumably because it is
// measured along rows instead of along the edge normal.
TEST(MtfEdgePython, Mtf50FallsAsTheBlurGrowsAndARunRepeatsToTheSameFigures) {
  double previous50 = 1;
  for (double sigma : {0.8, 1.6}) {
    SCOPED_TRACE(testing::Message() << "sigma " << sigma);
    const MtfRun run = MeasureMtf(SlantedEdge(Edge(sigma)));
    ASSERT_TRUE(run.result.Ok()) << run.messages.join(" | ").toStdString();
    EXPECT_TRUE(run.messages.isEmpty());
    const MtfResult& r = run.result;
    ASSERT_TRUE(r.mtf50 && r.mtf30 && r.mtf10 && r.lwph50 && r.lwph10 && r.rise && r.risePerPH);
    // A Gaussian blur seen through the pixel's square: MTF50 near
    // 0.1874 / sqrt(sigma^2 + 1/12) cycles per pixel.
    EXPECT_NEAR(*r.mtf50, 0.1874 / std::sqrt(sigma * sigma + 1.0 / 12), 0.25 * *r.mtf50);
    EXPECT_LT(*r.mtf50, previous50);
    EXPECT_LT(*r.mtf50, *r.mtf30);
    EXPECT_LT(*r.mtf30, *r.mtf10);
    EXPECT_DOUBLE_EQ(*r.lwph50, *r.mtf50 * 2 * 1000);
    EXPECT_DOUBLE_EQ(*r.lwph10, *r.mtf10 * 2 * 1000);
    EXPECT_NEAR(*r.rise, 2 * 1.2816 * std::sqrt(sigma * sigma + 1.0 / 12) / std::cos(5 * M_PI / 180),
                0.15 * *r.rise);
    EXPECT_EQ(*r.risePerPH, std::lround(1000 / *r.rise));
    ASSERT_EQ(r.curve.size(), 221u);
    EXPECT_EQ(r.curve[0].X, 0);
    EXPECT_DOUBLE_EQ(r.curve[0].Y, 1);
    // Point 220 is bin 22, and X is the bin divided by 21.6.
    EXPECT_DOUBLE_EQ(r.curve[220].X, 22 / 21.6);
    EXPECT_EQ(run.working.width(), 40);  // the strip cut from the copy
    ASSERT_EQ(run.scripts.size(), 2);
    // Only X appends contain "date.append(", since Y appends read "date2.append(". 4000 samples
    // means one per pixel of the 40-column strip over the crop's 100 rows.
    EXPECT_EQ(run.scripts[0].count("date.append("), 40 * 100);
    previous50 = *r.mtf50;

    // A second run on the same crop must give identical figures and identical script text: nothing
    // in the pipeline varies between runs.
    const MtfRun again = MeasureMtf(SlantedEdge(Edge(sigma)));
    ASSERT_TRUE(again.result.Ok());
    EXPECT_EQ(again.result.mtf50, r.mtf50);
    EXPECT_EQ(again.result.mtf30, r.mtf30);
    EXPECT_EQ(again.result.mtf10, r.mtf10);
    EXPECT_EQ(again.result.rise, r.rise);
    EXPECT_EQ(again.scripts, run.scripts);
  }
}

// 70 × 60 with the bright side on the right is the reference. The Bottom and Top variants swap
// width and height so that a quarter turn brings them to the reference crop.
TEST(MtfEdgePython, TheFourOrientationsGiveTheSameFiguresAndLeaveTheCropTurnedNotNarrowed) {
  SlantedEdgeShape upright = Edge(1.2);
  upright.width = 70;
  upright.height = 60;
  const MtfRun reference = MeasureMtf(SlantedEdge(upright));
  ASSERT_TRUE(reference.result.Ok());
  EXPECT_EQ(reference.crop, SlantedEdge(upright));
  for (BrightSide side : {BrightSide::Left, BrightSide::Bottom, BrightSide::Top}) {
    SCOPED_TRACE(static_cast<int>(side));
    SlantedEdgeShape shape = upright;
    shape.side = side;
    if (side != BrightSide::Left) std::swap(shape.width, shape.height);
    const MtfRun run = MeasureMtf(SlantedEdge(shape));
    ASSERT_TRUE(run.result.Ok());
    EXPECT_EQ(run.result.mtf50, reference.result.mtf50);
    EXPECT_EQ(run.result.rise, reference.result.rise);
    // Every orientation must leave the crop turned to the reference layout at full size; only the
    // working copy is narrowed.
    EXPECT_EQ(run.crop, SlantedEdge(upright));
  }
}

TEST(MtfEdgePython, AnEdgeNearTheLeftOfTheStripIsPaddedWithThePlateauAverages) {
  // 30 columns: the edge's middle lies 15 columns from the left, so the
  // 40-column strip is padded; the figures stay close to those of a strip
  // cut from a wide crop of the same edge.
  SlantedEdgeShape narrow = Edge(1.0);
  narrow.width = 30;
  SlantedEdgeShape wide = Edge(1.0);
  wide.width = 80;
  const MtfRun padded = MeasureMtf(SlantedEdge(narrow));
  const MtfRun cut = MeasureMtf(SlantedEdge(wide));
  ASSERT_TRUE(padded.result.Ok()) << padded.messages.join(" | ").toStdString();
  ASSERT_TRUE(cut.result.Ok());
  EXPECT_EQ(padded.working.width(), 30);  // the copy after the first narrowing
  // Even from a 30-column copy, the first script still carries 40 × 100 samples, the missing
  // columns filled with padding.
  EXPECT_EQ(padded.scripts[0].count("date.append("), 40 * 100);
  // The padding holds the plateau means of the copy: 40 and 200 levels.
  EXPECT_TRUE(padded.scripts[0].contains("date2.append(40)\r\n"));
  EXPECT_TRUE(padded.scripts[0].contains("date2.append(200)\r\n"));
  ASSERT_TRUE(padded.result.mtf50 && cut.result.mtf50);
  // 5 % tolerance: the padding stands in for columns the narrow crop lacks, so the figures come
  // close to those of the wide crop without being equal.
  EXPECT_NEAR(*padded.result.mtf50, *cut.result.mtf50, 0.05 * *cut.result.mtf50);
  EXPECT_NEAR(*padded.result.rise, *cut.result.rise, 0.05 * *cut.result.rise);
}

// A hard edge (no grey between 20 and 250) tilted 2 degrees in an 80 x 20
// region, with one pixel at the middle level 135 on the top row, 19
// columns right of the edge's middle, where X is largest: the 50 %
// crossing is taken from that pixel, so after centring no sample lies at
// X >= 1 and the third segment is empty.
PixelBuffer EdgeWithMidLevelPixel() {
  PixelBuffer crop = NewPixelBuffer(80, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      // A pixel is 20 left of the line x = 40 + (y - 10) tan 2° and 250 from it on, so no pixel
      // lies between the two levels.
      const uint8_t level = x < 40 + (y - 10) * std::tan(2 * M_PI / 180) ? 20 : 250;
      Row(crop, y)[x] = RGBTriple{level, level, level};
    }
  EdgeLine line;
  // EXPECT, not ASSERT, because a fatal assertion cannot return from a function that returns a
  // value.
  EXPECT_EQ(FitEdgeLine(crop, line), EdgeFitResult::Ok);
  // The mid-level pixel goes on row 0, 19 columns right of the fitted edge's middle column.
  Row(crop, 0)[EdgeColumnsOf(line, 20).mid + 19] = RGBTriple{135, 135, 135};
  return crop;
}

TEST(MtfEdgePython, FailuresShowTheirMessage) {
  SlantedEdgeShape narrow = Edge(1.0);
  narrow.width = 9;
  SlantedEdgeShape nearLeft = Edge(1.0);
  nearLeft.edgeOffset = -44;  // the edge meets the top row near column 2
  PixelBuffer uniform = NewPixelBuffer(40, 40);
  uniform.fill(QColor(90, 90, 90));
  PixelBuffer rowWithoutStep = SlantedEdge(Edge(1.0));
  for (int x = 0; x < 100; ++x) Row(rowWithoutStep, 50)[x] = RGBTriple{120, 120, 120};
  // Bright only in the top-right quarter: the top border is brightest, but
  // the left border has no step while the right one has.
  PixelBuffer corner = NewPixelBuffer(40, 40);
  corner.fill(QColor(40, 40, 40));
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) Row(corner, y)[x] = RGBTriple{200, 200, 200};
  // Expected crop for the corner case: the crop has already been turned right by 90 degrees when
  // the orientation ratio refuses it.
  PixelBuffer cornerTurned = corner;
  RotateBufferRight90(cornerTurned);

  const struct {
    const char* name;
    PixelBuffer crop;
    QString message;
    int scripts;           // scripts run before the failure
    PixelBuffer cropAfter;  // null: unchanged
  } cases[] = {
      {"under 10 x 10", SlantedEdge(narrow), "Less than 10x10, not a valid MTF pattern", 0, {}},
      {"no border step", uniform, "The edge average color sum is 0, not a valid MTF pattern", 0, {}},
      {"orientation ratio below 0.3", corner, "not a valid MTF pattern", 0, cornerTurned},
      {"a row without a step", rowWithoutStep, "check error no black and white on same row", 0, {}},
      {"tilted 35 degrees", SlantedEdge(Edge(1.0, BrightSide::Right, 35)), "Slope not in reasonable range", 0, {}},
      {"edge 4 columns from the left", SlantedEdge(nearLeft), "Need more black & white area", 0, {}},
      {"empty segment", EdgeWithMidLevelPixel(), "not a valid MTF pattern", 1, {}},
  };
  std::shared_ptr<MtfHostValues> lastValues;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MtfRun run = MeasureMtf(c.crop, 1000);
    EXPECT_FALSE(run.result.Ok());
    EXPECT_EQ(run.result.failure, c.message);
    EXPECT_EQ(run.messages, QStringList{c.message});
    EXPECT_EQ(run.scripts.size(), c.scripts);
    // A null cropAfter means the failure left the crop exactly as given.
    EXPECT_EQ(run.crop, c.cropAfter.isNull() ? c.crop : c.cropAfter);
    EXPECT_FALSE(run.result.mtf50.has_value());
    EXPECT_FALSE(run.result.lwph50.has_value());
    EXPECT_FALSE(run.result.rise.has_value());
    EXPECT_TRUE(run.result.curve.empty());
    // Only the empty-segment case runs a script, so lastValues ends up holding that run's values.
    if (run.values) lastValues = run.values;
  }
  // The empty segment came from the script's own idx_p.
  ASSERT_NE(lastValues, nullptr);
  EXPECT_EQ(lastValues->idx_p, 1);
}

TEST(MtfEdgePython, WithoutAnInterpreterTheRunFailsWithTheReason) {
  // A host without an engine carries the load problem as text. The run fails without any script
  // and shows that text after a fixed prefix.
  EngineScriptHost host(nullptr, "libpython3.11 not found");
  PixelBuffer crop = SlantedEdge(Edge(1.0));
  EXPECT_FALSE(MTF_edge_python(1000, crop, host).Ok());
  EXPECT_EQ(host.Messages(), QStringList{"No Python interpreter could be loaded: libpython3.11 not found"});
}

// ---------------------------------------------------------------- steps after the fit

// Answers the two scripts without Python: script 1 with three given
// polynomials, script 2 with a given curve.
class ScriptedHost : public MtfScriptHost {
 public:
  // The three segment polynomials, each twelve coefficients with the highest power first.
  std::array<std::vector<double>, 3> polynomials;
  std::function<float_XY0(int k)> anchor;  // point 10 k of the curve
  QStringList messages;
  QStringList scripts;

  void ClearOutput() override {}
  void ClearSource() override {}
  void ShowMessage(const QString& message) override { messages << message; }
  QString InterpreterProblem() override { return {}; }
  // The first script sets idx_p to 0, then sends coefficient i of each segment in turn, as the
  // real script's loop does. The second sends an MTF_x and MTF_y pair for each bin k up to
  // kMtfLastBin, filling point 10 k. FormatGeneral text goes through the same parsing as Python's.
  void RunScript(const QString& script, const std::shared_ptr<MtfHostValues>& values) override {
    scripts << script;
    if (scripts.size() == 1) {
      AssignMtfHostVariable(*values, 5, "0");
      for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 3; ++j) AssignMtfHostVariable(*values, j, FormatGeneral(polynomials[j][i]));
    } else {
      for (int k = 0; k <= kMtfLastBin; ++k) {
        AssignMtfHostVariable(*values, 3, FormatGeneral(anchor(k).X));
        AssignMtfHostVariable(*values, 4, FormatGeneral(anchor(k).Y));
      }
    }
  }
};

// w[11] + w[10] x: a polynomial of degree 11 whose higher coefficients are 0.
std::vector<double> Line(double constant, double slope) {
  // PolynomialValue takes w[0] as the x^11 coefficient and w[11] as the constant, so w[10] is the
  // slope.
  std::vector<double> w(12, 0.0);
  w[10] = slope;
  w[11] = constant;
  return w;
}

// Script 1's polynomials are stubbed so that exact figures can be worked out by hand.
TEST(MtfEdgePython, FromTheFitToTheCrossings) {
  // ESF 0 up to x = -2, 25 x + 50 between, 100 from x = 2: the joints lie
  // at -2 and 2, the normalised ESF crosses 0.1 exactly at the grid point
  // -1.6 and 0.9 at 1.6. The curve falls by 0.04 a bin, never to 0.1.
  ScriptedHost host;
  host.polynomials = {Line(0, 0), Line(50, 25), Line(100, 0)};
  host.anchor = [](int k) { return float_XY0{static_cast<double>(k), 1 - 0.04 * k}; };
  PixelBuffer crop = SlantedEdge(Edge(1.0));
  const MtfResult results = MTF_edge_python(500, crop, host);
  ASSERT_TRUE(results.Ok());
  EXPECT_TRUE(host.messages.isEmpty());
  ASSERT_TRUE(results.rise && results.risePerPH);
  // With the ESF running from 0 to 100, the 10 % level 10 is reached where 25x + 50 = 10, at x =
  // -1.6, and the 90 % level 90 at x = 1.6, giving a rise of 3.2.
  EXPECT_NEAR(*results.rise, 3.2, 1e-9);
  EXPECT_EQ(*results.risePerPH, 156);  // Round(500 / 3.2)

  // Script 2 gets the windowed LSF from -10 to 10: 2001 points of the
  // 0.01 grid; where the ESF is flat the LSF is 0.
  ASSERT_EQ(host.scripts.size(), 2);
  // A 0.01 grid from -10 to 10 inclusive gives 2001 points.
  EXPECT_EQ(host.scripts[1].count("date.append("), 2001);
  EXPECT_TRUE(host.scripts[1].contains("date.append(-10)\r\n"));
  EXPECT_TRUE(host.scripts[1].contains("date.append(10)\r\n"));
  EXPECT_TRUE(host.scripts[1].contains("date2.append(0)\r\n"));

  // Nine points interpolated between two read back, X divided by 21.6.
  ASSERT_EQ(results.curve.size(), 221u);
  // Point 10 is bin 1, so its X is 1/21.6. Point 13 lies 0.3 of the way to bin 2, and Y is
  // interpolated linearly along 1 - 0.04k.
  EXPECT_NEAR(results.curve[10].X, 1 / 21.6, 1e-12);
  EXPECT_NEAR(results.curve[13].X, 1.3 / 21.6, 1e-12);
  EXPECT_NEAR(results.curve[13].Y, 1 - 0.04 * 1.3, 1e-12);
  ASSERT_TRUE(results.mtf50 && results.mtf30 && results.lwph50);
  // 1 - 0.04k falls to 0.5 at k = 12.5 and to 0.3 at k = 17.5, so MTF50 = 12.5/21.6. LW/PH is
  // 12.5/21.6 × 2 × 500.
  EXPECT_NEAR(*results.mtf50, 12.5 / 21.6, 1e-9);
  EXPECT_NEAR(*results.mtf30, 17.5 / 21.6, 1e-9);
  EXPECT_NEAR(*results.lwph50, 12.5 / 21.6 * 1000, 1e-6);
  // No crossing of 0.1: not found.
  EXPECT_FALSE(results.mtf10.has_value());
  EXPECT_FALSE(results.lwph10.has_value());
}

// Plateaus 0 and 40 apart still give figures, with a warning line. Equal plateaus of 7 leave
// nothing to normalise by, and the run fails; both cases show the same text.
TEST(MtfEdgePython, PlateausOfTheFitWarnOrFail) {
  const struct {
    const char* name;
    std::array<std::vector<double>, 3> polynomials;
    QStringList messages;
    bool ok;
  } cases[] = {
      {"40 levels apart: a warning", {Line(0, 0), Line(20, 10), Line(40, 0)}, {"not a valid MTF pattern"}, true},
      {"flat: no normalisation", {Line(7, 0), Line(7, 0), Line(7, 0)}, {"not a valid MTF pattern"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.polynomials = c.polynomials;
    host.anchor = [](int k) { return float_XY0{static_cast<double>(k), 1 - 0.04 * k}; };
    PixelBuffer crop = SlantedEdge(Edge(1.0));
    EXPECT_EQ(MTF_edge_python(500, crop, host).Ok(), c.ok);
    EXPECT_EQ(host.messages, c.messages);
  }
}

TEST(MtfEdgePython, AnEsfThatJumpsPastTheTenPercentBandHasNoRise) {
  // 0 up to x = 2, then 100 at once: no point of the normalised ESF lies
  // between 0.1 and 0.2, so there is no 10 % crossing to interpolate.
  ScriptedHost host;
  host.polynomials = {Line(0, 0), Line(0, 0), Line(100, 0)};
  host.anchor = [](int k) { return float_XY0{static_cast<double>(k), 1 - 0.04 * k}; };
  PixelBuffer crop = SlantedEdge(Edge(1.0));
  const MtfResult results = MTF_edge_python(500, crop, host);
  EXPECT_EQ(host.messages, QStringList{"The 10% or 90% point of the edge was not found, not a valid MTF pattern"});
  // Only script 1 ran: without a 10 % crossing the run stops before the Fourier script, and the
  // failure text equals the message shown.
  EXPECT_EQ(host.scripts.size(), 1);
  EXPECT_FALSE(results.Ok());
  EXPECT_EQ(results.failure, host.messages.value(0));
}

TEST(MtfMath, InterpolateAtLevelAndPolynomialValue) {
  // Linear interpolation: 1 + (0.5 - 0.2)/(0.6 - 0.2) × (3 - 1) = 2.5. Equal levels at both ends
  // give no value instead of a division by zero.
  EXPECT_DOUBLE_EQ(InterpolateAtLevel(1, 0.2, 3, 0.6, 0.5).value(), 2.5);
  EXPECT_FALSE(InterpolateAtLevel(1, 0.4, 3, 0.4, 0.5).has_value());
  std::vector<double> w(12, 0.0);
  w[0] = 2;    // 2 x^11
  w[9] = -1;   // -x^2
  w[11] = 5;
  // 2 × 2^11 - 2^2 + 5 = 4097. At x = 0 only the constant w[11] is left.
  EXPECT_DOUBLE_EQ(PolynomialValue(w, 2), 2 * 2048 - 4 + 5);
  EXPECT_DOUBLE_EQ(PolynomialValue(w, 0), 5);
}

// ---------------------------------------------------------------- the command's lines

TEST(ReportMtf, LinesAndChartOfASuccessAndOfAFailure) {
  // The time is printed to 6 significant digits, the rise to 6 decimals, MTF to 5 and LW/PH to 2.
  // A crossing that was not found gets its own line.
  MtfResult results;
  results.rise = 2.5453151;
  results.risePerPH = 314;
  results.mtf50 = 0.166257;
  results.mtf30 = 0.217479;
  results.lwph50 = 266.0112;
  results.lwph30 = 347.9664;  // MTF10 not found
  for (int i = 0; i < kMtfCurvePoints; ++i) results.curve.push_back(float_XY0{i / 216.0, 1 - i / 300.0});

  StringListLog log;
  ChartSeriesRecord chart;
  ReportMtf(results, 0.8225833, chart, log);
  EXPECT_EQ(log.Lines(), (QStringList{
                             "caculate MTF spent 0.822583 s",
                             "10-90 rise= 2.545315 pixels = 314 per PH",
                             "MTF50: 0.16626 pixel= 266.01 LW/PH",
                             "MTF30: 0.21748 pixel= 347.97 LW/PH",
                             "MTF10: not found (the curve does not fall to 0.1)",
                             "-------------------------------",
                         }));
  // The whole curve goes to kSeriesMtf in the default colour. kSeriesMtfPoints gets a marker at
  // level 0.5 or 0.3 for each crossing that was found.
  EXPECT_EQ(chart.At(kSeriesMtf).points.size(), 221u);
  EXPECT_EQ(chart.At(kSeriesMtf).color, clSeriesDefault);
  const auto& points = chart.At(kSeriesMtfPoints).points;
  ASSERT_EQ(points.size(), 2u);  // nothing painted for the crossing not found
  EXPECT_EQ(points[0].X, 0.166257);
  EXPECT_EQ(points[0].Y, 0.5);
  EXPECT_EQ(points[1].X, 0.217479);
  EXPECT_EQ(points[1].Y, 0.3);

  StringListLog failLog;
  ChartSeriesRecord untouched;
  MtfResult failed;
  failed.failure = "Slope not in reasonable range";
  // A failure prints two fixed lines and leaves the chart untouched, so the MTF series records no
  // clear.
  ReportMtf(failed, 0.1, untouched, failLog);
  EXPECT_EQ(failLog.Lines(), (QStringList{"Calculate MTF Fail", "-------------------------------"}));
  EXPECT_EQ(untouched.At(kSeriesMtf).clears, 0);
}

}  // namespace
