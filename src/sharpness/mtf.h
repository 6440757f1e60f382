#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"
#include "sharpness/chart_series_sink.h"

class PythonEngine;

// MTF of a slanted edge through the embedded Python interpreter.
//
// The edge is found and fitted as the SFR does; an edge-spread function
// (ESF) from a strip 40 columns wide around it goes to a first script,
// which fits it piecewise with three polynomials of degree 11, and the
// windowed line-spread function (LSF) of the fit goes to a second script,
// which takes its Fourier transform. Both scripts return their numbers
// through host variables.

// ---- host variables

// What the scripts' host variables deliver during one measurement.
struct MtfHostValues {
  // Weight_par1..3: the coefficients of the three polynomials, x^11 first.
  std::array<std::vector<double>, 3> weights;
  // MTF_x and MTF_y: point 10 k of the curve; MTF_y then moves k on.
  std::vector<float_XY0> curve;
  int k = 0;
  // idx_p: 1 when a segment of the ESF is empty.
  int idx_p = 0;
};

// The host variables' names, in the order Weight_par1, Weight_par2,
// Weight_par3, MTF_x, MTF_y, idx_p.
extern const std::array<const char*, 6> kMtfHostVariableNames;

// What an assignment of the value text |text| to host variable |index|
// (order above) does to |values|. Throws PythonError of kind BadValue when
// the text is not a number (an integer for idx_p), which the script sees as
// ValueError, and of kind OutOfRange when MTF_x or MTF_y point beyond the
// curve (IndexError).
void AssignMtfHostVariable(MtfHostValues& values, int index, const QString& text);

// Puts the six host variables into the interpreter's "__main__", delivering
// into |values| until they are attached again.
void AttachMtfHostVariables(PythonEngine& engine, std::shared_ptr<MtfHostValues> values);

// ---- the generated scripts

// The ESF fit: the three segments X <= -1, -2 < X < 2 and X >= 1, each
// split 67/33 with a fixed seed and fitted on its larger part; sets idx_p
// and sends the coefficients. Lines end in CR LF, the last one without.
QString BuildEsfFitScript(const std::vector<float_XY0>& esf);

// The Fourier transform of |lsf|; sends bins 0..|lastBin| normalised to
// bin 0 through MTF_x and MTF_y.
QString BuildMtfScript(const std::vector<float_XY0>& lsf, int lastBin);

// ---- the measurement

// The number of the curve points and the last frequency bin read back.
constexpr int kMtfCurvePoints = 221;
constexpr int kMtfLastBin = 22;

// x1 + (t - y1) / (y2 - y1) * (x2 - x1); none when y2 equals y1.
std::optional<double> InterpolateAtLevel(double x1, double y1, double x2, double y2, double t);

// sum of w[i] x^(11 - i), i = 0..11, the powers by repeated multiplication.
double PolynomialValue(const std::vector<double>& w, double x);

// The figures of one run. A failed run has none, only the message it
// showed; a crossing the curve does not make leaves its MTF and LW/PH
// without a value.
struct MtfResult {
  std::optional<QString> failure;  // set when nothing was measured
  std::optional<double> rise;      // pixels
  std::optional<int> risePerPH;    // Round(main image height / rise)
  std::optional<double> mtf50;     // cycles per pixel
  std::optional<double> mtf30;
  std::optional<double> mtf10;
  std::optional<double> lwph50;    // line widths per picture height
  std::optional<double> lwph30;
  std::optional<double> lwph10;
  std::vector<float_XY0> curve;    // 221 points: cycles per pixel, modulation

  bool Ok() const { return !failure.has_value(); }
};

// What the measurement needs from the interpreter window: the memos, the
// message boxes and the interpreter.
class MtfScriptHost {
 public:
  virtual ~MtfScriptHost() = default;
  // Empties the output memo.
  virtual void ClearOutput() = 0;
  // Empties the source memo.
  virtual void ClearSource() = 0;
  // Shows |message| in a message box.
  virtual void ShowMessage(const QString& message) = 0;
  // Empty when scripts can run; otherwise why not.
  virtual QString InterpreterProblem() = 0;
  // Puts |script| into the source memo and runs it with the host variables
  // delivering into |values|. PythonError when the script raises.
  virtual void RunScript(const QString& script, const std::shared_ptr<MtfHostValues>& values) = 0;
};

// A host on the process's interpreter: memos and message boxes are kept as
// texts. For the command-line tool and tests.
class EngineScriptHost : public MtfScriptHost {
 public:
  // |engine| null: no interpreter, for the reason |problem|.
  explicit EngineScriptHost(PythonEngine* engine, QString problem = {});

  void ClearOutput() override {}
  void ClearSource() override { source_.clear(); }
  void ShowMessage(const QString& message) override { messages_ << message; }
  QString InterpreterProblem() override;
  void RunScript(const QString& script, const std::shared_ptr<MtfHostValues>& values) override;

  const QStringList& Messages() const { return messages_; }
  // Every script run, in order.
  const QStringList& Scripts() const { return scripts_; }
  // The source memo: the last script put into it, until cleared.
  const QString& Source() const { return source_; }

 private:
  PythonEngine* engine_;
  QString problem_;
  QStringList messages_;
  QStringList scripts_;
  QString source_;
};

// Measures the MTF of the edge in |crop| (a working copy of it does the
// narrowing). The orientation turns apply to |crop| too, so afterwards it
// holds the region turned with its bright side on the right (not
// narrowed). |mainHeight| is the height of the whole main image, the
// picture height of LW/PH. A failure is shown through |host| and is the
// result's failure; an error of a script propagates as PythonError.
// |workingCopy|, when given, receives the narrowed copy.
MtfResult MTF_edge_python(int mainHeight, PixelBuffer& crop, MtfScriptHost& host,
                          PixelBuffer* workingCopy = nullptr);

// ---- the MTF command

// The result-log lines of the MTF command after a run that took |seconds|
// (the figures, a crossing not made as "not found", or "Calculate MTF
// Fail"), and on success the curve and the crossings it makes in chart
// series 3 and 4. The window and the command-line tool both report through
// this function.
void ReportMtf(const MtfResult& result, double seconds, ChartSeriesSink& chart, ResultLog& log);
