#include "sharpness/sfr.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "imaging/buffer_ops.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

struct Run {
  SfrResult result;
  StringListLog log;
  ChartSeriesRecord chart;
  PixelBuffer crop;  // the buffer as the run leaves it
};

std::unique_ptr<Run> Measure(PixelBuffer crop, int unchangedPassLimit = 1) {
  auto run = std::make_unique<Run>();
  run->crop = std::move(crop);
  run->result = SFR_edge_rise(run->crop, run->chart, run->log, unchangedPassLimit);
  return run;
}

SlantedEdgeShape Edge(double tilt, double sigma, BrightSide side = BrightSide::Right) {
  SlantedEdgeShape shape;
  shape.tiltDegrees = tilt;
  shape.sigma = sigma;
  shape.side = side;
  return shape;
}

// The 10-90 % width of a Gaussian blur seen through the pixel's square
// (variance 1/12 across the edge at any angle), measured horizontally.
double ExpectedRise(double tiltDegrees, double sigma) {
  return 2 * 1.2815516 * std::sqrt(sigma * sigma + 1.0 / 12) / std::cos(tiltDegrees * M_PI / 180);
}

PixelBuffer Filled(int width, int height, int grey) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  buffer.fill(QColor(grey, grey, grey));
  return buffer;
}

// A sharp vertical step: columns left of |column| dark, the rest bright.
PixelBuffer VerticalStep(int width, int height, int column) {
  PixelBuffer buffer = Filled(width, height, 40);
  for (int y = 0; y < height; ++y)
    for (int x = column; x < width; ++x) Row(buffer, y)[x] = RGBTriple{200, 200, 200};
  return buffer;
}

bool Matches(const QString& line, const QString& pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(line).hasMatch();
}

std::vector<float_XY0> Samples(const std::vector<double>& ys, double firstX) {
  std::vector<float_XY0> samples;
  for (size_t i = 0; i < ys.size(); ++i) samples.push_back(float_XY0{firstX + static_cast<double>(i), ys[i]});
  return samples;
}

// ---------------------------------------------------------------- slanted edges

TEST(SfrEdgeRise, TiltAndRiseMatchTheEdgeAtSeveralTiltsAndBlurs) {
  for (double tilt : {3.0, 10.0, -8.0, 20.0}) {
    for (double sigma : {0.6, 1.0, 2.4}) {
      SCOPED_TRACE(testing::Message() << "tilt " << tilt << " sigma " << sigma);
      const auto run = Measure(SlantedEdge(Edge(tilt, sigma)));
      ASSERT_TRUE(run->result.Ok()) << run->log.Lines().join(" | ").toStdString();
      EXPECT_NEAR(*run->result.tilt, tilt, 0.1);
      EXPECT_NEAR(*run->result.rise, ExpectedRise(tilt, sigma), 0.06 * ExpectedRise(tilt, sigma));
      // Slope is the level change per pixel between the two points.
      EXPECT_NEAR(*run->result.slope, (run->result.point90->Y - run->result.point10->Y) / *run->result.rise, 1e-12);
    }
  }
}

TEST(SfrEdgeRise, RiseGrowsWithTheBlur) {
  for (double tilt : {5.0, -12.0}) {
    double previous = 0;
    for (double sigma : {0.3, 0.8, 1.5, 2.5, 4.0}) {
      SlantedEdgeShape shape = Edge(tilt, sigma);
      shape.width = shape.height = 120;
      const auto run = Measure(SlantedEdge(shape));
      ASSERT_TRUE(run->result.Ok());
      EXPECT_GT(*run->result.rise, previous) << "tilt " << tilt << " sigma " << sigma;
      previous = *run->result.rise;
    }
  }
}

