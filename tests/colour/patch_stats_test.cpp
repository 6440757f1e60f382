/*
 * Tests of PatchSnrStdDev and PatchSnrAbsDev, which give each channel's average and SNR in dB for
 * R, G, B and a grey channel made with GrayValue. The sums start at 1e-5 instead of 0, so a
 * uniform patch gets a finite SNR and an average just above its pixel value. The tests check that
 * offset, the minimum patch sizes (below which both outputs stay untouched), exact agreement with
 * a pixel-by-pixel reference, and the grey channel over every 24-bit colour.
 */
#include "colour/patch_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

PixelBuffer Uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  PixelBuffer patch = NewPixelBuffer(width, height);
  patch.fill(QColor(r, g, b));
  return patch;
}

// One row of pixels given as red values; green and blue 0.
PixelBuffer Reds(int width, int height, std::initializer_list<int> reds) {
  // One list value is consumed per pixel in row order, so the list needs width * height entries.
  // The third member of RGBTriple is red, as the gradient test's averages confirm.
  PixelBuffer patch = NewPixelBuffer(width, height);
  auto red = reds.begin();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row(patch, y)[x] = RGBTriple{0, 0, static_cast<uint8_t>(*red++)};
  return patch;
}

// Index 3 selects the grey channel L, so loops over 0..3 cover all four outputs.
double Channel(const TRGBGray_double& v, int c) { return c == 0 ? v.R : c == 1 ? v.G : c == 2 ? v.B : v.L; }

TEST(PatchSnr, UniformPatchHasTheFiniteSnrOfTheStartValue) {
  const struct {
    int width, height, value;
  } cases[] = {{2, 2, 1}, {4, 1, 100}, {1, 4, 255}, {37, 23, 255}, {30, 30, 128}};
  for (const auto& c : cases) {
    const uint8_t v = static_cast<uint8_t>(c.value);
    const double n = c.width * c.height;
    // The average is (n v + 1e-5) / n and the deviation 1e-5 / n, so the SNR is 20 log10(1 + 1e5 v
    // n). For 2 x 2 pixels of 1 this is 20 log10(400001), about 112.04 dB.
    const double expected = 20 * std::log10(1 + 1e5 * c.value * n);
    TRGBGray_double snr, average;
    ASSERT_TRUE(PatchSnrStdDev(Uniform(c.width, c.height, v, v, v), snr, average));
    for (int ch = 0; ch < 4; ++ch) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " of " << c.value << " channel " << ch);
      EXPECT_GT(Channel(average, ch), c.value);
      EXPECT_NEAR(Channel(average, ch) - c.value, 1e-5 / n, 1e-9 / n);
      EXPECT_NEAR(Channel(snr, ch), expected, 1e-3);
    }
  }
}

TEST(PatchSnr, UniformBlackPatchHasZeroDecibels) {
  TRGBGray_double snr, average;
  ASSERT_TRUE(PatchSnrStdDev(Uniform(5, 4, 0, 0, 0), snr, average));
  for (int ch = 0; ch < 4; ++ch) {
    // For black, the average and the deviation are both 1e-5 / 20, a ratio of 1, which is 0 dB.
    EXPECT_DOUBLE_EQ(Channel(average, ch), 1e-5 / 20);
    EXPECT_NEAR(Channel(snr, ch), 0, 1e-9);
  }
  // Worked back from the SNR the deviation is the average itself.
  EXPECT_DOUBLE_EQ(average.R / std::pow(10, snr.R / 20), 1e-5 / 20);
}

TEST(PatchSnr, StandardAndAbsoluteDeviationOfAGradient) {
  // Red 10, 20, 30, 40 (grey 3, 6, 9, 12): mean 25, sigma sqrt(125), mean
  // absolute deviation 10. Green and blue are black.
  const PixelBuffer patch = Reds(2, 2, {10, 20, 30, 40});
  TRGBGray_double snr, average;
  // The grey values 3, 6, 9 and 12 are a fixed multiple of the reds, so the grey SNR equals the
  // red one. The black green channel behaves like the black patch, at 0 dB.
  ASSERT_TRUE(PatchSnrStdDev(patch, snr, average));
  EXPECT_NEAR(average.R, 25, 1e-5);
  EXPECT_NEAR(average.L, 7.5, 1e-5);
  EXPECT_NEAR(snr.R, 20 * std::log10(25 / std::sqrt(125.0)), 1e-6);
  EXPECT_NEAR(snr.L, snr.R, 1e-5);
  EXPECT_NEAR(snr.G, 0, 1e-9);

  TRGBGray_double absSnr, absAverage;
  ASSERT_TRUE(PatchSnrAbsDev(patch, absSnr, absAverage));
  EXPECT_EQ(absAverage.R, average.R);
  EXPECT_NEAR(absSnr.R, 20 * std::log10(25 / 10.0), 1e-6);
  EXPECT_NEAR(absSnr.L, absSnr.R, 1e-5);
  EXPECT_NEAR(absSnr.B, 0, 1e-9);
}

