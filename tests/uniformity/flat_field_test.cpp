/*
 * Renders synthetic flat fields from a FieldRecipe with RenderField, runs MeasureFlatField on
 * them, and checks the result against truth computed from the same recipe: optical centre, corner
 * shading, colour shading, stuck pixels and blemishes. The recipe's falloff, drift, noise, stuck
 * pixels and spots are the ground truth, so each check's tolerance is set against them. The limit
 * tests then read a settings file written into a temporary folder with ReadFlatFieldLimits. They
 * pass a copy of one measured result to ApplyFlatFieldLimits, which adds verdicts, and
 * ReportFlatField turns the result into log lines, so measuring must come before limits and limits
 * before the report.
 */
#include "uniformity/flat_field.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "base/error.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "flat_field_render.h"
#include "test_support.h"

namespace {

// Puts every blemish on one line so that a failed count shows what the measurement actually found.
std::string Listed(const std::vector<Blemish>& blemishes) {
  std::string text;
  for (const Blemish& b : blemishes)
    text += Fmt("(%.1f, %.1f) d %.1f c %.2f %s; ", b.x, b.y, b.diameter, b.contrast, b.dark ? "dark" : "bright")
                .toStdString();
  return text;
}

// The expected set classes a stuck pixel as hot only by its red being 255, so kHot and kRedHot
// both count as hot and kDead as dead.
const RGBTriple kHot{255, 255, 255};
const RGBTriple kDead{0, 0, 0};
const RGBTriple kRedHot{150, 185, 255};  // only red stuck high (blue, green, red as around it)

// The luminance of the noise-free field over a box, the stuck pixels as they are.
double TruthBoxMean(const FieldRecipe& f, int left, int top, int w, int h) {
  double sum = 0;
  for (int y = top; y < top + h; ++y)
    for (int x = left; x < left + w; ++x) {
      FieldLevels l = FieldAt(f, x, y);
      for (const StuckTruth& s : f.stuck)
        if (s.x == x && s.y == y) l = {double(s.value.red), double(s.value.green), double(s.value.blue)};
      // Luminance with the BT.601 weights of red, green and blue.
      sum += 0.299 * l.red + 0.587 * l.green + 0.114 * l.blue;
    }
  // The box must not be empty. Every recipe that reaches here is at least 640 wide, so boxes are
  // at least 64 by 48.
  return sum / (w * h);
}

// Corner boxes are a tenth of each side, ordered top-left, top-right, bottom-right, bottom-left,
// each divided by the centre box's mean. For 801x601 the boxes are 80x60, the centre box starts at
// (360, 270) and the right corners start at x = 721.
std::array<double, 4> TruthCornerRatios(const FieldRecipe& f) {
  const int w = f.width / 10, h = f.height / 10;
  const double centre = TruthBoxMean(f, f.width / 2 - w / 2, f.height / 2 - h / 2, w, h);
  return {TruthBoxMean(f, 0, 0, w, h) / centre, TruthBoxMean(f, f.width - w, 0, w, h) / centre,
          TruthBoxMean(f, f.width - w, f.height - h, w, h) / centre, TruthBoxMean(f, 0, f.height - h, w, h) / centre};
}

// One parameterised case: a readable name and the recipe that is rendered.
struct AccuracyCase {
  const char* name;
  FieldRecipe recipe;
};

// Makes gtest print only the case name, instead of the bytes of the recipe.
void PrintTo(const AccuracyCase& c, std::ostream* os) { *os << c.name; }

// Every recipe gets the same red and blue drift, so colour shading is present unless a test sets
// both to zero.
FieldRecipe Recipe(int width, int height, QPointF centre, double falloff, double noise, unsigned seed) {
  FieldRecipe f;
  f.width = width;
  f.height = height;
  f.centre = centre;
  f.cornerFalloff = falloff;
  f.noise = noise;
  f.seed = seed;
  f.redDrift = 0.08;
  f.blueDrift = -0.06;
  return f;
}

// The cases put stuck pixels on corners and edges and use odd sizes. In the second case the hot
// pixel at (612, 400) sits at the centre of a spot, so the stuck pixel and the blemish must both
// be found there.
std::vector<AccuracyCase> AccuracyCases() {
  std::vector<AccuracyCase> cases;
  {
    FieldRecipe f = Recipe(640, 480, {350, 225}, 0.45, 2, 11);
    f.stuck = {{0, 0, kHot}, {639, 200, kDead}, {100, 479, kHot}, {300, 300, kRedHot}, {403, 121, kDead}};
    f.spots = {{150, 120, 5, 0.03}, {480, 330, 12, 0.05}, {250, 380, 30, 0.04}, {520, 90, 20, 0.08}};
    cases.push_back({"vga_off_centre", f});
  }
  {
    FieldRecipe f = Recipe(1000, 700, {455, 380}, 0.3, 1.5, 12);
    f.stuck = {{999, 699, kDead}, {0, 350, kDead}, {500, 0, kHot}, {612, 400, kHot}, {613, 520, kHot}};
    f.spots = {{200, 200, 8, 0.03}, {800, 500, 25, 0.06}, {612, 400, 15, 0.05}, {90, 600, 6, 0.07}};
    cases.push_back({"odd_aspect_stuck_pixel_in_a_spot", f});
  }
  {
    FieldRecipe f = Recipe(801, 601, {430, 280}, 0.2, 2, 13);
    f.stuck = {{800, 0, kHot}, {0, 600, kHot}, {400, 300, kDead}};
    f.spots = {{620, 450, 10, 0.04}, {150, 420, 18, 0.03}};
    cases.push_back({"odd_sides_mild_falloff", f});
  }
  return cases;
}

class FlatFieldAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(FlatFieldAccuracy, FindsTheTruth) {
  const FieldRecipe& f = GetParam().recipe;
  const FlatFieldResult result = MeasureFlatField(RenderField(f));
  ASSERT_TRUE(result.Ok());

