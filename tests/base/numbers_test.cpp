/*
 * Checks the numeric helpers: Round sending halves to the even neighbour, Trunc cutting toward
 * zero, FormatGeneral's fifteen-digit general format, Fmt and parsing keeping a decimal point
 * under a comma locale, and ParseDouble and ParseInt32 accepting only a whole number. Short checks
 * at the end cover TickMs/ElapsedMs moving forward and StringListLog collecting lines through its
 * ResultLog base.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#include "base/result_log.h"
#include "base/tick_counter.h"
#include "test_support.h"

namespace {

TEST(RoundTest, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int64_t expected;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
               {2.4999999, 2}, {2.5000001, 3}, {76.245, 76}, {1e10 + 0.5, 10000000000}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.value), c.expected) << c.value;
}

TEST(TruncTest, CutsTowardZero) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(-0.1), 0);
}

// 0.00001 stays decimal while 0.000001 switches to "E" form; 1234567890123456 has 16 digits, so it
// is rounded to 15 significant digits in exponent form; 0.1 + 0.2 prints "0.3" because 15 digits
// hide its binary error.
TEST(FormatGeneralTest, FifteenSignificantDigitsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},
      {0.5, "0.5"},
      {42, "42"},
      {-42.25, "-42.25"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {0.000001, "1E-6"},
      {-0.0000015, "-1.5E-6"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e20, "1E20"},
      {0.1 + 0.2, "0.3"},
      {95.047, "95.047"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.expected) << c.expected;
}

// Runs with the German locale, which writes "," for decimals.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails where the German locale cannot be set.
    if (!german_.Active()) GTEST_SKIP() << kNoGermanLocale;
  }

 private:
  GermanNumberLocale german_;
};

TEST_F(CommaLocale, FormatsAndParsesWithADotWhateverTheLocale) {
  // 12.345678 * 100 is 1234.5678, giving "1234.57"; the width 3 is only a minimum and does not cut
  // wider output.
  EXPECT_EQ(Fmt("%3.2f%%", 12.345678 * 100), "1234.57%");
  EXPECT_EQ(Fmt("Size: %4d*%4d", 640, 48), "Size:  640*  48");
  EXPECT_EQ(Fmt("x:%2.0f, Y:%2.0f", 3.0, -4.0), "x: 3, Y:-4");
  // Exact decimal ties round away from zero.
  EXPECT_EQ(Fmt("%5.1f|%s", 2.25, "ok"), "  2.3|ok");
  EXPECT_EQ(Fmt("%3.2f", -0.125), "-0.13");
  EXPECT_EQ(FormatGeneral(1234.5), "1234.5");
  double value = 0;
  ASSERT_TRUE(ParseDouble("1234.5", value));
  EXPECT_EQ(value, 1234.5);
}

// Blanks around the number, a sign, an exponent and a leading "." are accepted; a comma, two
// signs, inf, nan and trailing text are not.
TEST(ParseNumbersTest, AcceptsOnlyWholeNumbers) {
  const struct {
    const char* text;
    bool valid;
    double value;
  } doubles[] = {{"3.25", true, 3.25},   {" -7 ", true, -7},   {"+0.5", true, 0.5},
                 {"1E-5", true, 1e-5},   {"1e+20", true, 1e20},   {".5", true, 0.5},     {"", false, 0},
                 {"12abc", false, 0},    {"3,25", false, 0},    {"+-1", false, 0},
                 {"inf", false, 0},      {"nan", false, 0},     {"1.2.3", false, 0}};
  for (const auto& c : doubles) {
    // Starts at -99, and the value is checked only for valid cases.
    double value = -99;
    EXPECT_EQ(ParseDouble(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }

  const struct {
    const char* text;
    bool valid;
    int value;
  } integers[] = {{"42", true, 42},          {" -5 ", true, -5},        {"+7", true, 7},
                  {"2147483647", true, 2147483647}, {"2147483648", false, 0},
                  {"12abc", false, 0},       {"", false, 0},            {"1.0", false, 0},
                  {"0x10", false, 0}};
  for (const auto& c : integers) {
    int value = -99;
    EXPECT_EQ(ParseInt32(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(TickCounterTest, CountsForward) {
  const double start = TickMs();
  // volatile keeps the busy loop from being dropped; the test checks only that time does not go
  // backwards.
  volatile double sink = 0;
  for (int i = 0; i < 1000000; ++i) sink = sink + i;
  EXPECT_GE(TickMs(), start);
  EXPECT_GE(ElapsedMs(start), 0);
}

TEST(StringListLogTest, CollectsAndClearsLines) {
  StringListLog log;
  // Driven through the ResultLog base; the empty line is kept and SelectLast leaves the lines as
  // they are.
  ResultLog& sink = log;
  sink.Append("first");
  sink.Append("");
  sink.SelectLast();
  EXPECT_EQ(log.Lines(), QStringList({"first", ""}));
  sink.Clear();
  EXPECT_TRUE(log.Lines().isEmpty());
}

}  // namespace
