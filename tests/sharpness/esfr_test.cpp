#include "sharpness/esfr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "sharpness/slanted_edge.h"

namespace {

double Sinc(double x) { return x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x); }

// The true MTF of a Gaussian blur seen through square pixels, across an
// edge tilted |tilt| degrees: the Gaussian's transform times the pixel
// square's transform along the edge normal.
double TrueMtf(double sigma, double tiltDegrees, double f) {
  const double t = tiltDegrees * M_PI / 180;
  return std::exp(-2 * M_PI * M_PI * sigma * sigma * f * f) *
         std::abs(Sinc(f * std::cos(t)) * Sinc(f * std::sin(t)));
}

// The frequency where TrueMtf falls to |level|, by bisection below the
// first zero of the sinc.
double TrueCrossing(double sigma, double tiltDegrees, double level) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 100; ++i) {
    const double m = (lo + hi) / 2;
    (TrueMtf(sigma, tiltDegrees, m) > level ? lo : hi) = m;
  }
  return (lo + hi) / 2;
}

// The 10-90 % rise of a Gaussian step seen through a pixel square across
// the edge: the ESF is the step blurred by both, by bisection.
double TrueRise(double sigma) {
  using namespace slanted_edge_detail;
  const auto esf = [&](double x) { return (Phi1((x + 0.5) / sigma) - Phi1((x - 0.5) / sigma)) * sigma; };
  const auto at = [&](double level) {
    double lo = -20, hi = 20;
    for (int i = 0; i < 100; ++i) {
      const double m = (lo + hi) / 2;
      (esf(m) < level ? lo : hi) = m;
    }
    return lo;
  };
  return at(0.9) - at(0.1);
}

// The analytic edge's levels, with Gaussian noise of |noise| levels and
// rounded to whole levels when |quantise|.
LevelPlane EdgePlane(const SlantedEdgeShape& shape, double noise, unsigned seed, bool quantise) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0, noise);
  LevelPlane p;
  p.width = shape.width;
  p.height = shape.height;
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      double v = SlantedEdgeLevel(shape, x, y) + (noise > 0 ? gauss(random) : 0);
      if (quantise) v = std::clamp<double>(static_cast<double>(Round(v)), 0, 255);
      p.values.push_back(v);
    }
  }
  return p;
}

SlantedEdgeShape AccuracyEdge(double sigma, double tilt, BrightSide side) {
  SlantedEdgeShape shape;
  shape.width = 200;
  shape.height = 200;
  shape.sigma = sigma;
  shape.tiltDegrees = tilt;
  shape.dark = 50;
  shape.bright = 200;
  shape.side = side;
  return shape;
}

// Mean and largest |relative error| in percent.
struct Errors {
  double sum = 0;
  double max = 0;
  int n = 0;
  void Add(double measured, double truth) {
    const double e = std::abs(measured - truth) / truth * 100;
    sum += e;
    max = std::max(max, e);
    ++n;
  }
  double Mean() const { return sum / n; }
};

struct AccuracyCase {
  double sigma;
  double tilt;
  BrightSide side;
};

// Blur 0.5 to 2 pixels at tilts 3 to 12 degrees, the bright side turning
// through all four sides.
std::vector<AccuracyCase> AccuracyTable() {
  const BrightSide sides[] = {BrightSide::Right, BrightSide::Left, BrightSide::Bottom, BrightSide::Top};
  std::vector<AccuracyCase> table;
  for (double sigma : {0.5, 1.0, 1.5, 2.0})
    for (double tilt : {3.0, 5.0, 8.0, 12.0}) table.push_back({sigma, tilt, sides[table.size() % 4]});
  return table;
}

PixelBuffer BufferOf(const LevelPlane& p) {
  PixelBuffer buffer = NewPixelBuffer(p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const auto grey = static_cast<uint8_t>(p.At(x, y));
      Row(buffer, y)[x] = RGBTriple{grey, grey, grey};
    }
  return buffer;
}

// ---------------------------------------------------------------- accuracy

