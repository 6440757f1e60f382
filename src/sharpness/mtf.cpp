#include "sharpness/mtf.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "base/numbers.h"
#include "imaging/buffer_ops.h"
#include "sharpness/edge_geometry.h"
#include "sharpness/python_engine.h"

const std::array<const char*, 6> kMtfHostVariableNames = {"Weight_par1", "Weight_par2", "Weight_par3",
                                                          "MTF_x",       "MTF_y",       "idx_p"};

namespace {

const QString kNotValid = QString(kNotValidMtfPattern);
const QString kNeedMoreArea = QStringLiteral("Need more black & white area");

// The ESF comes from a strip this many columns wide, starting kStripLead
// columns left of the edge's middle: wide enough for both plateaus at the
// tilts the line fit accepts.
constexpr int kStripWidth = 40;
constexpr int kStripLead = 20;
// Columns of plain dark and of plain bright that the top and the bottom row
// need beside the edge.
constexpr int64_t kMinPlateauColumns = 5;
// The fitted ESF is evaluated on a grid of 1/kGridSteps pixel.
constexpr int kGridSteps = 100;
// The normalised plateaus of the fitted ESF must lie at least this far
// apart, or the fit did not follow a step.
constexpr double kMinNormalisedStep = 0.5;
// Script 2's frequency bins become cycles per pixel through this fixed
// divisor, whatever the number of LSF points the script received. (Bin k of
// 2001 points 0.01 pixel apart is k / 20.01 c/p.) Every MTF figure this
// tool has reported depends on it, so it stays.
constexpr double kBinsPerCyclePerPixel = 21.6;
// The rise per picture height is stored as a 32-bit integer.
constexpr double kInt32Bound = 2147483647.5;

// The texts of the scripts after their "append" lines. Their lines end in
// CR LF; the last line has no line break.
const QString& EsfFitScriptTail() {
  static const QString tail = QString::fromUtf8(
      "pos1 = np.where((x<=-1))\r\n"
      "pos2 = np.where( (x>-2) & (x<2))\r\n"
      "pos3 = np.where( (x>=1))\r\n"
      "x1 = x[pos1]\r\n"
      "y1 = y[pos1]\r\n"
      "x2 = x[pos2]\r\n"
      "y2 = y[pos2]\r\n"
      "x3 = x[pos3]\r\n"
      "y3 = y[pos3]\r\n"
      "if len(x1)==0 or len(x2)==0 or len(x3)==0 : \r\n"
      "  idx_p.Value = 1\r\n"
      "else : \r\n"
      "  #分成3段\r\n"
      "  idx_p.Value = 0\r\n"
      "  #將數據劃分為訓練集和驗證集\r\n"
      "  train_x1, valid_x1, train_y1, valid_y1 = train_test_split(x1, y1, test_size=0.33, random_state = 1)\r\n"
      "  train_x2, valid_x2, train_y2, valid_y2 = train_test_split(x2, y2, test_size=0.33, random_state = 1)\r\n"
      "  train_x3, valid_x3, train_y3, valid_y3 = train_test_split(x3, y3, test_size=0.33, random_state = 1)\r\n"
      "  weights1 = np.polyfit(train_x1, train_y1, deg = 11)\r\n"
      "  weights2 = np.polyfit(train_x2, train_y2, deg = 11)\r\n"
      "  weights3 = np.polyfit(train_x3, train_y3, deg = 11)\r\n"
      "  for i in range(0,12): \r\n"
      "    Weight_par1.Value =  weights1[i] \r\n"
      "    Weight_par2.Value =  weights2[i] \r\n"
      "    Weight_par3.Value =  weights3[i] ");
  return tail;
}

const QString& MtfScriptMiddle() {
  static const QString middle = QString::fromUtf8(
      "from scipy.fftpack import fft,ifft\r\n"
      "yy=fft(y)      #快速傅立葉變換\r\n"
      "yf=abs(fft(y))    # 取絕對值\r\n"
      "yf1=abs(fft(y))/len(x)   #歸一化處理\r\n"
      "yf2 = yf1[range(int(len(x)/2))] #由於對稱性，只取一半區間\r\n"
      "xf = np.arange(len(y))  # 頻率\r\n"
      "xf2 = xf[range(int(len(x)/2))] #取一半區間\r\n");
  return middle;
}

// "date =[]", one "date.append(X)" a point, "x = np.array(date);", and the
// same for Y with date2 and y, built in one buffer.
void AppendDataLines(QString& script, const std::vector<float_XY0>& points) {
  script += QLatin1String("date =[]\r\n");
  for (const float_XY0& p : points) {
    script += QLatin1String("date.append(");
    script += FormatGeneral(p.X);
    script += QLatin1String(")\r\n");
  }
  script += QLatin1String("x = np.array(date);\r\ndate2 =[]\r\n");
  for (const float_XY0& p : points) {
    script += QLatin1String("date2.append(");
    script += FormatGeneral(p.Y);
    script += QLatin1String(")\r\n");
  }
  script += QLatin1String("y   = np.array(date2);\r\n");
}

// Room for the script's text: two lines of up to about 40 characters a
// point, and the fixed lines.
qsizetype ScriptCapacity(size_t points) { return static_cast<qsizetype>(points) * 80 + 2048; }

// x rounded to 5 decimals.
double RoundTo5(double x) { return static_cast<double>(Round(x * 100000)) / 100000; }

// The point of points[from..to] whose Y lies in [low, high] closest to
// |level|; the last of equally close points wins, none when no Y lies there.
std::optional<size_t> ClosestInBand(const std::vector<float_XY0>& points, size_t from, size_t to,
                                    double low, double high, double level) {
  std::optional<size_t> index;
  double best = 100;
  for (size_t i = from; i <= to; ++i) {
    const double y = points[i].Y;
    if (y >= low && y <= high && std::abs(y - level) <= best) {
      best = std::abs(y - level);
      index = i;
    }
  }
  return index;
}

// Where the joint of two polynomials lies: among 50 candidates, the first
// with the smallest difference below 1000; 0 when none.
template <typename Candidate>
double Joint(const std::vector<double>& p, const std::vector<double>& q, Candidate candidate) {
  double joint = 0;
  double best = 1000;
  for (int k = 0; k < 50; ++k) {
    const double x = candidate(k);
    const double difference = std::abs(PolynomialValue(q, x) - PolynomialValue(p, x));
    if (difference < best) {
      best = difference;
      joint = x;
    }
  }
  return joint;
}


}  // namespace

