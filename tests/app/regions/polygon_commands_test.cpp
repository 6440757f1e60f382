/*
 * Checks the polygon commands: grouping regions into outlines, writing files for them, the
 * dilation view, and the mouse-over readout. SetUp points ExecutablePath into the fixture's
 * temporary folder, so output lands under its output folder with snipview as the base name. It
 * also replaces ShowOutputFolder with a recorder, so no folder is opened. Group() triggers the
 * Ctrl+P command, which also shows the grouping window, and the mouse readout uses the polygon
 * list and group table that command leaves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "app/regions/grouping_commands.h"
#include "app/regions/grouping_window.h"
#include "app/regions/polygon_commands.h"
#include "app/app_test_support.h"
#include "panes/pane_ops.h"

namespace {

// A 200 x 120 black picture at zoom 1 with two white discs of radius 6, the
// left one at (40, 70), the right one higher at (150, 30).
class PolygonCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(200, 120);
    image.fill(Qt::black);
    Disc(image, 40, 70);
    Disc(image, 150, 30);
    ShowPicture(W(), image);
    Polygons().ExecutablePath = f.folder.Path("snipview");
    Polygons().ShowOutputFolder = [this](const QString& folder) { shownFolders << folder; };
  }
  // Fills the pixels whose squared distance to (cx, cy) is at most 36: 113 pixels for radius 6,
  // the Area each group logs.
  static void Disc(PixelBuffer& image, int cx, int cy) {
    for (int y = cy - 6; y <= cy + 6; ++y)
      for (int x = cx - 6; x <= cx + 6; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 36) Row(image, y)[x] = {255, 255, 255};
  }
  TForm_Main& W() { return *f.window; }
  PolygonCommands& Polygons() { return CommandsOf<PolygonCommands>(W()); }
  TForm_Grouping& Form() { return *CommandsOf<GroupingCommands>(W()).GroupingWindow(); }
  PackedColor MaskPixel(int x, int y) { return W().Image2->Canvas().Pixel(x, y); }
  void Group() { W().Command("PolygonGroupingtogetArrayofArrayofTpoint1")->trigger(); }
  // Paths under the output folder beside ExecutablePath.
  QString Output(const QString& name) { return f.folder.Path("output/" + name); }

  MainWindowFixture f;
  QStringList shownFolders;
};

}  // namespace

TEST_F(PolygonCommandsTest, GroupsDrawsAndKeepsTheListsInTheWorkspace) {
  QAction* action = W().Command("PolygonGroupingtogetArrayofArrayofTpoint1");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(action->text(), "Polygon Grouping (Get Array_of_Array_of_Tpoint)");
  Group();
  EXPECT_TRUE(Form().isVisible());
  const QStringList lines = W().LogLines();
  // Each region logs two lines, a header and its details, and one timing line follows them all.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[0].startsWith("[Group:0, num of point:"));
  EXPECT_TRUE(lines[1].startsWith("#:0, cent:[40,70] weight:230, Area:113 avg_RGB[255,255,255]")) << lines[1].toStdString();
  EXPECT_TRUE(lines[3].startsWith("#:1, cent:[150,30] weight:630,"));
  EXPECT_TRUE(lines[4].startsWith("testing time:"));
  ASSERT_EQ(Polygons().Polygons().size(), 2);
  ASSERT_EQ(Polygons().GroupTable().size(), 2u);
  // The outlines in fuchsia on the mask, no file written, no folder shown.
  const QPoint corner = Polygons().Polygons()[0].first();
  int fuchsia = 0;
  for (const QPoint& p : Polygons().Polygons()[0]) fuchsia += MaskPixel(p.x(), p.y()) == PackColor(255, 0, 255);
  // More than a third of the first outline's points must be fuchsia on the mask.
  EXPECT_GT(fuchsia, Polygons().Polygons()[0].size() / 3) << corner.x();
  EXPECT_FALSE(QFile::exists(Output("snipview.inf")));
  EXPECT_TRUE(shownFolders.isEmpty());
  // The middle click on the mask empties both lists.
  QTest::mouseClick(W().Image2, Qt::MiddleButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Polygons().Polygons().isEmpty());
  EXPECT_TRUE(Polygons().GroupTable().empty());
}

TEST_F(PolygonCommandsTest, TheWindowButtonWritesTheFilesAndShowsTheFolder) {
  Form().show();
  // With save-crop and show-number checked, Button1 writes the inf file with one section per
  // group, the json file and one jpg per group. It then shows the output folder once.
  Form().CheckBox_save_crop_image->setChecked(true);
  Form().CheckBox_show_number->setChecked(true);
  QTest::mouseClick(Form().Button1, Qt::LeftButton);
  EXPECT_EQ(Polygons().Polygons().size(), 2);
  EXPECT_EQ(IniFile(Output("snipview.inf")).ReadSections(), (QStringList{"Group_0", "Group_1"}));
  EXPECT_TRUE(QFile::exists(Output("snipview.json")));
  EXPECT_TRUE(QFile::exists(Output("snipview_0.jpg")));
  EXPECT_TRUE(QFile::exists(Output("snipview_1.jpg")));
  EXPECT_EQ(shownFolders, QStringList{f.folder.Path("output")});
  // The number 0 on yellow at the first centre.
  EXPECT_EQ(MaskPixel(40, 70), clYellow);
}

TEST_F(PolygonCommandsTest, NothingInRangeDrawsNothingAndWritesNothing) {
  // No pixel is dark in R and B but bright in G, so nothing groups: there is only the timing line,
  // no polygons, and no inf file despite the check box.
  Form().SetRange({0, 10, 250, 255, 0, 10});
  Form().CheckBox_Save_inf_file->setChecked(true);
  Group();
  ASSERT_EQ(W().LogLines().size(), 1);
  EXPECT_TRUE(W().LogLines().at(0).startsWith("testing time:"));
  EXPECT_TRUE(Polygons().Polygons().isEmpty());
  EXPECT_FALSE(QFile::exists(Output("snipview.inf")));
  EXPECT_TRUE(shownFolders.isEmpty());
  EXPECT_EQ(MaskPixel(40, 70), clWhite);
}

TEST_F(PolygonCommandsTest, AnOutputFolderThatCannotBeMadeIsShownAsAnError) {
  // A plain file named output stops the directory from being made. The command reports that as an
  // error and neither logs nor keeps polygons.
  QFile blocker(f.folder.Path("output"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Form().CheckBox_Save_inf_file->setChecked(true);
  Group();
  EXPECT_EQ(f.prompts->errors, QStringList{"Failed to create directory"});
  EXPECT_TRUE(W().LogLines().isEmpty());
  EXPECT_TRUE(Polygons().Polygons().isEmpty());
}

TEST_F(PolygonCommandsTest, ExpandEdgeShowsTheDilationMaskOpaque) {
  W().Command("Expand_edge_RGB1")->trigger();
  ASSERT_EQ(W().LogLines().size(), 1);
  bool number = false;
  W().LogLines()[0].toInt(&number);
  EXPECT_TRUE(number);
  // The mask pane is made opaque to show the dilation mask.
  EXPECT_FALSE(W().Image2->Transparent());
  EXPECT_EQ(MaskPixel(40, 70), clWhite);
  // Row 51 is 13 rows above the disc's top row at 64, and it stays black.
  EXPECT_EQ(MaskPixel(40, 70 - 6 - 12 - 1), clBlack);
  EXPECT_EQ(MaskPixel(100, 100), clBlack);
  // The grouping window's button runs the same command.
  W().Clear();
  QTest::mouseClick(Form().Button_Expand_edge_RGB, Qt::LeftButton);
  EXPECT_EQ(W().LogLines().size(), 1);
}

TEST_F(PolygonCommandsTest, MouseOverARegionShowsItsReadoutWhileTheWindowShows) {
  Group();
  const QString status =
      "Group#: 1/2, Polygon CNT:" + QString::number(Polygons().Polygons()[1].size()) + ", Area:113, Avg:R:255, G:255, B:255, "
      "L:255, Center_Pos:[150,30], Weight:630";
  QTest::mouseMove(W().Image2, QPoint(150, 30));
  EXPECT_EQ(W().StatusPanel1->text(), status);
  EXPECT_TRUE(W().Image2->Hint().startsWith("Group#: 1/2\r\nPolygon CNT:"));
  // The crop pane shows the region's bounding box: its width is the inclusive span X1 - X0 + 1
  // from the group table.
  EXPECT_EQ(W().Snipview->Buffer().width(), Polygons().GroupTable()[1][kPolyX1] - Polygons().GroupTable()[1][kPolyX0] + 1);
  const QPoint outlinePoint = Polygons().Polygons()[1][3];
  // The hovered region's outline is redrawn in lime.
  EXPECT_EQ(MaskPixel(outlinePoint.x(), outlinePoint.y()), clLime);
  // Off every region: the hint and the status go.
  QTest::mouseMove(W().Image2, QPoint(100, 100));
  EXPECT_EQ(W().Image2->Hint(), "");
  EXPECT_EQ(W().StatusPanel1->text(), "");
  // Hidden window: no readout.
  Form().hide();
  // With the window hidden, hovering the left disc shows nothing.
  QTest::mouseMove(W().Image2, QPoint(40, 70));
  EXPECT_EQ(W().StatusPanel1->text(), "");
  Form().show();
  Form().CheckBox_show_polygon_info->setChecked(false);
  // (41, 70) is still inside the left disc, and with polygon info unchecked the readout stays
  // empty.
  QTest::mouseMove(W().Image2, QPoint(41, 70));
  EXPECT_EQ(W().StatusPanel1->text(), "");
}