  // Both axes are held to 1 % of the width: 6.4 px at 640 wide.
  ASSERT_TRUE(result.opticalCentre) << result.noOpticalCentre.toStdString();
  EXPECT_NEAR(result.opticalCentre->x, f.centre.x(), 0.01 * f.width);
  EXPECT_NEAR(result.opticalCentre->y, f.centre.y(), 0.01 * f.width);
  // dx is the offset from the frame's horizontal middle, 350 - 320 = 30 px in the first case.
  EXPECT_NEAR(result.opticalCentre->dx, f.centre.x() - f.width / 2.0, 0.01 * f.width);

  const std::array<double, 4> truth = TruthCornerRatios(f);
  // The ratios must agree within 0.005, and the minimum must be exactly the smallest of the four.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(result.shading->cornerRatios[c], truth[c], 0.005) << "corner " << c;
  EXPECT_DOUBLE_EQ(result.shading->minCornerRatio,
                   *std::min_element(result.shading->cornerRatios.begin(), result.shading->cornerRatios.end()));

  // Compared as sets of (x, y, hot), so the order is free and a pixel reported twice is not
  // counted twice.
  std::set<std::tuple<int, int, bool>> expectedStuck, foundStuck;
  for (const StuckTruth& s : f.stuck) expectedStuck.insert({s.x, s.y, s.value.red == 255});
  for (const StuckPixel& p : result.stuckPixels) foundStuck.insert({p.x, p.y, p.kind == DefectKind::Hot});
  EXPECT_EQ(foundStuck, expectedStuck);

