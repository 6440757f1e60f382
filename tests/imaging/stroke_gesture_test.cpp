/*
 * Checks that recorded mouse strokes are recognised as the shape they were drawn as. Recognition
 * is checked once among all eight shapes and once against only the six mask-pane shapes or the two
 * crop-pane shapes. Strokes that are no shape, such as a click, a line or a loop, must give no
 * result, and each shape must map to a fixed identifier string.
 */
#include <gtest/gtest.h>

#include "test_support.h"

#include "imaging/stroke_gesture.h"

namespace {

using G = StrokeGesture;

// The six shapes offered on the mask pane; the crop pane offers the other two, so each recorded
// stroke belongs to exactly one of the two lists.
const std::vector<G> kMaskPaneShapes = {G::SemiCircleLeft, G::SemiCircleRight, G::ChevronUp,
                                        G::ChevronDown,    G::ChevronLeft,     G::ChevronRight};
const std::vector<G> kCropPaneShapes = {G::LeftDown, G::RightDown};
// The order here must match the expected identifier list in the Identifiers test, which compares
// the two by index.
const std::vector<G> kAllShapes = {G::SemiCircleLeft, G::SemiCircleRight, G::ChevronUp, G::ChevronDown,
                                   G::ChevronLeft,    G::ChevronRight,    G::LeftDown,  G::RightDown};

// Strokes as the mouse reported them (screen pixels, uneven steps, a little
// wobble), with the shape each was drawn as.
const struct Recorded {
  const char* name;
  G shape;
  QVector<QPointF> points;
} kRecorded[] = {
    {"C, top to bottom", G::SemiCircleLeft,
     {{300, 100}, {284, 101}, {270, 104}, {245, 115}, {222, 132}, {207, 155}, {201, 181}, {203, 207},
      {214, 232}, {233, 252}, {258, 266}, {285, 273}, {302, 275}}},
    {"small C", G::SemiCircleLeft,
     {{520, 40}, {505, 43}, {494, 52}, {489, 64}, {490, 77}, {497, 88}, {509, 95}, {522, 97}}},
    {") top to bottom", G::SemiCircleRight,
     {{100, 100}, {131, 103}, {158, 117}, {178, 138}, {190, 163}, {192, 190}, {186, 218}, {170, 242},
      {146, 260}, {118, 270}, {98, 272}}},
    {"^ left to right", G::ChevronUp,
     {{100, 300}, {118, 268}, {137, 236}, {151, 210}, {163, 189}, {172, 205}, {189, 236}, {205, 262}, {226, 301}}},
    {"^ right to left", G::ChevronUp, {{230, 300}, {200, 250}, {166, 190}, {140, 240}, {110, 296}}},
    {"v", G::ChevronDown, {{50, 50}, {71, 85}, {96, 128}, {113, 160}, {121, 150}, {140, 118}, {166, 72}, {180, 48}}},
    {"<", G::ChevronLeft, {{400, 100}, {360, 121}, {318, 142}, {290, 158}, {322, 175}, {361, 196}, {402, 216}}},
    {"< bottom to top", G::ChevronLeft, {{402, 216}, {350, 190}, {290, 158}, {350, 127}, {400, 100}}},
    {">", G::ChevronRight, {{100, 100}, {140, 118}, {181, 139}, {212, 153}, {178, 171}, {139, 190}, {98, 212}}},
    {"left then down", G::LeftDown,
     {{400, 100}, {370, 101}, {331, 99}, {300, 102}, {290, 104}, {289, 130}, {291, 166}, {290, 201}}},
    {"right then down", G::RightDown,
     {{100, 100}, {143, 98}, {180, 101}, {201, 100}, {203, 126}, {200, 161}, {202, 199}}},
};

// Every recorded stroke must give some result, and that result must be the shape it was drawn as;
// comparing identifiers makes a failure print readable names.
TEST(StrokeGestureTest, RecordedStrokesAreRecognisedAmongAllShapes) {
  for (const Recorded& r : kRecorded) {
    const auto found = RecognizeStroke(r.points, kAllShapes);
    ASSERT_TRUE(found.has_value()) << r.name;
    EXPECT_EQ(GestureIdentifier(*found), GestureIdentifier(r.shape)) << r.name;
  }
}

// A stroke whose shape is not in the offered list must give nothing, rather than the nearest shape
// that is offered; for example "left then down" gives nothing on the mask pane and LeftDown on the
// crop pane.
TEST(StrokeGestureTest, APaneRecognisesOnlyItsOwnShapes) {
  for (const Recorded& r : kRecorded) {
    const bool onMask = std::count(kMaskPaneShapes.begin(), kMaskPaneShapes.end(), r.shape) > 0;
    EXPECT_EQ(RecognizeStroke(r.points, kMaskPaneShapes), onMask ? std::optional(r.shape) : std::nullopt) << r.name;
    EXPECT_EQ(RecognizeStroke(r.points, kCropPaneShapes), onMask ? std::nullopt : std::optional(r.shape)) << r.name;
  }
}

// Too few points, too little movement, a single direction, the wrong turn, too many turns and a
// closed path must each give no shape at all.
TEST(StrokeGestureTest, StrokesThatAreNoShape) {
  const struct {
    const char* name;
    QVector<QPointF> points;
  } cases[] = {
      {"a click", {{10, 10}}},
      {"a twitch", {{10, 10}, {14, 13}, {17, 9}, {12, 18}}},
      {"a straight line", {{10, 10}, {60, 12}, {120, 11}, {200, 13}}},
      {"up then right", {{290, 201}, {290, 104}, {400, 100}}},
      {"a W", {{0, 0}, {25, 100}, {50, 10}, {75, 100}, {100, 0}}},
      {"a closed loop", {{100, 0}, {200, 100}, {100, 200}, {0, 100}, {100, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(RecognizeStroke(c.points, kAllShapes), std::nullopt) << c.name;
}

TEST(StrokeGestureTest, Identifiers) {
  const QStringList expected = {"sgiSemiCircleLeft", "sgiSemiCircleRight", "sgiChevronUp", "sgiChevronDown",
                                "sgiChevronLeft",    "sgiChevronRight",    "sgiLeftDown",  "sgiRightDown"};
  // Pairs the i-th shape of kAllShapes with the i-th expected identifier.
  for (size_t i = 0; i < kAllShapes.size(); ++i) EXPECT_EQ(GestureIdentifier(kAllShapes[i]), expected[i]);
}

}  // namespace