TEST(SfrEdgeRise, TheFourOrientationsGiveTheSameMeasurementAndTheUprightCrop) {
  for (double tilt : {4.0, -15.0}) {
    const auto upright = Measure(SlantedEdge(Edge(tilt, 1.2, BrightSide::Right)));
    ASSERT_TRUE(upright->result.Ok());
    for (BrightSide side : {BrightSide::Left, BrightSide::Bottom, BrightSide::Top}) {
      const auto run = Measure(SlantedEdge(Edge(tilt, 1.2, side)));
      SCOPED_TRACE(testing::Message() << "tilt " << tilt << " side " << static_cast<int>(side));
      ASSERT_TRUE(run->result.Ok());
      EXPECT_EQ(*run->result.rise, *upright->result.rise);
      EXPECT_EQ(*run->result.slope, *upright->result.slope);
      EXPECT_EQ(*run->result.tilt, *upright->result.tilt);
      EXPECT_EQ(run->crop, upright->crop);  // turned upright and narrowed alike
      EXPECT_EQ(run->log.Lines(), upright->log.Lines());
    }
  }
}

TEST(SfrEdgeRise, TurnsAWideRegionSoThatTheBrightSideIsOnTheRight) {
  // 80 wide, 50 high with the bright side at the top: turned clockwise to
  // 50 x 80 before the analysis.
  SlantedEdgeShape shape = Edge(6, 1.0, BrightSide::Top);
  shape.width = 80;
  shape.height = 50;
  const auto run = Measure(SlantedEdge(shape));
  ASSERT_TRUE(run->result.Ok());
  EXPECT_EQ(run->log.Lines().at(0), "ROI:  50 x  80");
  EXPECT_EQ(run->crop.height(), 79);  // the last row is not kept
  EXPECT_NEAR(*run->result.tilt, 6, 0.1);
}

TEST(SfrEdgeRise, LogsTheStepsOfASuccessfulRun) {
  const auto run = Measure(SlantedEdge(Edge(5, 1.0)));
  ASSERT_TRUE(run->result.Ok());
  const QStringList& lines = run->log.Lines();
  ASSERT_EQ(lines.size(), 4) << lines.join(" | ").toStdString();
  EXPECT_EQ(lines[0], "ROI: 100 x 100");
  EXPECT_EQ(lines[1], "Tilt Angle 5.02");
  EXPECT_TRUE(Matches(lines[2], R"(under shoot \d+\.\d\d%  over shoot: \d+\.\d\d% )")) << lines[2].toStdString();
  EXPECT_EQ(lines[3], QString::asprintf("10~90%% rise= %2.3f pixels", *run->result.rise));
}

TEST(SfrEdgeRise, NarrowsTheCropAroundTheEdgeWithinTheRegion) {
  const struct {
    double tilt;
    double offset;  // of the edge from the centre
    int width;      // of the crop after the run
  } cases[] = {
      {10, 0, 36},    // half-width |x_top - x_bottom| = 18 over 99 rows at 10°
      {3, 0, 20},     // half-width 5 is raised to 10
      {3, -45, 15},   // the edge at column 5: clipped at column 0
      {3, 45, 15},    // the edge at column 95: clipped at the right border
  };
  for (const auto& c : cases) {
    SlantedEdgeShape shape = Edge(c.tilt, 1.0);
    shape.edgeOffset = c.offset;
    const auto run = Measure(SlantedEdge(shape));
    SCOPED_TRACE(testing::Message() << "tilt " << c.tilt << " offset " << c.offset);
    EXPECT_TRUE(run->result.Ok());
    EXPECT_EQ(run->crop.size(), QSize(c.width, 99));
    EXPECT_EQ(run->chart.At(kSeriesRawData).points.size(), static_cast<size_t>(c.width * 99));
  }
}