// ---------------------------------------------------------------- host variables

void AssignMtfHostVariable(MtfHostValues& values, int index, const QString& text) {
  if (index == 5) {
    int number = 0;
    if (!ParseInt32(text, number))
      throw PythonError("idx_p takes an integer, not " + text, PythonErrorKind::BadValue);
    values.idx_p = number;
    return;
  }
  double number = 0;
  if (!ParseDouble(text, number))
    throw PythonError(QString(kMtfHostVariableNames.at(index)) + " takes a number, not " + text,
                      PythonErrorKind::BadValue);
  if (index < 3) {
    values.weights.at(index).push_back(number);
    return;
  }
  const auto point = static_cast<size_t>(10) * static_cast<size_t>(values.k);
  if (values.k < 0 || point >= values.curve.size())
    throw PythonError(QString("MTF curve point %1 does not exist").arg(point), PythonErrorKind::OutOfRange);
  if (index == 3) {
    values.curve[point].X = number;
  } else {
    values.curve[point].Y = number;
    ++values.k;
  }
}

void AttachMtfHostVariables(PythonEngine& engine, std::shared_ptr<MtfHostValues> values) {
  for (int i = 0; i < static_cast<int>(kMtfHostVariableNames.size()); ++i)
    engine.AttachHostVariable(kMtfHostVariableNames[i], [i, values](const QString& text) {
      AssignMtfHostVariable(*values, i, text);
    });
}

// ---------------------------------------------------------------- scripts

