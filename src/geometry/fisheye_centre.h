#pragma once

#include <QPoint>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// The centre of a fish-eye chart: three bright marks on a circle around the
// lens axis are searched in boxes around probe points at the lower right,
// lower left and upper left of the frame, each refined in a smaller box, and
// the circle through them gives the centre, the radius and the offset from
// the frame centre.

struct FishEyeParameters {
  int threshold = 80;         // grey threshold of each search box
  double boxFraction = 0.14;  // half-size of a search box as a fraction of the frame height
  int refineHalf = 30;        // half-size of the refinement box, pixels
  double angle = 45;          // degrees of the first probe point (y downward)
  // The search as the point-list command runs it: each probe from its own
  // angle (45, 135, 225 degrees), no test that the refinement box stays
  // inside its search box, the red mark crosses before the centre cross.
  bool variantA = false;
};

// "Get_FishEye_center_Pos" and "Fine 3 Point to draw circle".
FishEyeParameters FishEyeSearchParameters();
FishEyeParameters FishEyeVariantAParameters();

// One mark the search leaves on the mask pane, in drawing order.
struct OverlayMark {
  enum class Kind { Rectangle, Cross, Ellipse } kind;
  int x1, y1, x2, y2;  // corners (rectangles and ellipses exclude x2 and y2)
  PackedColor colour;
  int penWidth;
};

struct FishEyeResult {
  bool ok = false;            // a centre was found
  std::vector<QPoint> marks;  // the marks found, in search order
  QPoint centre;              // of the circle through the three marks
  double radius = 0;
  QPoint delta;               // centre minus the frame centre
  std::vector<OverlayMark> overlay;
  // What the crop pane shows afterwards: the last sub-image of the search
  // (null when the frame is too small to hold a search box).
  PixelBuffer crop;
};

// Runs the search on |image| and logs its lines. The search boxes are cut
// from the frame with black beyond its edges. Fails (ok false, no circle)
// when a box holds no bright mark ("cant't find center"), when a first
// mark lies closer to its box's border than the refinement half-size, or
// when the three marks lie on one line.
FishEyeResult FindFishEyeCentre(const PixelBuffer& image, const FishEyeParameters& parameters, ResultLog& log);