TEST(SfrEdgeRise, FillsTheRawSmoothAndPointSeries) {
  const auto run = Measure(SlantedEdge(Edge(8, 1.5)));
  ASSERT_TRUE(run->result.Ok());
  const auto& raw = run->chart.At(kSeriesRawData);
  const auto& smooth = run->chart.At(kSeriesSmooth);
  const auto& points = run->chart.At(kSeries1090);
  const auto ascending = [](const std::vector<float_XY0>& p) {
    return std::is_sorted(p.begin(), p.end(), [](auto& a, auto& b) { return a.X < b.X; });
  };

  // Raw: one grey level per pixel of the narrowed crop, red.
  ASSERT_EQ(raw.points.size(), static_cast<size_t>(run->crop.width() * run->crop.height()));
  EXPECT_TRUE(ascending(raw.points));
  EXPECT_EQ(raw.color, clRed);
  for (const float_XY0& p : raw.points) {
    ASSERT_EQ(p.Y, std::floor(p.Y));
    ASSERT_GE(p.Y, 40);
    ASSERT_LE(p.Y, 200);
  }
  // Smooth: normalised, centred on the edge, blue; cleared once per pass
  // and once more before it is filled.
  EXPECT_EQ(smooth.color, clBlue);
  EXPECT_TRUE(ascending(smooth.points));
  EXPECT_GT(smooth.points.size(), raw.points.size() / 2);
  EXPECT_LT(smooth.points.size(), raw.points.size());
  EXPECT_NEAR(smooth.points.front().Y, 0, 0.02);
  EXPECT_NEAR(smooth.points.back().Y, 1, 0.02);
  EXPECT_LT(smooth.points.front().X, 0);
  EXPECT_GT(smooth.points.back().X, 0);
  EXPECT_EQ(smooth.clears, run->result.smoothingPasses + 2);
  // The 10 % and 90 % points, red on a green brush.
  ASSERT_EQ(points.points.size(), 2u);
  EXPECT_EQ(points.points[0].X, run->result.point10->X);
  EXPECT_EQ(points.points[1].X, run->result.point90->X);
  EXPECT_DOUBLE_EQ(points.points[1].X - points.points[0].X, *run->result.rise);
  EXPECT_GT(points.points[0].Y, 0.1);
  EXPECT_GE(points.points[1].Y, 0.9);
  EXPECT_EQ(points.color, clRed);
  EXPECT_EQ(points.brush, clGreen);
}

TEST(SfrEdgeRise, PlateausCloserThanFiftyLevelsWarnAndStillMeasure) {
  SlantedEdgeShape shape = Edge(7, 1.0);
  shape.dark = 100;
  shape.bright = 140;
  const auto run = Measure(SlantedEdge(shape));
  ASSERT_TRUE(run->result.Ok());
  const QStringList& lines = run->log.Lines();
  ASSERT_EQ(lines.size(), 5) << lines.join(" | ").toStdString();
  EXPECT_TRUE(lines[1].startsWith("Tilt Angle "));
  EXPECT_EQ(lines[2], "not a valid MTF pattern");
  EXPECT_TRUE(lines[3].startsWith("under shoot "));
  EXPECT_GT(*run->result.rise, 0);
}

// ---------------------------------------------------------------- bad input

