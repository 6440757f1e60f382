/*
 * Checks conversion between single-precision floats and the eight hex digits of their bit patterns
 * in both directions, the error for text that is not hexadecimal, and the line that pairs a
 * decimal number as written with its hex form.
 */
#include <gtest/gtest.h>

#include "test_support.h"

#include "imaging/float_hex.h"

namespace {

TEST(FloatHexTest, FloatToHex) {
  const struct {
    float value;
    const char* hex;
  } cases[] = {{30.4812f, "41F3D97F"}, {30.1f, "41F0CCCD"}, {1.0f, "3F800000"}, {0.0f, "00000000"},
               {-2.0f, "C0000000"}, {1e-45f, "00000001"}};
  // Output is always eight upper-case digits, padded with leading zeros.
  for (const auto& c : cases) EXPECT_EQ(FloatToHexText(c.value), c.hex) << c.value;
}

TEST(FloatHexTest, HexToFloat) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {{"41F3D968", "30.4811553955078"}, {"41f0cccd", "30.1000003814697"}, {"3F800000", "1"},
               {"0x3F800000", "1"}, {"$C0000000", "-2"}, {"0", "0"}, {" 40490FDB ", "3.14159274101257"},
               {"7F800000", "INF"}, {"FF800000", "-INF"}, {"7FC00000", "NAN"}};
  // Input may be lower case, prefixed with 0x or $, padded with spaces or shorter than eight
  // digits; results print up to 15 significant digits, with INF, -INF and NAN for special
  // patterns.
  for (const auto& c : cases) EXPECT_EQ(HexToFloatText(c.hex), c.text) << c.hex;
}

TEST(FloatHexTest, TextThatIsNotHexadecimalIsAConversionError) {
  // Empty text, a bare prefix, a sign, nine digits or a non-ASCII digit all fail with one message
  // quoting the input.
  for (const char* text : {"", "xyz", "41F3D96G", "123456789", "0x", "-1", "+41", "٣"})
    EXPECT_EQ(ErrorMessageOf([&] { HexToFloatText(QString::fromUtf8(text)); }),
              QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text)).toStdString())
        << text;
}

TEST(FloatHexTest, FloatToHexLineKeepsTheNumberAsWritten) {
  EXPECT_EQ(FloatToHexLine("30.4812"), "30.4812  to hex:=0x41F3D97F");
  EXPECT_EQ(FloatToHexLine("30.1"), "30.1  to hex:=0x41F0CCCD");
  // A decimal comma is rejected rather than read as a point.
  EXPECT_EQ(ErrorMessageOf([] { FloatToHexLine("3,1"); }), "'3,1' is not a valid floating point value");
}

}  // namespace
