#pragma once

#include <QPointF>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

// The mouse-stroke shapes that turn and flip the panes, as a user draws
// them (y grows downward):
//   SemiCircleLeft   a half circle bulging left ("C"), drawn top to bottom
//   SemiCircleRight  a half circle bulging right (")"), drawn top to bottom
//   ChevronUp "^", ChevronDown "v", ChevronLeft "<", ChevronRight ">", each
//                    drawn in either direction
//   LeftDown         a stroke to the left, then down
//   RightDown        a stroke to the right, then down
enum class StrokeGesture {
  SemiCircleLeft,
  SemiCircleRight,
  ChevronUp,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  LeftDown,
  RightDown,
};

// "sgiSemiCircleLeft", "sgiChevronUp", ...
QString GestureIdentifier(StrokeGesture gesture);

// The shape among |candidates| that the stroke through |points| (screen
// pixels, in the order drawn) was meant to be, or nothing when it is too
// short, too flat or like none of them.
std::optional<StrokeGesture> RecognizeStroke(const QVector<QPointF>& points,
                                             const std::vector<StrokeGesture>& candidates);
