#include "colour/differences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <cmath>

namespace {

struct Ciede2000Pair {
  TCIE_Lab first, second;
  double expected;
};

// The published CIEDE2000 test data (Sharma, Wu and Dalal), copied beside
// this test.
std::vector<Ciede2000Pair> ReadPairs() {
  QFile file(SNIPVIEW_COLOUR_FIXTURES "/ciede2000-pairs.tsv");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  std::vector<Ciede2000Pair> pairs;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.startsWith('#') || line.trimmed().isEmpty()) continue;
    const QStringList f = line.split('\t');
    EXPECT_EQ(f.size(), 7) << line.toStdString();
    if (f.size() != 7) continue;
    pairs.push_back({{f[0].toFloat(), f[1].toFloat(), f[2].toFloat()},
                     {f[3].toFloat(), f[4].toFloat(), f[5].toFloat()},
                     f[6].toDouble()});
  }
  return pairs;
}

TEST(DeltaE00, ReproducesThePublishedPairsInBothOrders) {
  const std::vector<Ciede2000Pair> pairs = ReadPairs();
  ASSERT_EQ(pairs.size(), 34u);
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Ciede2000Pair& p = pairs[i];
    EXPECT_NEAR(DeltaE00(p.first, p.second), p.expected, 0.00005) << "pair " << i + 1;
    EXPECT_NEAR(DeltaE00(p.second, p.first), p.expected, 0.00005) << "pair " << i + 1 << " swapped";
  }
}

// The pair loop evaluates the common CIEDE2000 terms once for both
// differences: the very same numbers as the two calls.
TEST(DeltaE00, OneEvaluationGivesBothDifferencesExactly) {
  for (const Ciede2000Pair& p : ReadPairs()) {
    const DeltaE00C00 both = DeltaE00AndC00(p.first, p.second);
    EXPECT_EQ(both.e00, DeltaE00(p.first, p.second));
    EXPECT_EQ(both.c00, DeltaC00(p.first, p.second));
  }
}

TEST(ColourDifferences, ChromaAndHueAngle) {
  EXPECT_DOUBLE_EQ(ChromaOf(3, -4), 5);
  const struct {
    double a, b, degrees;
  } cases[] = {
      {0, 0, 0}, {1, 0, 0}, {1, 1, 45}, {0, 2, 90}, {-3, 0, 180}, {0, -1, 270}, {1, -1, 315},
  };
  for (const auto& c : cases) EXPECT_NEAR(HueAngle(c.a, c.b), c.degrees, 1e-12) << c.a << "," << c.b;
  // Just below the positive a axis: below 360, never 360 itself.
  EXPECT_LT(HueAngle(1, -1e-12), 360);
  EXPECT_GT(HueAngle(1, -1e-12), 359.9);
}

TEST(ColourDifferences, LightnessOnlyDifference) {
  const TCIE_Lab dark{60, 5, 6};
  const TCIE_Lab light{90, 5, 6};
  EXPECT_EQ(DeltaC00(dark, light), 0);
  EXPECT_FLOAT_EQ(DeltaE94(dark, light), 30);  // SL = 1
  // SL at the mean lightness 75.
  const double sl = 1 + 0.015 * 625 / std::sqrt(20 + 625.0);
  EXPECT_NEAR(DeltaE00(dark, light), 30 / sl, 1e-5);
  EXPECT_LT(DeltaE00(dark, light), 30);

  // Neutral colours: dE00 = |dL| / SL exactly as well.
  const double slNeutral = 1 + 0.015 * 100 / std::sqrt(20 + 100.0);
  EXPECT_NEAR(DeltaE00({40, 0, 0}, {80, 0, 0}), 40 / slNeutral, 1e-5);
  EXPECT_EQ(DeltaC00({40, 0, 0}, {80, 0, 0}), 0);
}