TEST(EsfrAccuracy, NoiseFreeEdgesMatchTheClosedFormTruth) {
  Errors mtf50, mtf10, mtf50PlainSinc, mtf50Quantised;
  for (const AccuracyCase& c : AccuracyTable()) {
    SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << " tilt " << c.tilt);
    const SlantedEdgeShape shape = AccuracyEdge(c.sigma, c.tilt, c.side);
    const EsfrResult r = MeasureEsfr(EdgePlane(shape, 0, 0, false));
    ASSERT_TRUE(r.Ok()) << EsfrFailureText(*r.failure).toStdString();
    const double truth50 = TrueCrossing(c.sigma, c.tilt, 0.5);
    const double truth10 = TrueCrossing(c.sigma, c.tilt, 0.1);
    mtf50.Add(*r.mtf50, truth50);
    mtf10.Add(*r.mtf10, truth10);
    EXPECT_NEAR(*r.mtf10, truth10, truth10 * 0.005);
    EXPECT_NEAR(*r.angle, c.tilt, 0.01);
    // The pixel square taken across the normal only, |sinc f|: the same
    // within a few thousandths of a percent at these tilts.
    mtf50PlainSinc.Add(*r.mtf50, TrueCrossing(c.sigma, 0, 0.5));
    // Whole levels, as a camera delivers them: the staircase of 150 steps
    // is a fixed (not random) error of the ESF.
    const EsfrResult q = MeasureEsfr(EdgePlane(shape, 0, 0, true));
    ASSERT_TRUE(q.Ok());
    mtf50Quantised.Add(*q.mtf50, truth50);
  }
  std::printf("e-SFR noise-free: MTF50 mean %.4f %% max %.4f %%; MTF10 mean %.4f %% max %.4f %%\n",
              mtf50.Mean(), mtf50.max, mtf10.Mean(), mtf10.max);
  std::printf("e-SFR noise-free against |sinc f|: MTF50 mean %.4f %% max %.4f %%\n",
              mtf50PlainSinc.Mean(), mtf50PlainSinc.max);
  std::printf("e-SFR noise-free in whole levels: MTF50 mean %.4f %% max %.4f %%\n",
              mtf50Quantised.Mean(), mtf50Quantised.max);
  EXPECT_LE(mtf50.Mean(), 0.05);
  EXPECT_LE(mtf50.max, 0.15);
  EXPECT_LE(mtf50PlainSinc.Mean(), 0.05);
  EXPECT_LE(mtf50PlainSinc.max, 0.15);
  EXPECT_LE(mtf50Quantised.Mean(), 0.15);
}

// Gaussian noise of 2 levels, three seeds, through the 8-bit buffer. The
// noise of the ESF bins within the edge's core sets a floor: the MTF50
// scatters by about 0.4 % from one seed to the next for sigma = 0.5, by
// about 0.3 % for sigma = 1.
TEST(EsfrAccuracy, NoisyEdgesStayCloseToTheTruth) {
  Errors mtf50, mtf10;
  for (const AccuracyCase& c : AccuracyTable()) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << " tilt " << c.tilt << " seed " << seed);
      const LevelPlane plane = EdgePlane(AccuracyEdge(c.sigma, c.tilt, c.side), 2, seed, true);
      const EsfrResult r = MeasureEsfr(BufferOf(plane));
      ASSERT_TRUE(r.Ok()) << EsfrFailureText(*r.failure).toStdString();
      const double truth50 = TrueCrossing(c.sigma, c.tilt, 0.5);
      mtf50.Add(*r.mtf50, truth50);
      mtf10.Add(*r.mtf10, TrueCrossing(c.sigma, c.tilt, 0.1));
      EXPECT_NEAR(*r.mtf50, truth50, truth50 * 0.015);
    }
  }
  std::printf("e-SFR noise 2 levels: MTF50 mean %.4f %% max %.4f %%; MTF10 mean %.4f %% max %.4f %%\n",
              mtf50.Mean(), mtf50.max, mtf10.Mean(), mtf10.max);
  EXPECT_LE(mtf50.Mean(), 0.25);
  EXPECT_LE(mtf10.Mean(), 1.0);
}