TEST(PatchSnr, SizeLimits) {
  const struct {
    int width, height;
    bool stdDev, absDev;
  } cases[] = {
      {1, 4, true, false}, {4, 1, true, false}, {2, 2, true, true}, {1, 3, false, false},
      {3, 1, false, false}, {2, 1, false, false}, {0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    // The 0 x 0 case uses a default PixelBuffer. A failing call must leave the -1..-4 markers in
    // both outputs.
    const PixelBuffer patch = c.width > 0 ? Uniform(c.width, c.height, 9, 9, 9) : PixelBuffer();
    const TRGBGray_double untouched{-1, -2, -3, -4};
    TRGBGray_double snr = untouched, average = untouched;
    EXPECT_EQ(PatchSnrStdDev(patch, snr, average), c.stdDev);
    EXPECT_EQ(average.R, c.stdDev ? average.R : -1);
    EXPECT_EQ(snr.L, c.stdDev ? snr.L : -4);
    snr = average = untouched;
    EXPECT_EQ(PatchSnrAbsDev(patch, snr, average), c.absDev);
    EXPECT_EQ(average.G, c.absDev ? average.G : -2);
    EXPECT_EQ(snr.B, c.absDev ? snr.B : -3);
  }
}

// The sums are those of an accumulation pixel by pixel from 1e-5, to the
// last bit, also where they pass powers of two in the middle of a row.
TEST(PatchSnr, MatchesAPixelByPixelEvaluation) {
  PixelBuffer noisy = NewPixelBuffer(301, 200);
  // The fixed seed makes the noisy patch the same on every run, so the exact comparison is
  // repeatable.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 12);
  for (int y = 0; y < noisy.height(); ++y)
    for (int x = 0; x < noisy.width(); ++x) {
      const auto around = [&](double v) { return static_cast<uint8_t>(std::clamp(v + noise(random), 0.0, 255.0)); };
      Row(noisy, y)[x] = RGBTriple{around(60), around(128), around(200)};
    }
  // The uniform patch is one where adding whole rows would round differently.
  for (const PixelBuffer& patch : {noisy, Uniform(1230, 3, 206, 206, 206)}) {
    SCOPED_TRACE(testing::Message() << patch.width() << "x" << patch.height());
    const double n = static_cast<double>(patch.width()) * patch.height();
    // The reference follows the same order: the sums start at 1e-5 and add one pixel at a time,
    // while the squared deviations start at 0.
    double sum[4] = {1e-5, 1e-5, 1e-5, 1e-5};
    const auto values = [](const RGBTriple& p, double v[4]) {
      v[0] = p.red, v[1] = p.green, v[2] = p.blue, v[3] = GrayValue(p.red, p.green, p.blue);
    };
    double v[4];
    for (int y = 0; y < patch.height(); ++y)
      for (int x = 0; x < patch.width(); ++x) {
        values(Row(patch, y)[x], v);
        for (int c = 0; c < 4; ++c) sum[c] += v[c];
      }
    double squares[4] = {};
    for (int y = 0; y < patch.height(); ++y)
      for (int x = 0; x < patch.width(); ++x) {
        values(Row(patch, y)[x], v);
        for (int c = 0; c < 4; ++c) squares[c] += (sum[c] / n - v[c]) * (sum[c] / n - v[c]);
      }
    TRGBGray_double snr, average;
    ASSERT_TRUE(PatchSnrStdDev(patch, snr, average));
    for (int c = 0; c < 4; ++c) {
      // The average must match to the last bit. The SNR gets a relative tolerance of 1e-9.
      EXPECT_EQ(Channel(average, c), sum[c] / n) << "channel " << c;
      const double expected = 20 * std::log10((sum[c] / n) / std::sqrt(squares[c] / n));
      EXPECT_NEAR(Channel(snr, c), expected, 1e-9 * std::fabs(expected)) << "channel " << c;
    }
  }
}

// Every colour once: the grey channel sums GrayValue exactly, ties included.
TEST(PatchSnr, GreyChannelIsGrayValueOfEveryColour) {
  PixelBuffer all = NewPixelBuffer(4096, 4096);
  double greySum = 0;
  for (int y = 0; y < 4096; ++y) {
    RGBTriple* row = Row(all, y);
    for (int x = 0; x < 4096; ++x) {
      // Red is y >> 4, green takes x >> 8 in its low nibble and y & 15 in its high one, and blue
      // is the low byte of x. Over 4096 x 4096 pixels, each of the 2^24 colours appears once.
      const RGBTriple p{static_cast<uint8_t>(y >> 4), static_cast<uint8_t>((x >> 8) | ((y & 15) << 4)),
                        static_cast<uint8_t>(x)};
      row[x] = p;
      greySum += GrayValue(p.red, p.green, p.blue);
    }
  }
  TRGBGray_double snr, average;
  ASSERT_TRUE(PatchSnrStdDev(all, snr, average));
  const double n = 4096.0 * 4096.0;
  EXPECT_NEAR(average.L * n, greySum, 0.25);
  // Each red value appears 65536 times, so the mean red is 127.5. The tolerance of 0.25 applies to
  // a sum of about 2.1e9.
  EXPECT_NEAR(average.R * n, 127.5 * n, 0.25);
}

}  // namespace
