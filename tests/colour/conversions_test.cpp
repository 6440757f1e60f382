#include "colour/conversions.h"

#include <gtest/gtest.h>

#include "base/numbers.h"

namespace {

TRGBGray_double Rgb(double r, double g, double b) { return {r, g, b, 0}; }

QString LabText(const TCIE_Lab& lab) { return Fmt("%.3f %.3f %.3f", lab.L, lab.a, lab.B); }

// The printed digits depend on the 32-bit storage of every step.
TEST(RgbToLab, EdgeColoursGiveTheirPrintedValues) {
  const struct {
    double r, g, b;
    const char* lab;
  } cases[] = {
      {0, 0, 0, "-0.000 0.000 0.000"},  // L is -6e-8: 116 * float(16/116) - 16
      {255, 255, 255, "100.000 0.005 -0.010"},  // the matrix rows miss the white point
      {20, 20, 20, "6.319 0.001 -0.002"},
      {128, 128, 128, "53.585 0.003 -0.006"},
      {255, 0, 0, "53.233 80.109 67.220"},
      {0, 255, 0, "87.737 -86.185 83.181"},
      {0, 0, 255, "32.303 79.197 -107.864"},
      {100, 150, 200, "60.509 -2.780 -30.938"},
      {300, 0, 0, "62.352 90.661 76.074"},  // beyond 255: converted as it is
  };
  for (const auto& c : cases) EXPECT_EQ(LabText(RgbToLab(Rgb(c.r, c.g, c.b))), c.lab) << c.r << "," << c.g << "," << c.b;
}

TEST(RgbToLab, BlackAndWhiteMatchTheLightnessScale) {
  const TCIE_Lab black = RgbToLab(Rgb(0, 0, 0));
  EXPECT_NEAR(black.L, 0, 1e-6);
  EXPECT_EQ(black.a, 0);
  EXPECT_EQ(black.B, 0);
  const TCIE_Lab white = RgbToLab(Rgb(255, 255, 255));
  EXPECT_FLOAT_EQ(white.L, 100);
  EXPECT_NE(Fmt("%.3f", white.a), "0.000");
  EXPECT_NE(Fmt("%.3f", white.B), "0.000");
}

TEST(RgbToLab, OnlyTheColourChannelsAreRead) {
  const TCIE_Lab without = RgbToLab({10, 200, 30, 0});
  const TCIE_Lab with = RgbToLab({10, 200, 30, 123.4});
  EXPECT_EQ(without.L, with.L);
  EXPECT_EQ(without.a, with.a);
  EXPECT_EQ(without.B, with.B);
}

TEST(LabToRgb, TheDemonstrationColourRoundsItsRedUp) {
  const TCIE_Lab lab{37.986f, 13.555f, 14.059f};
  const TRGBGray_double rgb = LabToRgbGray(lab);
  // Just above the midpoint between 117 and 118.
  EXPECT_GT(rgb.R, 117.5);
  EXPECT_LT(rgb.R, 117.501);
  EXPECT_NEAR(rgb.G, 80.794, 0.001);
  EXPECT_NEAR(rgb.B, 67.370, 0.001);
  EXPECT_DOUBLE_EQ(rgb.L, 0.299 * rgb.R + 0.587 * rgb.G + 0.114 * rgb.B);
  EXPECT_EQ(LabToColor(lab), PackColor(118, 81, 67));
}

TEST(LabToRgb, ChannelsAreClampedBelowButWrapAbove) {
  // White and black.
  EXPECT_EQ(LabToColor({100, 0, 0}), PackColor(255, 255, 255));
  EXPECT_EQ(LabToColor({0, 0, 0}), PackColor(0, 0, 0));
  const TRGBGray_double black = LabToRgbGray({0, 0, 0});
  EXPECT_EQ(black.R, 0);
  EXPECT_EQ(black.L, 0);

  // A deep blue whose linear red is negative: 0, not below.
  const TRGBGray_double blue = LabToRgbGray({30, 0, -80});
  EXPECT_EQ(blue.R, 0);
  EXPECT_NEAR(blue.G, 81.05, 0.01);

  // A red beyond the gamut: 255.6 is not clamped, rounds to 256 and keeps
  // only its low 8 bits.
  const TCIE_Lab red{58, 70, 40};
  EXPECT_NEAR(LabToRgbGray(red).R, 255.604, 0.001);
  EXPECT_EQ(LabToColor(red), PackColor(0, 68, 74));
}

TEST(LabToXyz, WhiteBlackAndRed) {
  const XyzTriple white = LabToXyz({100, 0, 0});
  EXPECT_NEAR(white.X, 95.047, 1e-9);
  EXPECT_NEAR(white.Y, 100, 1e-9);
  EXPECT_NEAR(white.Z, 108.883, 1e-9);
  const XyzTriple black = LabToXyz({0, 0, 0});
  EXPECT_NEAR(black.X, 0, 1e-12);
  EXPECT_NEAR(black.Y, 0, 1e-12);
  EXPECT_NEAR(black.Z, 0, 1e-12);
  // sRGB red comes back as the first column of the forward matrix.
  const XyzTriple red = LabToXyz(RgbToLab(Rgb(255, 0, 0)));
  EXPECT_NEAR(red.X, 41.24, 1e-4);
  EXPECT_NEAR(red.Y, 21.26, 1e-4);
  EXPECT_NEAR(red.Z, 1.93, 1e-4);
}

TEST(ColourTemperature, NeutralWarmColdAndBlack) {
  const int64_t white = RgbToCct(Rgb(255, 255, 255));
  EXPECT_EQ(white, 6507);
  for (double grey : {1.0, 20.0, 128.0, 254.0}) EXPECT_EQ(RgbToCct(Rgb(grey, grey, grey)), white) << grey;
  EXPECT_EQ(RgbToCct(Rgb(255, 200, 150)), 3665);
  EXPECT_EQ(RgbToCct(Rgb(150, 200, 255)), 17608);
  EXPECT_EQ(RgbToCct(Rgb(0, 0, 0)), 0);
}

TEST(ColourTemperature, CubicCoefficientsAndPole) {
  // x = 0.332 makes n = 0: the constant term alone.
  EXPECT_EQ(XyzToCct({33.2, 40, 26.8}), 5517);
  // n = 1 (x = 0.432, y = 0.0858): 437 + 3601 + 6861 + 5517.
  EXPECT_EQ(XyzToCct({4320, 858, 4822}), 16416);
  EXPECT_EQ(XyzToCct({0, 0, 0}), 0);
  // y = 0.1858 exactly: n is unbounded and there is no temperature.
  EXPECT_EQ(XyzToCct({0, 1858, 8142}), 0);
  EXPECT_EQ(XyzToCct({3320, 1858, 4822}), 0);  // 0 / 0 as well
}

TEST(HslHsv, GreysPrimariesAndMixedColours) {
  const struct {
    double r, g, b;
    double h, s, l;  // HSL
    double hv, sv, v;  // HSV
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {255, 255, 255, 0, 0, 1, 0, 0, 1},
      {51, 51, 51, 0, 0, 0.2, 0, 0, 0.2},
      {255, 0, 0, 0, 1, 0.5, 0, 1, 1},
      {0, 255, 0, 1.0 / 3, 1, 0.5, 1.0 / 3, 1, 1},
      {0, 0, 255, 2.0 / 3, 1, 0.5, 2.0 / 3, 1, 1},
      {255, 0, 255, 5.0 / 6, 1, 0.5, 5.0 / 6, 1, 1},  // negative hue wrapped
      {204, 102, 102, 0, 0.5, 0.6, 0, 0.5, 0.8},
  };
  for (const auto& c : cases) {
    double h, s, l, hv, sv, v;
    EXPECT_TRUE(RgbToHsl(c.r, c.g, c.b, h, s, l));
    EXPECT_TRUE(RgbToHsv(c.r, c.g, c.b, hv, sv, v));
    EXPECT_NEAR(h, c.h, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(s, c.s, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(l, c.l, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(hv, c.hv, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(sv, c.sv, 1e-12) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(v, c.v, 1e-12) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(HslHsv, OutOfRangeInputsClearTheFlag) {
  double h, s, v;
  // All channels at or below 0 but not equal: the HSV special case.
  EXPECT_FALSE(RgbToHsv(-10, -20, 0, h, s, v));
  EXPECT_EQ(h, -1);
  EXPECT_EQ(s, 0);
  double l;
  EXPECT_FALSE(RgbToHsl(300, 0, 0, h, s, l));
  EXPECT_FALSE(RgbToHsv(300, 300, 300, h, s, v));
}

}  // namespace