// Beyond the accuracy table: the ends of the tilt range, both senses of
// tilt, every side, and a crop much longer than wide.
TEST(EsfrAccuracy, AnyOrientationAndTiltFrom2To40Degrees) {
  struct Case {
    double tilt;
    BrightSide side;
    int width, height;
  };
  const Case cases[] = {
      {2, BrightSide::Right, 200, 200},  {-2, BrightSide::Top, 200, 200},
      {25, BrightSide::Left, 200, 200},  {-25, BrightSide::Bottom, 200, 200},
      {40, BrightSide::Right, 200, 200}, {-40, BrightSide::Top, 200, 200},
      {-7, BrightSide::Left, 80, 400},   {7, BrightSide::Bottom, 400, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tilt " << c.tilt << " side " << static_cast<int>(c.side));
    SlantedEdgeShape shape = AccuracyEdge(1.0, c.tilt, c.side);
    shape.width = c.width;
    shape.height = c.height;
    const EsfrResult r = MeasureEsfr(EdgePlane(shape, 0, 0, false));
    ASSERT_TRUE(r.Ok()) << EsfrFailureText(*r.failure).toStdString();
    const double truth50 = TrueCrossing(1.0, c.tilt, 0.5);
    EXPECT_NEAR(*r.mtf50, truth50, truth50 * 0.001);
    EXPECT_NEAR(*r.angle, std::abs(c.tilt), 0.01);
    EXPECT_EQ(r.vertical, c.side == BrightSide::Right || c.side == BrightSide::Left);
    // Along the normal. The quarter-pixel bins and the straight lines
    // between them widen it by about 1 %.
    EXPECT_NEAR(*r.rise, TrueRise(1.0), 0.03);
    EXPECT_NEAR(*r.mtfNyquist, TrueMtf(1.0, c.tilt, 0.5), 0.001);
  }
}

TEST(EsfrAccuracy, CurveRunsFrom0To1CycleAndFollowsTheTruth) {
  const EsfrResult r = MeasureEsfr(EdgePlane(AccuracyEdge(1.0, 5, BrightSide::Right), 0, 0, false));
  ASSERT_TRUE(r.Ok());
  ASSERT_EQ(r.curve.size(), 101u);
  EXPECT_EQ(r.curve.front().X, 0);
  EXPECT_DOUBLE_EQ(r.curve.front().Y, 1);
  EXPECT_DOUBLE_EQ(r.curve.back().X, 1);
  for (const float_XY0& p : r.curve) EXPECT_NEAR(p.Y, TrueMtf(1.0, 5, p.X), 0.001) << "f " << p.X;
  // The ESF: bins a quarter pixel apart across the whole crop, dark to bright.
  ASSERT_GT(r.esf.size(), 700u);
  EXPECT_NEAR(r.esf[1].X - r.esf[0].X, 0.25, 1e-12);
  EXPECT_NEAR(r.esf.front().Y, 50, 0.5);
  EXPECT_NEAR(r.esf.back().Y, 200, 0.5);
}

// ---------------------------------------------------------------- failures

LevelPlane Uniform(int width, int height, double level) {
  LevelPlane p;
  p.width = width;
  p.height = height;
  p.values.assign(static_cast<size_t>(width) * height, level);
  return p;
}

// A bright bar between two dark sides: two edges on every row.
LevelPlane Bar() {
  SlantedEdgeShape rising = AccuracyEdge(1.0, 5, BrightSide::Right);
  rising.edgeOffset = -30;
  SlantedEdgeShape falling = rising;
  falling.edgeOffset = 30;
  LevelPlane p = Uniform(200, 200, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      p.values[static_cast<size_t>(y) * 200 + x] =
          50 + SlantedEdgeLevel(rising, x, y) - SlantedEdgeLevel(falling, x, y);
  return p;
}

LevelPlane Edge(double tilt, int width, int height, int dark = 50, int bright = 200) {
  SlantedEdgeShape shape = AccuracyEdge(1.0, tilt, BrightSide::Right);
  shape.width = width;
  shape.height = height;
  shape.dark = dark;
  shape.bright = bright;
  return EdgePlane(shape, 0, 0, false);
}

// An edge across 40 rows in the middle of 200 dark ones: its line and angle
// are found, but the step it leaves in the ESF is too small to measure.
LevelPlane EdgeAcrossAFifthOfTheRows() {
  LevelPlane p = Uniform(100, 200, 50);
  const LevelPlane edge = Edge(5, 100, 40);
  std::copy(edge.values.begin(), edge.values.end(), p.values.begin() + 80 * 100);
  return p;
}

TEST(EsfrFailures, EachFailureHasItsReasonAndNoFigures) {
  struct Case {
    const char* what;
    LevelPlane plane;
    EsfrFailure failure;
  };
  const Case cases[] = {
      {"uniform", Uniform(100, 100, 120), EsfrFailure::NoEdge},
      {"contrast of 8 levels", Edge(5, 100, 100, 100, 108), EsfrFailure::NoEdge},
      {"bar", Bar(), EsfrFailure::TwoEdges},
      {"upright edge", Edge(0, 100, 100), EsfrFailure::NearAxis},
      {"edge 0.5 degrees off", Edge(0.5, 100, 100), EsfrFailure::NearAxis},
      {"15 rows", Edge(5, 100, 15), EsfrFailure::TooFewRows},
      {"10 columns", Edge(5, 10, 100), EsfrFailure::TooNarrow},
      {"1 pixel", Uniform(1, 1, 0), EsfrFailure::TooNarrow},
      // Fails after the edge's angle was found: the angle is no figure then.
      {"edge across a fifth of the rows", EdgeAcrossAFifthOfTheRows(), EsfrFailure::NoEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EsfrResult r = MeasureEsfr(c.plane);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(*r.failure, c.failure) << EsfrFailureText(*r.failure).toStdString();
    EXPECT_FALSE(r.mtf50 || r.mtf30 || r.mtf10 || r.mtfNyquist || r.rise || r.angle);
    EXPECT_TRUE(r.curve.empty());
  }
}

// ---------------------------------------------------------------- channels

TEST(EsfrChannels, EachChannelMeasuresItsOwnLevels) {
  // The edge in red only; green and blue stay at 100.
  const LevelPlane red = Edge(5, 120, 120);
  PixelBuffer buffer = NewPixelBuffer(red.width, red.height);
  for (int y = 0; y < red.height; ++y)
    for (int x = 0; x < red.width; ++x)
      Row(buffer, y)[x] = RGBTriple{100, 100, static_cast<uint8_t>(Round(red.At(x, y)))};
  const EsfrResult r = MeasureEsfr(buffer, EsfrChannel::Red);
  const EsfrResult luma = MeasureEsfr(buffer, EsfrChannel::Luma);
  ASSERT_TRUE(r.Ok() && luma.Ok());
  EXPECT_NEAR(*r.mtf50, TrueCrossing(1.0, 5, 0.5), 0.002);
  EXPECT_NEAR(*luma.mtf50, *r.mtf50, 0.002);
  for (EsfrChannel flat : {EsfrChannel::Green, EsfrChannel::Blue}) {
    const EsfrResult none = MeasureEsfr(buffer, flat);
    ASSERT_FALSE(none.Ok());
    EXPECT_EQ(*none.failure, EsfrFailure::NoEdge);
  }
  for (EsfrChannel c : {EsfrChannel::Luma, EsfrChannel::Red, EsfrChannel::Green, EsfrChannel::Blue})
    EXPECT_EQ(ParseEsfrChannel(EsfrChannelName(c)), c);
  EXPECT_FALSE(ParseEsfrChannel("y"));
}

// ---------------------------------------------------------------- result lines

TEST(EsfrReport, LinesOfAMeasurement) {
  EsfrResult r;
  r.angle = 5.0012;
  r.mtf50 = 0.179964;
  r.mtf30 = 0.24;
  r.mtfNyquist = 0.01234;
  r.rise = 2.6932;
  StringListLog log;
  ReportEsfr(r, EsfrChannel::Luma, QSize(200, 100), 1000, log);
  EXPECT_EQ(log.Lines(), QStringList({"", "e-SFR (ISO 12233) on 200x100 pixels, luma",
                                      "e-SFR MTF50: 0.17996 c/p = 359.93 LW/PH",
                                      "e-SFR MTF30: 0.24000 c/p = 480.00 LW/PH",
                                      "e-SFR MTF10: not reached below 1 c/p",
                                      "e-SFR MTF@Nyquist: 0.0123",
                                      "e-SFR angle: 5.00 deg from vertical",
                                      "e-SFR 10-90% rise: 2.693 pixels",
                                      "-------------------------------"}));
}

TEST(EsfrReport, FailureAndClippingSayWhy) {
  StringListLog log;
  ReportEsfr(MeasureEsfr(Bar()), EsfrChannel::Green, QSize(200, 200), 1000, log);
  EXPECT_EQ(log.Lines(), QStringList({"", "e-SFR (ISO 12233) on 200x200 pixels, g",
                                      "e-SFR fail: more than one edge in the crop area",
                                      "-------------------------------"}));

  // Dark side at 0 over a quarter of the crop: the figures come with a warning.
  const EsfrResult clipped = MeasureEsfr(Edge(5, 100, 100, 0, 200));
  ASSERT_TRUE(clipped.Ok());
  EXPECT_TRUE(clipped.clipped);
  log.Clear();
  ReportEsfr(clipped, EsfrChannel::Luma, QSize(100, 100), 100, log);
  EXPECT_TRUE(log.Lines().contains("e-SFR warning: levels clipped at 0 or 255, the figures read high"));
}

}  // namespace