TEST(ColourDifferences, AColourHasNoDistanceToItself) {
  for (const TCIE_Lab c : {TCIE_Lab{0, 0, 0}, TCIE_Lab{50, 2.5f, 0}, TCIE_Lab{35.08f, -44.12f, 3.79f},
                           TCIE_Lab{90, 10, -80}}) {
    EXPECT_EQ(DeltaE00(c, c), 0);
    EXPECT_EQ(DeltaC00(c, c), 0);
    EXPECT_EQ(DeltaE94(c, c), 0);
  }
}

TEST(ColourDifferences, OnlyDeltaE94DependsOnTheOrder) {
  const TCIE_Lab grey{50, 0, 0};
  const TCIE_Lab red{50, 40, 20};
  EXPECT_EQ(DeltaE00(grey, red), DeltaE00(red, grey));
  EXPECT_EQ(DeltaC00(grey, red), DeltaC00(red, grey));
  // The reference's chroma sets the weights: a neutral reference weighs the
  // full chroma difference of 44.72.
  EXPECT_NEAR(DeltaE94(grey, red), std::sqrt(40.0 * 40 + 20 * 20), 1e-5);
  EXPECT_NEAR(DeltaE94(red, grey), std::sqrt(40.0 * 40 + 20 * 20) / (1 + 0.045 * std::sqrt(2000.0)), 1e-5);
  // Equal chromas, different hues: both orders weigh alike.
  EXPECT_EQ(DeltaE94({50, 30, 40}, {50, 40, 30}), DeltaE94({50, 40, 30}, {50, 30, 40}));
}

TEST(DeltaColorArray, SummarisesAllPairs) {
  // The second and third colours are the same: every minimum is 0.
  const TCIE_Lab_array colours{{90, 10, 10}, {90, -10, 10}, {90, -10, 10}};
  Tdelta_color d;
  ASSERT_TRUE(DeltaColorArray(colours, d));
  const float e00 = DeltaE00(colours[0], colours[1]);
  const float c00 = DeltaC00(colours[0], colours[1]);
  const float e94 = DeltaE94(colours[0], colours[1]);
  EXPECT_EQ(d.Delta_E00_min, 0);
  EXPECT_EQ(d.Delta_C00_min, 0);
  EXPECT_EQ(d.Delta_E94_min, 0);
  EXPECT_EQ(d.Delta_E00_max, e00);
  EXPECT_EQ(d.Delta_C00_max, c00);
  EXPECT_EQ(d.Delta_E94_max, e94);
  EXPECT_FLOAT_EQ(d.Delta_E00_avg, 2 * e00 / 3);
  EXPECT_FLOAT_EQ(d.Delta_C00_avg, 2 * c00 / 3);
  EXPECT_FLOAT_EQ(d.Delta_E94_avg, 2 * e94 / 3);
  // Equal lightness: the chromatic part is the whole difference.
  EXPECT_EQ(c00, e00);
}

TEST(DeltaColorArray, TheEarlierColourIsTheReferenceOfDeltaE94) {
  const TCIE_Lab grey{50, 0, 0};
  const TCIE_Lab red{50, 40, 20};
  Tdelta_color forward, backward;
  ASSERT_TRUE(DeltaColorArray({grey, red}, forward));
  ASSERT_TRUE(DeltaColorArray({red, grey}, backward));
  EXPECT_EQ(forward.Delta_E94_max, DeltaE94(grey, red));
  EXPECT_EQ(backward.Delta_E94_max, DeltaE94(red, grey));
  EXPECT_EQ(forward.Delta_E00_avg, backward.Delta_E00_avg);
}

TEST(DeltaColorArray, FewerThanTwoColoursLeaveTheSummaryUnchanged) {
  Tdelta_color d;
  d.Delta_E00_avg = 7;
  d.Delta_C00_min = -3;
  EXPECT_FALSE(DeltaColorArray({{50, 1, 1}}, d));
  EXPECT_FALSE(DeltaColorArray({}, d));
  EXPECT_EQ(d.Delta_E00_avg, 7);
  EXPECT_EQ(d.Delta_C00_min, -3);
}

}  // namespace
