/*
 * Tests the chart statistics commands through a main-window fixture in three ways: dropping three
 * capture result files, triggering the fixed-name test action, and dropping a job file. ResultFile
 * builds each capture in memory, so the expected means and variances can be worked out by hand
 * from the capture number. The fixture swaps the desktop opener for a recorder, so the tests check
 * which paths would be opened, and in what order, without launching anything. Log checks take the
 * log size before an action and slice from there, so lines logged during setup are ignored.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/colourchart/chart_statistics_commands.h"
#include "app/app_test_support.h"
#include "base/ini_file.h"
#include "imaging/image_file.h"
#include "panes/image_pane.h"

namespace {

// A result file whose patch n has CIE_Lab_n = (n, 1, -2 + capture) and
// SNR_R-G-B-L_n = (40 + 2 * capture, n, 3, 4); |snr1| replaces the SNR of
// patch 1 when given.
QByteArray ResultFile(int capture, const QString& snr1 = {}) {
  // Only two values change with the capture: b* (capture - 2) and the first SNR field (40 + 2 *
  // capture). For captures 0, 1 and 2 that field is 40, 42 and 44; every other field is the same
  // in all files. Lines end in CRLF, as the statistics reader gets them.
  QByteArray text = "[Color Info]\r\n";
  // QString::arg fills every %1 with n, in the key and in the first field alike, and then %2 with
  // capture - 2. So patch 5 of capture 0 reads "CIE_Lab_5=5.0000 ,1.0000 ,-2.0000".
  for (int n = 1; n <= 24; ++n) text += QStringLiteral("CIE_Lab_%1=%1.0000 ,1.0000 ,%2.0000\r\n").arg(n).arg(capture - 2).toUtf8();
  for (int n = 1; n <= 24; ++n) {
    // The override applies only to patch 1 and only when snr1 is non-empty. Otherwise the second
    // field is the patch number, so every patch's SNR differs.
    const QString snr = n == 1 && !snr1.isEmpty() ? snr1 : QStringLiteral("%1,%2,3,4").arg(40 + 2 * capture).arg(n);
    text += QStringLiteral("SNR_R-G-B-L_%1=%2\r\n").arg(n).arg(snr).toUtf8();
  }
  return text;
}

// ASSERT_TRUE returns only from this void helper, so a failed open stops the write but the calling
// test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

struct StatisticsWindowTest : ::testing::Test {
  MainWindowFixture f;
  TempFolder captures;
  QStringList opened;

  void SetUp() override {
    // Must run before any drop or trigger, so every open request lands in |opened| instead of
    // reaching the desktop.
    CommandsOf<ChartStatisticsCommands>(*f.window).OpenWithDesktop = [this](const QString& path) { opened << path; };
  }
  // snr1OfLast is passed only for i == 2, so a bad field sits in the third file and two good
  // captures are read before it.
  QStringList WriteCaptures(const QString& snr1OfLast = {}) {
    QStringList paths;
    for (int i = 0; i < 3; ++i)
      paths << captures.WriteFile(QStringLiteral("cam%1.bmp.inf").arg(i), ResultFile(i, i == 2 ? snr1OfLast : QString()));
    return paths;
  }
  QStringList LogFrom(int first) const { return f.window->LogLines().mid(first); }
};

// The colour spread goes beside the captures, the key statistics into the
// program's folder, where the settings are.
TEST_F(StatisticsWindowTest, DroppedResultFilesGiveTheSpreadBesideThemAndTheStatisticsBesideTheSettings) {
  const QStringList files = WriteCaptures();
  // The log grows across actions in one fixture, so the count is taken before the drop and only
  // later lines are compared.
  const int before = static_cast<int>(f.window->LogLines().size());
  f.window->DropFiles(files);
  const QStringList log = LogFrom(before);
  const QString spread = QDir(captures.Path("")).filePath("x-rite_files_analysis.inf");
  // Both files share one name but live in different folders: the spread beside the captures, the
  // statistics beside the settings file.
  const QString analysis = QFileInfo(f.settingsPath).dir().filePath("x-rite_files_analysis.inf");
  // The first three lines after the drop are not checked. The list starts with the file check and
  // the files in drop order.
  EXPECT_EQ(log.mid(3, 5), (QStringList{"all files are *.inf", "0: " + files[0], "1: " + files[1], "2: " + files[2],
                                        "Analysis_Delta E00 E94 C00:"}));
  // The mean of the first fields 40, 42 and 44 is 42. The second field is patch 1's number, and
  // the rest are constant.
  EXPECT_TRUE(log.contains("SNR_R-G-B-L_1_Mean=42.0000 , 1.0000 , 3.0000 , 4.0000 , "));
  EXPECT_EQ(log.mid(log.size() - 3), (QStringList{"please check files:",
                                                  "   Delta_color_result.inf (not found, so not opened)",
                                                  "   " + analysis}));
  EXPECT_EQ(opened, QStringList{analysis});
  // A variance of 4 for 40, 42 and 44 means squared deviations 4 + 0 + 4 = 8 divided by n - 1 = 2,
  // not by 3. The other fields do not vary, so they give 0.
  EXPECT_EQ(IniFile(analysis).ReadString("Color Info", "SNR_R-G-B-L_1_Variance", ""), "4,0,0,0,");
  EXPECT_EQ(IniFile(analysis).ReadSections(), QStringList{"Color Info"});
  // One section per patch, 24 in all, starting at color_1.
  EXPECT_EQ(IniFile(spread).ReadSections().size(), 24);
  EXPECT_EQ(IniFile(spread).ReadSections().first(), "color_1");

  // A colour-difference result that exists beside them is opened first.
  const QString delta = captures.WriteFile("Delta_color_result.inf", "[x]\r\n");
  opened.clear();
  f.window->DropFiles(files);
  EXPECT_EQ(opened, (QStringList{delta, analysis}));
}

// The run stops at the first SNR key that is no number: the colour spread
// before it is logged and written, the statistics file holds no key yet,
// and nothing is opened.
TEST_F(StatisticsWindowTest, AFieldThatIsNoNumberIsShownAndStopsTheRunThere) {
  // Only the third capture's patch 1 carries "x" in its second SNR field.
  const QStringList files = WriteCaptures("44,x,3,4");
  f.window->DropFiles(files);
  ASSERT_EQ(f.prompts->errors.size(), 1);
  // The error names the third file, followed by CRLF, so the first two captures were read without
  // complaint.
  EXPECT_TRUE(f.prompts->errors[0].startsWith("read float value error:" + files[2] + "\r\n"));
  EXPECT_TRUE(f.window->LogLines().contains("Analysis_Delta E00 E94 C00:"));
  // Twenty-four separator lines show the spread of all patches was logged before the SNR read
  // failed.
  EXPECT_EQ(f.window->LogLines().count("----"), 24);
  EXPECT_FALSE(f.window->LogLines().contains("please check files:"));
  EXPECT_EQ(IniFile(captures.Path("x-rite_files_analysis.inf")).ReadSections().size(), 24);
  EXPECT_TRUE(IniFile(QFileInfo(f.settingsPath).dir().filePath("x-rite_files_analysis.inf")).ReadSections().isEmpty());
  EXPECT_TRUE(opened.isEmpty());
}

// The fixed test ignores dropped files and reads cam files from the settings folder.
TEST_F(StatisticsWindowTest, TheFixedTestReadsTheCamFilesBesideTheSettings) {
  QAction* action = f.window->Command("inffilesanalysistest1");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "inf_files_analysis_test");
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  // The command text may sit in either the status tip or the tooltip, so whichever is set is
  // compared.
  EXPECT_EQ(action->statusTip().isEmpty() ? action->toolTip() : action->statusTip(),
            "4 x-rite test result comparison, calc delta C");

  const QDir settings = QFileInfo(f.settingsPath).dir();
  // Only cam0 to cam2 are written, so the first run stops on the missing cam3 file's first SNR key
  // and logs just that line.
  for (int i = 0; i < 3; ++i) WriteBytes(settings.filePath(QStringLiteral("cam%1.bmp.inf").arg(i)), ResultFile(i));
  int before = static_cast<int>(f.window->LogLines().size());
  action->trigger();
  EXPECT_EQ(LogFrom(before), QStringList{settings.filePath("cam3.bmp.inf") + ": no value SNR_R-G-B-L_1 in section Color Info"});

  // With cam3 present, the first SNR fields are 40, 42, 44 and 46, so the minimum on the first log
  // line is 40 from capture 0.
  WriteBytes(settings.filePath("cam3.bmp.inf"), ResultFile(3));
  before = static_cast<int>(f.window->LogLines().size());
  action->trigger();
  const QStringList log = LogFrom(before);
  ASSERT_EQ(log.size(), 96);
  EXPECT_EQ(log[0], "SNR_R-G-B-L_1_Min:    40.0000 ,  1.0000 ,  3.0000 ,  4.0000 , ");
  // The fixed test writes x-rite_file_analysis.inf, a different name from the drop's
  // x-rite_files_analysis.inf.
  EXPECT_TRUE(QFileInfo::exists(settings.filePath("x-rite_file_analysis.inf")));
}

TEST_F(StatisticsWindowTest, ADroppedJobShowsTheReferenceWithTheValuedDutImageOverIt) {
  const QString dut = captures.Path("dut.png");
  const QString reference = captures.Path("reference.png");
  PixelBuffer grey = NewPixelBuffer(800, 600);
  grey.fill(QColor(128, 128, 128));
  WritePixelBuffer(dut, grey, 95);
  WritePixelBuffer(reference, NewPixelBuffer(800, 600), 95);
  // One item, at (500, 300) and 100 x 40, marked in the reference items file.
  const QString items = captures.WriteFile("items.ini", "[Coordinate]\nItem_1_X=500\nItem_1_Y=300\nItem_1_W=100\nItem_1_H=40\n");
  const QString job = captures.WriteFile(
      "job.ini", ("[information]\ndut_img=" + dut + "\nreference_img=" + reference + "\nreference_ini=" + items +
                  "\n[result]\nicon_1=3.5\n").toUtf8());
  const int before = static_cast<int>(f.window->LogLines().size());
  f.window->DropFiles({job});
  EXPECT_EQ(LogFrom(before),
            (QStringList{"ini process start", "x: 500 y: 300", "x:  -1 y:  -1", "processing ini file: " + job}));
  EXPECT_EQ(f.window->Image1->Buffer().size(), QSize(800, 600));
  // Image2 shows the grey DUT, with white pixels drawn near the item position and the untouched
  // corner still grey.
  EXPECT_EQ(f.window->Image2->Buffer().pixelColor(475, 280), QColor(Qt::white));
  EXPECT_EQ(f.window->Image2->Buffer().pixelColor(10, 10), QColor(128, 128, 128));
  EXPECT_EQ(f.window->Image2->DisplayedWidth(), f.window->Image1->DisplayedWidth());
  EXPECT_EQ(f.window->Image2->DisplayedHeight(), f.window->Image1->DisplayedHeight());
  EXPECT_TRUE(f.window->Image2->Transparent());

  // A DUT file that is no image stops the job before the panes change.
  const QString bad = captures.WriteFile("bad.ini", ("[information]\ndut_img=" + items + "\nreference_img=" + reference +
                                                     "\nreference_ini=" + items + "\n[result]\n").toUtf8());
  // A 20 x 10 buffer set beforehand proves Image1 was left alone when the size is unchanged
  // afterwards.
  f.window->Image1->SetBuffer(NewPixelBuffer(20, 10));
  f.window->DropFiles({bad});
  EXPECT_EQ(f.window->Image1->Buffer().size(), QSize(20, 10));
  EXPECT_TRUE(f.window->LogLines().filter(items).size() >= 1);
}

}  // namespace