  // The count must match exactly, and each spot needs a dark blemish within 4 px of its centre,
  // because every spot in these cases has a positive contrast.
  EXPECT_EQ(result.blemishes.size(), f.spots.size()) << Listed(result.blemishes);
  for (const SpotTruth& spot : f.spots) {
    const auto near = std::find_if(result.blemishes.begin(), result.blemishes.end(), [&](const Blemish& b) {
      return std::hypot(b.x - spot.x, b.y - spot.y) <= 4 && b.dark;
    });
    EXPECT_NE(near, result.blemishes.end()) << "spot at " << spot.x << "," << spot.y;
  }
}

// Case names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(RenderedFields, FlatFieldAccuracy, ::testing::ValuesIn(AccuracyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Diameter must be within 30 %, and contrast is in percent. The spot of 20 px and 0.06 must come
// out between 14 and 26 px and between 4.2 and 7.8 %.
TEST(FlatField, BlemishSizeAndDepthComeOutNearTheSpot) {
  FieldRecipe f = Recipe(640, 480, {320, 240}, 0.3, 1.5, 21);
  f.spots = {{200, 200, 20, 0.06}, {450, 300, 8, 0.05}};
  const FlatFieldResult result = MeasureFlatField(RenderField(f));
  ASSERT_EQ(result.blemishes.size(), 2u) << Listed(result.blemishes);
  for (const SpotTruth& spot : f.spots) {
    const auto b = std::find_if(result.blemishes.begin(), result.blemishes.end(),
                                [&](const Blemish& b) { return std::hypot(b.x - spot.x, b.y - spot.y) <= 4; });
    ASSERT_NE(b, result.blemishes.end());
    EXPECT_NEAR(b->diameter, spot.diameter, 0.3 * spot.diameter);
    EXPECT_NEAR(b->contrast, 100 * spot.contrast, 30 * spot.contrast);
  }
}

// A negative spot contrast renders a bright spot, and it must be reported as not dark.
TEST(FlatField, BrightSpotIsABrightBlemish) {
  FieldRecipe f = Recipe(640, 480, {320, 240}, 0.3, 2, 22);
  f.spots = {{300, 150, 14, -0.05}};
  const FlatFieldResult result = MeasureFlatField(RenderField(f));
  ASSERT_EQ(result.blemishes.size(), 1u);
  EXPECT_FALSE(result.blemishes[0].dark);
  EXPECT_NEAR(result.blemishes[0].x, 300, 4);
}

// An even field, clean or with the noise of a poor sensor, has nothing to
// report: no stuck pixel, no blemish, and no optical centre to find.
TEST(FlatField, EvenFieldHasNoDefectAndNoCentre) {
  // With no falloff and no drift, noise of 0 and of 2 must both leave nothing to report.
  for (double noise : {0.0, 2.0}) {
    FieldRecipe f = Recipe(640, 480, {320, 240}, 0, noise, 31);
    f.redDrift = f.blueDrift = 0;
    const FlatFieldResult result = MeasureFlatField(RenderField(f));
    ASSERT_TRUE(result.Ok());
    EXPECT_TRUE(result.stuckPixels.empty()) << "noise " << noise;
    EXPECT_TRUE(result.blemishes.empty()) << "noise " << noise;
    EXPECT_FALSE(result.opticalCentre) << "noise " << noise;
    EXPECT_NEAR(result.shading->minCornerRatio, 1, 0.005);
    // Colour deviation is in percent, so 0.3 allows a tenth of a percent of slack for noise.
    EXPECT_NEAR(result.colourShading->MaxDeviation(), 0, 0.3);
  }
}

// R/G = 0.9 (1 + a u) across the frame: the outer zone columns' centres lie
// at u = +-4/9 of the width from the centre zone's.
TEST(FlatField, ColourShadingFollowsTheDrift) {
  // At 900x700 the test expects 9 by 7 zones.
  FieldRecipe f = Recipe(900, 700, {450, 350}, 0.2, 1.5, 41);
  f.redDrift = 0.09;
  f.blueDrift = -0.07;
  const FlatFieldResult result = MeasureFlatField(RenderField(f));
  ASSERT_TRUE(result.colourShading);
  const ColourShading& c = *result.colourShading;
  EXPECT_EQ(c.columns, 9);
  EXPECT_EQ(c.rows, 7);
  // Red: 100 * 0.09 * 4/9 = 4.0 %. Blue, over rows: 100 * 0.07 * 3/7 = 3.0 %.
  EXPECT_NEAR(c.maxRedDeviation, 100 * 0.09 * 4 / 9, 0.15);
  EXPECT_NEAR(c.maxBlueDeviation, 100 * 0.07 * 3 / 7, 0.15);
  // The zones are stored row by row, so 4 + 3 * 9 = 31 is column 4, row 3, the middle zone.
  EXPECT_NEAR(c.redToGreen[4 + 3 * 9], 0.9, 0.005);
}

TEST(FlatField, TooSmallOrBlackPictureFails) {
  // A frame 19 pixels wide is rejected as too small before anything is measured.
  EXPECT_EQ(MeasureFlatField(RenderField(Recipe(19, 100, {10, 50}, 0, 0, 1))).failure, FlatFieldFailure::TooSmall);
  FieldRecipe black = Recipe(100, 100, {50, 50}, 0, 0, 1);
  black.level = 0;
  const FlatFieldResult result = MeasureFlatField(RenderField(black));
  EXPECT_EQ(result.failure, FlatFieldFailure::DarkCentre);
  StringListLog log;
  ReportFlatField(result, log);
  // A failed measurement still reports: a blank line, the size, the failure reason and a closing
  // rule.
  EXPECT_EQ(log.Lines(), (QStringList{"", "Flat field on 100x100 pixels",
                                      "Flat field fail: the centre box or a colour zone is black",
                                      "-------------------------------"}));
}

// ---- limits

QString WriteSettings(const TempFolder& folder, const QByteArray& text) {
  // Writes the text under the program's settings file name and returns its path for
  // ReadFlatFieldLimits.
  return folder.WriteFile("snipview.ini", text);
}

// One limit setting, the prefix of the single verdict it must give, and the overall pass it must
// lead to.
struct LimitCase {
  const char* setting;
  const char* line;
  bool pass;
};

// The field has one hot pixel, one spot of 5 % and a centre 30 px off the middle. Each pair of
// thresholds brackets these values, for example offsets of 10 and 40 around 30.
TEST(FlatFieldLimits, EachLimitGivesItsLine) {
  FieldRecipe f = Recipe(640, 480, {350, 240}, 0.4, 1.5, 51);
  f.stuck = {{10, 10, kHot}};
  f.spots = {{400, 300, 12, 0.05}};
  const FlatFieldResult measured = MeasureFlatField(RenderField(f));
  const LimitCase cases[] = {
      {"min_corner_ratio=0.5", "PASS min corner ratio", true},
      {"min_corner_ratio=0.7", "FAIL min corner ratio", false},
      {"max_centre_offset=40", "PASS optical centre offset", true},
      {"max_centre_offset=10", "FAIL optical centre offset", false},
      {"max_colour_shading=5", "PASS colour shading", true},
      {"max_colour_shading=1", "FAIL colour shading", false},
      {"max_stuck_pixels=1", "PASS stuck pixels 1 <= 1", true},
      {"max_stuck_pixels=0", "FAIL stuck pixels 1 <= 0", false},
      {"max_blemishes=0", "FAIL blemishes 1 <= 0", false},
      {"max_blemish_contrast=3", "FAIL largest blemish contrast", false},
      {"max_blemish_contrast=9", "PASS largest blemish contrast", true},
  };
  for (const LimitCase& c : cases) {
    TempFolder folder;
    // Each case works on a fresh copy, so verdicts from an earlier limit never pile up.
    FlatFieldResult result = measured;
    ApplyFlatFieldLimits(result, ReadFlatFieldLimits(WriteSettings(folder, QByteArray("[flat field]\n") + c.setting)));
    ASSERT_EQ(result.verdicts.size(), 1u) << c.setting;
    EXPECT_TRUE(result.verdicts[0].line.startsWith(c.line)) << result.verdicts[0].line.toStdString();
    EXPECT_EQ(result.Pass(), c.pass) << c.setting;
    StringListLog log;
    ReportFlatField(result, log);
    EXPECT_TRUE(log.Lines().contains(c.pass ? "Flat field: PASS" : "Flat field: FAIL")) << c.setting;
  }
}

TEST(FlatFieldLimits, NoneSetByDefaultAndUnusableValuesStop) {
  TempFolder folder;
  // An empty value leaves the limit unset rather than failing.
  const FlatFieldLimits none = ReadFlatFieldLimits(WriteSettings(folder, "[flat field]\nmin_corner_ratio=\n"));
  EXPECT_FALSE(none.Any());
  // A value that is not a number, a fraction for a count, and a negative count must each throw a
  // SettingsError that names the section.
  for (const char* bad : {"min_corner_ratio=abc", "max_stuck_pixels=1.5", "max_blemishes=-1"}) {
    TempFolder other;
    const QString path = WriteSettings(other, QByteArray("[flat field]\n") + bad);
    try {
      ReadFlatFieldLimits(path);
      // Reached only when reading did not throw.
      ADD_FAILURE() << bad;
    } catch (const SettingsError& error) {
      EXPECT_TRUE(error.Message().contains("[flat field]")) << error.Message().toStdString();
    }
  }
}

TEST(FlatFieldLimits, UnmeasuredCentreFailsItsLimit) {
  // An even 200x200 field has no centre to measure, so a centre limit must fail with "not
  // measured" instead of passing.
  FieldRecipe f = Recipe(200, 200, {100, 100}, 0, 0, 1);
  TempFolder folder;
  FlatFieldResult result = MeasureFlatField(RenderField(f));
  ApplyFlatFieldLimits(result, ReadFlatFieldLimits(WriteSettings(folder, "[flat field]\nmax_centre_offset=5\n")));
  ASSERT_EQ(result.verdicts.size(), 1u);
  EXPECT_EQ(result.verdicts[0].line, "FAIL optical centre offset: not measured (limit 5.0 px)");
  EXPECT_FALSE(result.Pass());
}

}  // namespace

namespace {

TEST(FlatFieldLimits, ShippedDefaultsSetNone) {
  // The settings file that ships must have the flat-field section, yet set no limit in it.
  const QString shipped = SNIPVIEW_SHIPPED_SETTINGS;
  ASSERT_TRUE(IniFile(shipped).SectionExists(kFlatFieldSection));
  EXPECT_FALSE(ReadFlatFieldLimits(shipped).Any());
}

}  // namespace