QString BuildEsfFitScript(const std::vector<float_XY0>& esf) {
  QString script;
  script.reserve(ScriptCapacity(esf.size()));
  script += QLatin1String("import numpy as np\r\nfrom sklearn.model_selection import train_test_split\r\n");
  AppendDataLines(script, esf);
  script += EsfFitScriptTail();
  return script;
}

QString BuildMtfScript(const std::vector<float_XY0>& lsf, int lastBin) {
  QString script;
  script.reserve(ScriptCapacity(lsf.size()));
  script += QLatin1String("import numpy as np\r\n");
  AppendDataLines(script, lsf);
  script += MtfScriptMiddle();
  script += QLatin1String("for i in range(0,") + QString::number(lastBin) + QLatin1String("+1):\r\n");
  script += QLatin1String("  MTF_x.Value = xf2[i]\r\n  MTF_y.Value = yf2[i]/yf2[0]");
  return script;
}

// ---------------------------------------------------------------- host on the engine

EngineScriptHost::EngineScriptHost(PythonEngine* engine, QString problem)
    : engine_(engine), problem_(std::move(problem)) {}

QString EngineScriptHost::InterpreterProblem() {
  if (engine_) return {};
  return "No Python interpreter could be loaded" + (problem_.isEmpty() ? QString() : ": " + problem_);
}

void EngineScriptHost::RunScript(const QString& script, const std::shared_ptr<MtfHostValues>& values) {
  source_ = script;
  scripts_ << script;
  AttachMtfHostVariables(*engine_, values);
  engine_->Run(script);
}

// ---------------------------------------------------------------- measurement

std::optional<double> InterpolateAtLevel(double x1, double y1, double x2, double y2, double t) {
  if (y2 == y1) return std::nullopt;
  return x1 + (t - y1) / (y2 - y1) * (x2 - x1);
}

double PolynomialValue(const std::vector<double>& w, double x) {
  double sum = 0;
  for (int i = 0; i <= 11; ++i) {
    double power = 1;
    for (int e = 0; e < 11 - i; ++e) power *= x;
    sum += w[static_cast<size_t>(i)] * power;
  }
  return sum;
}

namespace {

using Polynomials = std::array<std::vector<double>, 3>;

// Size, border scan, orientation (of the copy and the crop alike) and the
// line; the message when one of them fails.
std::optional<QString> TurnAndFit(PixelBuffer& work, PixelBuffer& crop, EdgeLine& line) {
  if (std::min(work.width(), work.height()) < 10) return QStringLiteral("Less than 10x10, not a valid MTF pattern");
  const BorderScan scan = ScanBorders(work);
  if (scan.MaxStepSum() == 0) return QStringLiteral("The edge average color sum is 0, not a valid MTF pattern");
  const bool upright = TurnBrightSideRight(scan, [&](EdgeTurn turn) {
    ApplyEdgeTurn(work, turn);
    ApplyEdgeTurn(crop, turn);
  });
  if (!upright) return kNotValid;
  switch (FitEdgeLine(work, line)) {
    case EdgeFitResult::Ok: break;
    case EdgeFitResult::RowWithoutStep: return QStringLiteral("check error no black and white on same row");
    case EdgeFitResult::SlopeOutOfRange: return QStringLiteral("Slope not in reasonable range");
  }
  return std::nullopt;
}

// Checks that the top and the bottom row hold enough dark and bright beside
// the edge, then narrows the copy symmetrically about the edge's middle.
std::optional<QString> NarrowAboutEdge(PixelBuffer& work, EdgeLine& line) {
  const int h = work.height();
  const EdgeColumns edge = EdgeColumnsOf(line, h);
  if (std::min(edge.top, edge.bottom) < kMinPlateauColumns ||
      work.width() - 1 - std::max(edge.top, edge.bottom) < kMinPlateauColumns)
    return kNeedMoreArea;
  const int64_t half = std::min<int64_t>(edge.mid, work.width() - edge.mid);
  const int64_t left = edge.mid - half;
  work = CropBuffer(work, static_cast<int>(left), 0, static_cast<int>(left + 2 * half), h);
  line.a += line.b * static_cast<double>(left);
  return std::nullopt;
}

// The ESF samples of the strip and their lowest and highest level, which
// start at 100 and -100.
struct StripEsf {
  std::vector<float_XY0> samples;
  double lo = 100;
  double hi = -100;

