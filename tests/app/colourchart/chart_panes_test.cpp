#include "app/colourchart/chart_panes.h"

#include <gtest/gtest.h>

#include "colour/conversions.h"
#include "panes/image_pane.h"
#include "test_support.h"

namespace {

TEST(PatchMarks, FrameAndFiguresOnlyWhereThePatchWasCompared) {
  for (const bool compared : {true, false}) {
    ImagePane mask;
    mask.SetBuffer(NewPixelBuffer(300, 300));
    mask.Buffer().fill(Qt::white);
    ChartPatch p;
    p.x1 = 100;
    p.y1 = 100;
    p.x2 = 200;
    p.y2 = 200;
    p.frameColour = PackColor(0, 0, 200);
    p.markColour = PackColor(200, 0, 0);
    if (compared) {
      p.reference = TCIE_Lab{50, 0, 0};
      p.e00 = 1.5f;
      p.c00 = 1.25f;
    }
    DrawPatchMarks(mask, p, 150, 150);
    // The frame 10 pixels outside with a pen of 150 div 15 = 10, the box with 2.
    const PackedColor frame = compared ? p.frameColour : clWhite;
    EXPECT_EQ(mask.Canvas().Pixel(90, 150), frame);
    EXPECT_EQ(mask.Canvas().Pixel(86, 150), frame);
    EXPECT_EQ(mask.Canvas().Pixel(100, 150), p.markColour);
    EXPECT_EQ(mask.Canvas().Pixel(150, 150), clWhite);
    int textPixels = 0;
    for (int y = 102; y < 116; ++y)
      for (int x = 105; x < 190; ++x) textPixels += mask.Canvas().Pixel(x, y) != clWhite;
    if (compared)
      EXPECT_GT(textPixels, 20);
    else
      EXPECT_EQ(textPixels, 0);
  }
}


TEST(ChartOverlay, FramesEverySamplingBoxInItsReferenceColour) {
  TempFolder folder;
  // Patch 1 has both references; patch 2 has no colour keys and keeps
  // patch 1's colour for its text; patch 7 has no L*a*b*.
  const QString settings = folder.WriteFile("s.ini",
                                            "[color checker0]\ncolor X=6\ncolor Y=2\nborder=0.25\n"
                                            "1_R=20\n1_G=20\n1_B=20\n7_R=250\n7_G=250\n7_B=250\n"
                                            "[X_rate_Color_Lab_Standard]\nL1=53.233\na1=80.109\nb1=67.22\n");
  ImagePane main;
  main.SetBuffer(NewPixelBuffer(600, 200));
  main.Buffer().fill(Qt::gray);
  ImagePane mask;
  StringListLog log;
  DrawChartOverlay(main, mask, settings, log);

  const QStringList lines = log.Lines();
  EXPECT_EQ(lines.mid(0, 5), (QStringList{"color X =6", "color Y =2", "border =0.25", "", ""}));
  EXPECT_EQ(lines.mid(5, 2), (QStringList{"ref_RGB_1=      20,    20,     20", "ref_Lab_1 =  53.23, 80.11, 67.22"}));
  EXPECT_EQ(lines.size(), 4 + 12 + 3);  // 12 empty lines, three reference lines
  ASSERT_EQ(mask.Buffer().size(), QSize(600, 200));
  // Cells 100 x 100; patch 1's box (25, 25)-(75, 75), its frame 10 pixels
  // further out with a pen of 100 div 15 = 6 in the colour of L*a*b* 1 (red).
  EXPECT_EQ(mask.Canvas().Pixel(15, 50), LabToColor({53.233f, 80.109f, 67.22f}));
  EXPECT_EQ(mask.Canvas().Pixel(50, 50), clWhite);
  // Patch 7 (row 1, column 0) has no L*a*b*: its frame takes its sRGB.
  EXPECT_EQ(mask.Canvas().Pixel(15, 150), LabToColor(RgbToLab(TRGBGray_double{250, 250, 250, 0})));
}


}  // namespace
