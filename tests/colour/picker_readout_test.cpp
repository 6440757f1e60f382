/*
 * Checks the texts a colour picker readout builds from one 8-bit RGB colour: the R, G, B and Y
 * fields, the L*a*b* and XYZ lines, the one-line space summary, the copy lines and the colour
 * temperature. Red pins exact figures, white pins the copy format, and the temperature checks
 * compare colours with each other rather than fix a value.
 */
#include <gtest/gtest.h>

#include "colour/picker_readout.h"

namespace {

TEST(PickerReadoutTest, TextsAndLogLinesOfAColour) {
  const PickerTexts red = PickerReadoutTexts(255, 0, 0);
  EXPECT_EQ(QStringList({red.R, red.G, red.B, red.Y}), QStringList({"R:255", "G:0", "B:0", "Y:76"}));
  EXPECT_EQ(red.lab, "L: 53.23 a: 80.11 b: 67.22");
  EXPECT_EQ(QStringList({red.X, red.XyzY, red.Z}), QStringList({"X:41.24", "Y:21.26", "Z:1.93"}));
  EXPECT_EQ(PickerSpaceLine(red), "R:255 G:0 B:0 Y:76");

  const PickerTexts white = PickerReadoutTexts(255, 255, 255);
  EXPECT_EQ(PickerCopyLines(white),
            QStringList({"R:255,  G:255,  B:255,  Y:255", white.lab, "X:95.05,Y:100.00,Z:108.90"}));
  // A neutral grey has the temperature of white; a warm colour a lower one.
  EXPECT_EQ(PickerReadoutTexts(128, 128, 128).cct, white.cct);
  // mid(4) drops the "CCT:" prefix and chopped(1) the trailing "k", so toInt reads the bare
  // number; the next line checks that the prefix and suffix are really there.
  EXPECT_LT(PickerReadoutTexts(255, 200, 150).cct.mid(4).chopped(1).toInt(), white.cct.mid(4).chopped(1).toInt());
  EXPECT_TRUE(white.cct.startsWith("CCT:") && white.cct.endsWith("k"));
}

}  // namespace
