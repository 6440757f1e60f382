/*
 * Tests AddMissingChartSections, which writes each shipped chart section an INI file lacks and
 * returns the names it added. A new file gets all five sections with CRLF line ends and reference
 * values that ReadRefRgb and ReadRefLab can read. A user's file keeps its bytes, its line-end
 * style and any section it already has, even in other letter case. A path that cannot be written
 * ends in an error and leaves no file.
 */
#include "colourchart/default_settings.h"

#include <gtest/gtest.h>

#include <QFile>

#include "base/ini_file.h"
#include "colourchart/chart_reference.h"
#include "test_support.h"

namespace {

// The tests expect sections to be written and returned in this order; ReadSections on a new file
// must give exactly this list.
const QStringList kShippedSections{"color checker0", "color checker1", "color checker2",
                                   "X_rate_Color_Lab_Standard", "flat field"};

TEST(DefaultSettings, NewFileGetsEverySection) {
  TempFolder folder;
  const QString path = folder.Path("snipview.ini");
  // A file that does not exist yet lacks every section, so the whole shipped list comes back.
  EXPECT_EQ(AddMissingChartSections(path), kShippedSections);
  const IniFile ini(path);
  EXPECT_EQ(ini.ReadSections(), kShippedSections);
  // Dark skin and black of the standard chart.
  EXPECT_EQ(ini.ReadString("color checker0", "1_R", ""), "115");
  EXPECT_EQ(ini.ReadString("color checker0", "24_B", ""), "52");
  EXPECT_EQ(ini.ReadString("X_rate_Color_Lab_Standard", "L1", ""), "37.986");
  EXPECT_EQ(ini.ReadString("X_rate_Color_Lab_Standard", "b24", ""), "-0.973");
  // The flat-field limits are there to be set, none is.
  EXPECT_EQ(ini.ReadString("flat field", "min_corner_ratio", "absent"), "");
  EXPECT_EQ(ini.ReadString("flat field", "max_blemishes", "absent"), "");
  // A new file begins directly with its first section, with CRLF line ends and nothing before it.
  EXPECT_TRUE(ReadFileBytes(path).startsWith("[color checker0]\r\n"));
}

TEST(DefaultSettings, EveryPatchHasItsReferences) {
  TempFolder folder;
  const QString path = folder.Path("snipview.ini");
  AddMissingChartSections(path);
  for (const QString& section : {kColorChecker0, kColorChecker1, kColorChecker2})
    for (int n = 1; n <= 24; ++n) {
      StringListLog log;
      // Each of the three RGB sections must give a reference for all 24 patches, and the Lab
      // section for all 24 too.
      PackedColor colour = 0;
      EXPECT_TRUE(ReadRefRgb(path, section, log, n, colour)) << section.toStdString() << " " << n;
    }
  for (int n = 1; n <= 24; ++n) {
    StringListLog log;
    TCIE_Lab lab;
    EXPECT_TRUE(ReadRefLab(path, kReferenceLabSection, log, n, lab)) << n;
  }
}

TEST(DefaultSettings, PortraitLayoutIsTheChartTurnedClockwise) {
  TempFolder folder;
  const QString path = folder.Path("snipview.ini");
  AddMissingChartSections(path);
  const IniFile ini(path);
  // The portrait section records a layout of 4 by 6.
  EXPECT_EQ(ini.ReadInteger(kColorChecker2, "color X", 0), 4);
  EXPECT_EQ(ini.ReadInteger(kColorChecker2, "color Y", 0), 6);
  // Turned clockwise, the left column shows the old bottom row read upwards.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) {
      const QString turned = QString::number(4 * r + c + 1);
      // Worked example: turned patch 1 (r 0, c 0) reads original (3 - 0) * 6 + 0 + 1 = 19; turned
      // patch 4 (r 0, c 3) reads original 1.
      const QString original = QString::number((3 - c) * 6 + r + 1);
      // The two defaults differ, so a key missing on both sides cannot pass as equal.
      for (const char* channel : {"_R", "_G", "_B"})
        EXPECT_EQ(ini.ReadString(kColorChecker2, turned + channel, "a"),
                  ini.ReadString(kColorChecker0, original + channel, "b"))
            << turned.toStdString();
    }
}

TEST(DefaultSettings, ExistingSectionsAndContentStayAsTheyAre) {
  TempFolder folder;
  // The user's own file: LF line ends, no line end at its end, a changed
  // reference colour and a section in other letter case.
  const QByteArray mine =
      "[Styles]\nStyle=Fusion\n[COLOR CHECKER0]\n1_R=1\n[X_rate_Color_Lab_Standard]\nL1=99";
  const QString path = folder.WriteFile("snipview.ini", mine);
  // "COLOR CHECKER0" counts as color checker0, so only three sections are added.
  EXPECT_EQ(AddMissingChartSections(path), (QStringList{"color checker1", "color checker2", "flat field"}));
  const QByteArray after = ReadFileBytes(path);
  // Added text follows the user's bytes after their own LF style: one line end closes the last
  // line, a blank line comes next, then the new section.
  EXPECT_TRUE(after.startsWith(mine + "\n\n[color checker1]\n")) << after.left(120).toStdString();
  EXPECT_FALSE(after.contains('\r'));
  const IniFile ini(path);
  EXPECT_EQ(ini.ReadString("color checker0", "1_R", ""), "1");
  // A section that exists is not filled up: its missing keys stay missing.
  EXPECT_EQ(ini.ReadString("color checker0", "2_R", "missing"), "missing");
  EXPECT_EQ(ini.ReadString("X_rate_Color_Lab_Standard", "L1", ""), "99");
  EXPECT_EQ(ini.ReadString("color checker1", "1_R", ""), "115");

  // Nothing is missing any more: the file is not touched again.
  EXPECT_TRUE(AddMissingChartSections(path).isEmpty());
  // The second call finds nothing to add and leaves the file's bytes unchanged.
  EXPECT_EQ(ReadFileBytes(path), after);
}

TEST(DefaultSettings, UnwritableFileIsAnErrorAndLeftAsItWas) {
  TempFolder folder;
  const QString path = folder.Path("no such folder/snipview.ini");
  EXPECT_TRUE(ErrorMessageOf([&] { AddMissingChartSections(path); }).has_value());
  // No partial file is created when writing fails.
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
