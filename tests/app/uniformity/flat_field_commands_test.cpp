#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>

#include "app/app_test_support.h"
#include "app/uniformity/flat_field_commands.h"
#include "app/uniformity/flat_field_map_window.h"
#include "panes/image_pane.h"
#include "uniformity/flat_field_render.h"

namespace {

// The small field with a hot pixel, a dead one and a dark spot.
class FlatFieldWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowPicture(W(), RenderField(SmallFieldWithDefects()));
  }
  TForm_Main& W() { return *f.window; }
  FlatFieldCommands& Commands() { return CommandsOf<FlatFieldCommands>(W()); }
  void Run() {
    QAction* action = W().Command("FlatField1");
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  // The mask pixels of |colour| within |reach| of (x, y).
  int MaskNear(int x, int y, int reach, PackedColor colour) {
    int n = 0;
    for (int j = y - reach; j <= y + reach; ++j)
      for (int i = x - reach; i <= x + reach; ++i) n += W().Image2->Canvas().Pixel(i, j) == colour;
    return n;
  }
  void WriteLimits(const QByteArray& limits) {
    QFile file(f.settingsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[flat field]\n" + limits);
  }

  MainWindowFixture f;
};

TEST_F(FlatFieldWindowTest, SitsUnderBlemish) {
  QAction* action = W().Command("FlatField1");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "Flat field");
  EXPECT_EQ(W().Command("Flat field"), action);
}

TEST_F(FlatFieldWindowTest, MarksWhatItFoundAndLogsTheFigures) {
  Run();
  const QStringList lines = W().LogLines();
  EXPECT_TRUE(lines.contains("Stuck pixels: 2"));
  EXPECT_TRUE(lines.contains("  dead pixel at (200, 50)"));
  EXPECT_TRUE(lines.contains("  hot pixel at (0, 100)"));
  EXPECT_TRUE(lines.contains("Blemishes: 1"));
  EXPECT_TRUE(lines.contains("Limits: none set"));
  // A red circle around the hot pixel, a blue one around the dead one, a
  // magenta one of the spot's size, a green cross on the optical centre.
  EXPECT_GT(MaskNear(0, 100, 8, clRed), 0);
  EXPECT_GT(MaskNear(200, 50, 8, clBlue), 0);
  EXPECT_EQ(MaskNear(90, 160, 1, PackColor(255, 0, 255)), 0);  // the circle, not a disc
  EXPECT_GT(MaskNear(90, 160, 9, PackColor(255, 0, 255)), 0);
  EXPECT_GT(MaskNear(170, 110, 5, clLime), 0);
  EXPECT_EQ(MaskNear(290, 30, 20, clRed) + MaskNear(290, 30, 20, clBlue), 0);

  ASSERT_NE(Commands().Form_flat_field_map, nullptr);
  EXPECT_TRUE(Commands().Form_flat_field_map->isVisible());
  EXPECT_FALSE(Commands().Form_flat_field_map->Image1->pixmap().isNull());
}

TEST_F(FlatFieldWindowTest, LimitsFromTheSettingsGiveTheVerdict) {
  WriteLimits("max_stuck_pixels=1\n");
  Run();
  EXPECT_TRUE(W().LogLines().contains("FAIL stuck pixels 2 <= 1"));
  EXPECT_EQ(W().LogLines().filter("Flat field: ").last(), "Flat field: FAIL");
}

TEST_F(FlatFieldWindowTest, UnusableLimitIsShownAndNothingMeasured) {
  WriteLimits("max_blemishes=some\n");
  Run();
  ASSERT_EQ(f.prompts->errors.size(), 1);
  EXPECT_TRUE(f.prompts->errors[0].contains("max_blemishes=some"));
  EXPECT_TRUE(W().LogLines().filter("Stuck pixels").isEmpty());
}

// The map: the shading in false colour, red where the field is brightest
// (near the optical centre), blue where it is darkest (the far corner).
TEST(FlatFieldMap, ShadingInFalseColour) {
  FieldRecipe f;
  f.width = 400;
  f.height = 300;
  f.centre = QPointF(150, 120);
  f.cornerFalloff = 0.5;
  const FlatFieldResult result = MeasureFlatField(RenderField(f));
  const QImage map = FlatFieldMapPicture(result, QSize(400, 300));
  const QColor nearCentre = map.pixelColor(150 + 15, 120 + 15);
  const QColor farCorner = map.pixelColor(395, 295);
  EXPECT_GT(nearCentre.red(), 200);
  EXPECT_LT(nearCentre.blue(), 60);
  EXPECT_GT(farCorner.blue(), 200);
  EXPECT_LT(farCorner.red(), 60);
}

}  // namespace