TEST(SfrEdgeRise, BadRegionsFailWithTheirMessage) {
  SlantedEdgeShape narrow = Edge(5, 1.0);
  narrow.width = 9;
  narrow.height = 40;
  PixelBuffer rowWithoutStep = SlantedEdge(Edge(5, 1.0));
  for (int x = 0; x < rowWithoutStep.width(); ++x) Row(rowWithoutStep, 50)[x] = RGBTriple{120, 120, 120};
  // Bright only in the top-right quarter: the top border is brightest, but
  // the left border has no step while the right one has.
  PixelBuffer corner = Filled(40, 40, 40);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) Row(corner, y)[x] = RGBTriple{200, 200, 200};
  PixelBuffer cornerTurned = corner;
  RotateBufferRight90(cornerTurned);
  PixelBuffer stepLeftBright = VerticalStep(60, 60, 30);
  MirrorBufferColumns(stepLeftBright);
  PixelBuffer stepBottomBright = VerticalStep(60, 60, 30);
  RotateBufferRight90(stepBottomBright);

  const struct {
    const char* name;
    PixelBuffer crop;
    QStringList lines;
    PixelBuffer cropAfter;  // what the crop holds after the failure
  } cases[] = {
      {"nine pixels wide", SlantedEdge(narrow), {"Array at least 10*10"}, SlantedEdge(narrow)},
      {"uniform", Filled(40, 40, 90), {"not a valid MTF pattern"}, Filled(40, 40, 90)},
      {"orientation ratio below 0.3", corner, {"not a valid MTF pattern"}, cornerTurned},
      {"a row without a step", rowWithoutStep,
       {"ROI: 100 x 100", "check error no black and white on same row"}, rowWithoutStep},
      {"vertical edge", VerticalStep(60, 60, 30),
       {"ROI:  60 x  60", "Slope not in reasonable range", "Slope b=99999.0"}, VerticalStep(60, 60, 30)},
      {"vertical edge, bright on the left", stepLeftBright,
       {"ROI:  60 x  60", "Slope not in reasonable range", "Slope b=99999.0"}, VerticalStep(60, 60, 30)},
      {"horizontal edge, bright at the bottom", stepBottomBright,
       {"ROI:  60 x  60", "Slope not in reasonable range", "Slope b=99999.0"}, VerticalStep(60, 60, 30)},
      {"tilted 35 degrees", SlantedEdge(Edge(35, 1.0)),
       {"ROI: 100 x 100", "Slope not in reasonable range", "Slope b= 1.4"}, SlantedEdge(Edge(35, 1.0))},
      {"tilted -40 degrees", SlantedEdge(Edge(-40, 1.0)),
       {"ROI: 100 x 100", "Slope not in reasonable range", "Slope b=-1.2"}, SlantedEdge(Edge(-40, 1.0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = Measure(c.crop);
    EXPECT_FALSE(run->result.Ok());
    EXPECT_EQ(run->log.Lines(), c.lines);
    // No figure of the run: its last message is the failure.
    EXPECT_FALSE(run->result.slope.has_value());
    EXPECT_FALSE(run->result.rise.has_value());
    EXPECT_FALSE(run->result.seconds.has_value());
    EXPECT_EQ(run->result.failure, c.lines.last());
    EXPECT_EQ(run->crop, c.cropAfter);
  }
}

// ---------------------------------------------------------------- smoothing

TEST(SmoothEsf, OnePassTakesBothNeighboursFromBeforeThePass) {
  std::vector<float_XY0> samples = Samples({0, 0, 4, 8, 8}, 0);
  ChartSeriesRecord chart;
  EXPECT_EQ(SmoothEsf(samples, 1, chart), 1);  // no direction change, no drop of 3
  const double expected[] = {0, 1, 4, 7, 8};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(samples[i].Y, expected[i]) << i;
  EXPECT_EQ(chart.At(kSeriesSmooth).clears, 1);
}

TEST(SmoothEsf, StopRules) {
  // A triangle wave keeps its turning points: the count of direction
  // changes settles at 8 after a first pass of 9 (that pass alone counts
  // the fall at its start against the "rising" flag before it), so the
  // passes end when the unchanged count exceeds the limit.
  std::vector<double> triangle;
  for (int i = 0; i <= 160; ++i) triangle.push_back(std::abs((i + 10) % 40 - 20) * 5.0);
  // Counts 2, 2, 0, 0: the unchanged counter reaches 2 at the fourth pass
  // although the count changed in between; it is never reset.
  const std::vector<double> twoWiggles = {26, 31, 37, 37, 30, 77, 78, 109, 116, 94};
  // A single dip of 10 levels: a second pass runs because of the drop.
  const std::vector<double> dip = {0, 10, 20, 30, 20, 30, 40, 50, 60, 70};
  const struct {
    const char* name;
    std::vector<double> ys;
    int limit;
    int passes;
  } cases[] = {
      {"triangle, limit 1", triangle, 1, 4},
      {"triangle, limit 3", triangle, 3, 6},
      {"counter never reset", twoWiggles, 1, 4},
      {"drop of 3 or more", dip, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float_XY0> samples = Samples(c.ys, -5);
    ChartSeriesRecord chart;
    EXPECT_EQ(SmoothEsf(samples, c.limit, chart), c.passes);
    EXPECT_EQ(samples.front().Y, c.ys.front());
    EXPECT_EQ(samples.back().Y, c.ys.back());
    EXPECT_EQ(chart.At(kSeriesSmooth).clears, c.passes);
  }
}

// ---------------------------------------------------------------- evaluation

TEST(EvaluateEsf, CentresNormalisesAndWalksToTheTenAndNinetyPercentPoints) {
  // 18 samples, X = -8.5 .. 8.5: the first positive X is sample 9, past the
  // middle, so samples 1..16 are kept. Then q = 3: dark plateau 0..3,
  // bright 9..15, levels 0 and 200.
  std::vector<double> ys = {99, 0, 0, 0, 0, 40, 10, 60, 120, 190, 200, 200, 200, 200, 200, 200, 200, 99};
  std::vector<float_XY0> samples = Samples(ys, -8.5);
  ChartSeriesRecord chart;
  StringListLog log;
  SfrResult details;
  ASSERT_TRUE(EvaluateEsf(samples, chart, log, details));
  EXPECT_TRUE(details.Ok());
  ASSERT_EQ(samples.size(), 16u);
  EXPECT_EQ(samples.front().X, -7.5);
  EXPECT_EQ(samples.back().X, 7.5);
  EXPECT_EQ(samples[7].Y, 0.6);  // (120 - 0) / (200 - 0)
  EXPECT_EQ(log.Lines(), QStringList({"under shoot 0.00%  over shoot: 0.00% ", "10~90% rise= 2.000 pixels"}));
  // Levels 0, 0.2, 0.05, 0.3, 0.6, 0.95, 1 from the minimum (sample 3) to
  // the maximum (sample 9). Walk up: 0.2 is the first level above 0.1; walk
  // down from the maximum: 0.6 is below 0.9, so the 90 % point is the 0.95
  // after it; walk down again: 0.05 is below 0.2, so the 10 % point moves
  // to the 0.3 after it.
  EXPECT_EQ(details.point10->X, -1.5);
  EXPECT_EQ(details.point10->Y, 0.3);
  EXPECT_EQ(details.point90->X, 0.5);
  EXPECT_EQ(details.point90->Y, 0.95);
  EXPECT_EQ(chart.At(kSeriesSmooth).points.size(), 16u);
  EXPECT_EQ(chart.At(kSeries1090).points.size(), 2u);
}

TEST(EvaluateEsf, UnfindablePointsFailWithAMessage) {
  // Ten samples, X = -4.5 .. 4.5: samples 1..8 are kept; q = 1, the dark
  // plateau is kept samples 0..1, the bright one 3..7, the walks run over 1..3.
  const struct {
    const char* name;
    std::vector<double> ys;
    double firstX;
    QStringList lines;
  } cases[] = {
      {"no sample left of the edge", {0, 0, 0, 0, 200, 200, 200, 200, 200, 200}, 0.5,
       {"Fail(no sample left of the edge)"}},
      {"equal plateaus", {90, 90, 90, 90, 90, 90, 90, 90, 90, 90}, -4.5,
       {"not a valid MTF pattern", "Fail(dark and bright plateau equal)"}},
      {"no maximum above 0", {7, 100, 100, 0, 0, 300, 300, 300, 300, 7}, -4.5,
       {"Fail(no maximum above 0)"}},
      {"maximum before the minimum", {7, 0, 200, 0, 0, 200, 200, 200, 200, 7}, -4.5,
       {"under shoot 166.67%  over shoot: 66.67% ", "Fail(no sample above 10%)"}},
      {"no level between 10 % and 90 %", {7, 0, 0, 0, 255, 255, 255, 255, 255, 7}, -4.5,
       {"under shoot 0.00%  over shoot: 0.00% ", "Fail(no sample below 90%)"}},
      {"minimum above 10 %", {7, 0, 100, 120, 150, 200, 200, 200, 200, 7}, -4.5,
       {"under shoot 0.00%  over shoot: 0.00% ", "Fail(no sample below the 10% point)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float_XY0> samples = Samples(c.ys, c.firstX);
    ChartSeriesRecord chart;
    StringListLog log;
    SfrResult details;
    EXPECT_FALSE(EvaluateEsf(samples, chart, log, details));
    EXPECT_EQ(log.Lines(), c.lines);
    EXPECT_EQ(details.failure, c.lines.last());
    EXPECT_FALSE(details.point10.has_value());
    EXPECT_TRUE(chart.At(kSeries1090).points.empty());
  }
}

// ---------------------------------------------------------------- command

TEST(RunSfrCommand, AppendsTheResultLinesAroundTheMeasurement) {
  PixelBuffer crop = SlantedEdge(Edge(5, 1.0));
  StringListLog log;
  ChartSeriesRecord chart;
  const SfrResult result = RunSfrCommand(crop, QSize(1920, 1080), chart, log);
  ASSERT_TRUE(result.Ok());
  const QStringList& lines = log.Lines();
  ASSERT_EQ(lines.size(), 11) << lines.join(" | ").toStdString();
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "1920x1080 pixels (WxH)");
  EXPECT_EQ(lines[2], "ROI: 100 x 100");
  EXPECT_EQ(lines[6], QString::asprintf("dy/dt:%3.2f ", *result.slope));
  EXPECT_EQ(lines[7], QString::asprintf("10~90%% rise=%8.3f", *result.rise));
  EXPECT_EQ(lines[8], QString::asprintf("           =%8.3f per PH", 1080 / *result.rise));
  EXPECT_TRUE(Matches(lines[9], R"(Calt time:\d+\.\d\dsec)")) << lines[9].toStdString();
  EXPECT_EQ(lines[10], "-------------------------------");
}

TEST(RunSfrCommand, PerPictureHeightUsesTheWholeMainImage) {
  PixelBuffer first = SlantedEdge(Edge(5, 1.0));
  PixelBuffer second = first;
  StringListLog log;
  ChartSeriesRecord chart;
  const SfrResult shorter = RunSfrCommand(first, QSize(640, 480), chart, log);
  const SfrResult taller = RunSfrCommand(second, QSize(640, 960), chart, log);
  ASSERT_TRUE(shorter.Ok() && taller.Ok());
  EXPECT_EQ(taller.rise, shorter.rise);
  EXPECT_DOUBLE_EQ(*RisePerPictureHeight(taller, 960), 2 * *RisePerPictureHeight(shorter, 480));
  EXPECT_EQ(log.Lines().filter("per PH"), QStringList({QString::asprintf("           =%8.3f per PH", 480 / *shorter.rise),
                                                       QString::asprintf("           =%8.3f per PH", 960 / *taller.rise)}));
}

TEST(RunSfrCommand, AFailureEndsWithFailNotAValidPattern) {
  PixelBuffer crop = Filled(8, 30, 0);
  StringListLog log;
  ChartSeriesRecord chart;
  const SfrResult result = RunSfrCommand(crop, QSize(64, 48), chart, log);
  EXPECT_FALSE(result.Ok());
  // No figure of the run: only its message, which is also the failure.
  EXPECT_FALSE(result.rise.has_value());
  EXPECT_FALSE(result.slope.has_value());
  EXPECT_FALSE(RisePerPictureHeight(result, 48).has_value());
  EXPECT_EQ(result.failure, "Array at least 10*10");
  EXPECT_EQ(log.Lines(), QStringList({"", "  64x  48 pixels (WxH)", "Array at least 10*10",
                                      "Fail: not a valid pattern"}));
}

// ---------------------------------------------------------------- series record

TEST(ChartSeriesRecord, LineSeriesKeepXAscendingPointSeriesKeepTheirOrder) {
  ChartSeriesRecord chart;
  chart.AddPoints(kSeriesRawData, {{3, 0}, {1, 1}, {2, 2}}, clRed);
  chart.AddPoints(kSeriesRawData, {{2, 3}, {0, 4}}, clRed);
  chart.AddPoints(kSeries1090, {{3, 0}, {1, 1}}, clRed);
  const auto& line = chart.At(kSeriesRawData).points;
  const double xs[] = {0, 1, 2, 2, 3};
  const double ys[] = {4, 1, 2, 3, 0};  // of equal X, the earlier point first
  ASSERT_EQ(line.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(line[i].X, xs[i]);
    EXPECT_EQ(line[i].Y, ys[i]);
  }
  EXPECT_EQ(chart.At(kSeries1090).points[0].X, 3);
}

}  // namespace