  void Add(double x, double y) {
    samples.push_back(float_XY0{x, y});
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
};

// One sample per cell of the strip cut from the copy, which then holds the
// strip.
void CutStrip(PixelBuffer& work, EdgeLine line, int64_t mid, StripEsf& esf) {
  const int h = work.height();
  const auto from = static_cast<int>(mid - kStripLead);
  work = CropBuffer(work, from, 0, from + kStripWidth, h);
  line.a += line.b * from;
  for (int r = 0; r < h; ++r) {
    const RGBTriple* row = Row(std::as_const(work), r);
    const double edgeColumn = line.ColumnAt(r);
    for (int c = 0; c < kStripWidth; ++c) esf.Add(c - edgeColumn + 0.5, Luminance(row[c]));
  }
}

// Luminance of every pixel of |work|, row by row.
std::vector<double> LuminancePlane(const PixelBuffer& work) {
  const int w = work.width();
  std::vector<double> luminance(static_cast<size_t>(w) * static_cast<size_t>(work.height()));
  for (int r = 0; r < work.height(); ++r) {
    const RGBTriple* row = Row(work, r);
    double* l = &luminance[static_cast<size_t>(r) * static_cast<size_t>(w)];
    for (int j = 0; j < w; ++j) l[j] = Luminance(row[j]);
  }
  return luminance;
}

// The mean of columns |first|..|last| of every row of a plane |w| wide.
double ColumnsMean(const std::vector<double>& plane, int w, int h, int64_t first, int64_t last) {
  double sum = 0;
  for (int r = 0; r < h; ++r) {
    const double* l = &plane[static_cast<size_t>(r) * static_cast<size_t>(w)];
    for (int64_t j = first; j <= last; ++j) sum += l[j];
  }
  return sum / static_cast<double>((last - first + 1) * h);
}

// The strip of an edge nearer than kStripLead columns to the copy's left
// side: the copy's columns where they reach, padded with the plateau
// averages (columns 0..m-2 and M+2..W-1 of every row, m and M the edge's
// columns on the top and bottom row) where they do not.
std::optional<QString> PaddedStrip(const PixelBuffer& work, EdgeLine line, StripEsf& esf) {
  const int w = work.width();
  const int h = work.height();
  const EdgeColumns edge = EdgeColumnsOf(line, h);
  const int64_t m = std::min(edge.top, edge.bottom);
  const int64_t M = std::max(edge.top, edge.bottom);
  if (m - 1 <= 0 || w - M - 2 <= 0) return kNeedMoreArea;
  const std::vector<double> luminance = LuminancePlane(work);
  const double dark = ColumnsMean(luminance, w, h, 0, m - 2);
  const double bright = ColumnsMean(luminance, w, h, M + 2, w - 1);
  // Column c of the copy goes to cell c + 21 - mid; dark before, bright
  // after. Columns that would fall beyond cell 39 are left out.
  const int64_t mid = edge.mid;
  line.a -= line.b * static_cast<double>(kStripLead - mid);
  for (int r = 0; r < h; ++r) {
    const double* l = &luminance[static_cast<size_t>(r) * static_cast<size_t>(w)];
    const double edgeColumn = line.ColumnAt(r);
    for (int j = 0; j < kStripWidth; ++j) {
      const int64_t source = j + mid - (kStripLead + 1);
      const double y = j <= kStripLead - mid ? dark : source <= w - 1 ? l[source] : bright;
      esf.Add(j - edgeColumn + 0.5, y);
    }
  }
  return std::nullopt;
}

// The ESF of the strip around the edge; the copy holds the strip when it
// could be cut.
std::optional<QString> SampleStrip(PixelBuffer& work, const EdgeLine& line, StripEsf& esf) {
  esf.samples.reserve(static_cast<size_t>(work.height()) * kStripWidth);
  const int64_t mid = EdgeColumnsOf(line, work.height()).mid;
  if (mid < kStripLead) return PaddedStrip(work, line, esf);
  CutStrip(work, line, mid, esf);
  return std::nullopt;
}

// Sorts the samples by X and centres them on the 50 % crossing: the sample
// just below and the one just above the middle level, nearest to it.
void CentreOnHalfLevel(StripEsf& strip) {
  std::vector<float_XY0>& esf = strip.samples;
  std::sort(esf.begin(), esf.end(), [](const float_XY0& p, const float_XY0& q) { return p.X < q.X; });
  const size_t n = esf.size();
  const double level50 = (strip.lo + strip.hi) / 2;
  double xa = esf[(n - 1) / 2].X;
  double xb = esf[n / 2].X;
  double da = 100;
  double db = 100;
  for (const float_XY0& p : esf) {
    const double distance = std::abs(p.Y - level50);
    if (0.9 * level50 < p.Y && p.Y <= level50 && distance < da) {
      xa = p.X;
      da = distance;
    }
    if (level50 <= p.Y && p.Y < 1.1 * level50 && distance < db) {
      xb = p.X;
      db = distance;
    }
  }
  const double centre = (xa + xb) / 2;
  for (float_XY0& p : esf) p.X -= centre;
}

// Script 1: the piecewise polynomial fit of |esf|.
std::optional<QString> FitPolynomials(MtfScriptHost& host, const std::vector<float_XY0>& esf,
                                      const std::shared_ptr<MtfHostValues>& values) {
  host.ClearOutput();
  host.ClearSource();
  const QString problem = host.InterpreterProblem();
  if (!problem.isEmpty()) return problem;
  host.RunScript(BuildEsfFitScript(esf), values);
  if (values->idx_p == 1) return kNotValid;
  for (const std::vector<double>& weights : values->weights)
    if (weights.size() < 12) return kNotValid;
  return std::nullopt;
}

// The joints of the three polynomials, and the fitted ESF on a grid of
// 1/kGridSteps pixel from Trunc(|firstX|) to Trunc(|lastX|).
std::vector<float_XY0> FittedEsf(const Polynomials& p, double firstX, double lastX) {
  const double j12 = Joint(p[0], p[1], [](int k) { return RoundTo5(-(2 - k / 100.0)); });
  const double j23 = Joint(p[1], p[2], [](int k) { return RoundTo5(2 - k / 100.0); });
  const int64_t loX = Trunc(firstX);
  const int64_t hiX = Trunc(lastX);
  std::vector<float_XY0> fitted;
  fitted.reserve(static_cast<size_t>(hiX - loX) * kGridSteps + 1);
  for (int64_t i = loX; i < hiX; ++i) {
    for (int k = 0; k < kGridSteps; ++k) {
      const double x = RoundTo5(static_cast<double>(i) + k / 100.0);
      const std::vector<double>& segment = x <= j12 ? p[0] : x < j23 ? p[1] : p[2];
      fitted.push_back(float_XY0{x, PolynomialValue(segment, x)});
    }
  }
  fitted.push_back(float_XY0{static_cast<double>(hiX), PolynomialValue(p[2], static_cast<double>(hiX))});
  return fitted;
}

// The LSF of the fitted ESF, Hamming-windowed over its whole length.
std::vector<float_XY0> HammingLsf(const std::vector<float_XY0>& fitted) {
  const size_t nf = fitted.size();
  std::vector<float_XY0> windowed;
  windowed.reserve(nf);
  for (size_t i = 0; i + 1 < nf; ++i) {
    const double slope = (fitted[i + 1].Y - fitted[i].Y) / (fitted[i + 1].X - fitted[i].X);
    const double hamming = 0.54 - 0.46 * std::cos(static_cast<double>(i) * (2 * M_PI) / static_cast<double>(nf - 2));
    windowed.push_back(float_XY0{fitted[i].X, slope * hamming});
  }
  return windowed;
}

// The X where |normalised| crosses |level| between its plateaus: between
// the points nearest the level from below (band |below|..level) and from
// above (level..|above|).
std::optional<double> LevelCrossing(const std::vector<float_XY0>& normalised, size_t quarter, double below,
                                    double above, double level) {
  const std::optional<size_t> a = ClosestInBand(normalised, quarter, 3 * quarter, below, level, level);
  const std::optional<size_t> b = ClosestInBand(normalised, quarter, 3 * quarter, level, above, level);
  if (!a || !b) return std::nullopt;
  // A point exactly on the level is the candidate of both sides; it is the
  // crossing itself.
  if (*a == *b) return normalised[*a].X;
  return InterpolateAtLevel(normalised[*a].X, normalised[*a].Y, normalised[*b].X, normalised[*b].Y, level);
}

// The plateaus of the fitted ESF (a warning when they lie close), the ESF
// normalised without its last point, and its 10-90 % rise.
std::optional<QString> RiseOfFit(const std::vector<float_XY0>& fitted, MtfScriptHost& host, double& rise) {
  const EsfPlateaus plateaus = PlateausOf(fitted);
  if (plateaus.bright == plateaus.dark) return kNotValid;
  if (PlateausTooClose(plateaus)) host.ShowMessage(kNotValid);  // a warning only
  std::vector<float_XY0> normalised(fitted.begin(), fitted.end() - 1);
  for (float_XY0& p : normalised) p.Y = (p.Y - plateaus.dark) / (plateaus.bright - plateaus.dark);
  const EsfPlateaus levels = PlateausOf(normalised);
  if (std::abs(levels.dark - levels.bright) < kMinNormalisedStep) return kNotValid;
  const std::optional<double> x10 = LevelCrossing(normalised, levels.quarter, 0, 0.2, 0.1);
  const std::optional<double> x90 = LevelCrossing(normalised, levels.quarter, 0.8, 1.0, 0.9);
  if (!x10 || !x90) return QStringLiteral("The 10% or 90% point of the edge was not found, not a valid MTF pattern");
  rise = *x90 - *x10;
  return std::nullopt;
}

// Script 2: the Fourier transform of the windowed LSF between -10 and 10.
// The curve: nine points interpolated between two read back, X in cycles
// per pixel.
std::vector<float_XY0> MtfCurve(MtfScriptHost& host, const std::vector<float_XY0>& lsf,
                                const std::shared_ptr<MtfHostValues>& values) {
  host.ClearSource();
  host.ClearOutput();
  std::vector<float_XY0> selected;
  for (const float_XY0& p : lsf)
    if (p.X >= -10 && p.X <= 10) selected.push_back(p);
  values->curve.assign(kMtfCurvePoints, float_XY0{});
  values->k = 0;
  host.RunScript(BuildMtfScript(selected, kMtfLastBin), values);

  std::vector<float_XY0> curve = values->curve;
  for (int i = 0; i <= 21; ++i) {
    const float_XY0 from = curve[10 * i];
    const float_XY0 to = curve[10 * i + 10];
    for (int s = 1; s <= 9; ++s) {
      curve[10 * i + s].X = from.X + s * (to.X - from.X) / 10;
      curve[10 * i + s].Y = from.Y + s * (to.Y - from.Y) / 10;
    }
  }
  for (float_XY0& p : curve) p.X /= kBinsPerCyclePerPixel;
  return curve;
}

// MTF50, MTF30 and MTF10 of the result's curve: the last falling crossing
// of 0.5 and 0.3 before the first one of 0.1. The points of a crossing
// differ in Y, so the interpolation always has a value.
void RecordCrossings(int mainHeight, MtfResult& result) {
  const std::vector<float_XY0>& curve = result.curve;
  const auto crossing = [&](int i, double level) { return curve[i].Y <= level && curve[i - 1].Y > level; };
  const auto record = [&](int i, double level, std::optional<double>& mtf, std::optional<double>& lwph) {
    mtf = InterpolateAtLevel(curve[i - 1].X, curve[i - 1].Y, curve[i].X, curve[i].Y, level);
    lwph = *mtf * 2 * mainHeight;
  };
  for (int i = 1; i < kMtfCurvePoints; ++i) {
    if (crossing(i, 0.5)) record(i, 0.5, result.mtf50, result.lwph50);
    if (crossing(i, 0.3)) record(i, 0.3, result.mtf30, result.lwph30);
    if (crossing(i, 0.1)) {
      record(i, 0.1, result.mtf10, result.lwph10);
      break;
    }
  }
}

}  // namespace

MtfResult MTF_edge_python(int mainHeight, PixelBuffer& crop, MtfScriptHost& host, PixelBuffer* workingCopy) {
  PixelBuffer work = CropBuffer(crop, 0, 0, crop.width(), crop.height());
  const auto fail = [&](const QString& message) {
    if (workingCopy) *workingCopy = work;
    host.ShowMessage(message);
    MtfResult failed;
    failed.failure = message;
    return failed;
  };

  EdgeLine line;
  if (const auto problem = TurnAndFit(work, crop, line)) return fail(*problem);
  if (const auto problem = NarrowAboutEdge(work, line)) return fail(*problem);
  StripEsf strip;
  if (const auto problem = SampleStrip(work, line, strip)) return fail(*problem);
  if (workingCopy) *workingCopy = work;
  CentreOnHalfLevel(strip);

  const auto values = std::make_shared<MtfHostValues>();
  if (const auto problem = FitPolynomials(host, strip.samples, values)) return fail(*problem);
  const std::vector<float_XY0> fitted =
      FittedEsf(values->weights, strip.samples.front().X, strip.samples.back().X);
  const std::vector<float_XY0> lsf = HammingLsf(fitted);
  double rise = 0;
  if (const auto problem = RiseOfFit(fitted, host, rise)) return fail(*problem);

  MtfResult result;
  result.curve = MtfCurve(host, lsf, values);
  RecordCrossings(mainHeight, result);
  // (not for a rise of 0)
  const double perPH = mainHeight / rise;
  if (!(std::abs(perPH) < kInt32Bound)) return fail(kNotValid);
  result.rise = rise;
  result.risePerPH = static_cast<int>(Round(perPH));
  host.ClearOutput();
  return result;
}

// ---------------------------------------------------------------- command

namespace {

// "MTF50: %3.5f pixel= %6.2f LW/PH", or a line saying the curve does not
// fall to that level.
QString CrossingLine(int percent, const std::optional<double>& mtf, const std::optional<double>& lwph) {
  if (!mtf || !lwph) return Fmt("MTF%d: not found (the curve does not fall to 0.%d)", percent, percent / 10);
  return Fmt("MTF%d: %3.5f pixel= %6.2f LW/PH", percent, *mtf, *lwph);
}

}  // namespace

void ReportMtf(const MtfResult& result, double seconds, ChartSeriesSink& chart, ResultLog& log) {
  if (!result.Ok()) {
    log.Append("Calculate MTF Fail");
    log.Append("-------------------------------");
    return;
  }
  log.Append(Fmt("caculate MTF spent %3.6f s", seconds));
  log.Append(Fmt("10-90 rise= %3.6f pixels = %d per PH", *result.rise, *result.risePerPH));
  log.Append(CrossingLine(50, result.mtf50, result.lwph50));
  log.Append(CrossingLine(30, result.mtf30, result.lwph30));
  log.Append(CrossingLine(10, result.mtf10, result.lwph10));
  log.Append("-------------------------------");
  log.SelectLast();
  chart.ClearSeries(kSeriesMtf);
  chart.ClearSeries(kSeriesMtfPoints);
  chart.AddPoints(kSeriesMtf, result.curve, clSeriesDefault);
  std::vector<float_XY0> crossings;
  for (const auto& [mtf, level] : {std::pair{result.mtf50, 0.5}, {result.mtf30, 0.3}, {result.mtf10, 0.1}})
    if (mtf) crossings.push_back(float_XY0{*mtf, level});
  chart.AddPoints(kSeriesMtfPoints, crossings, clSeriesDefault);
}
