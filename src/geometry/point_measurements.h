#pragma once

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

#include "base/result_log.h"

// The measurements on the point list and the lines they log, shared by the
// window (which also draws them on the mask pane) and the command-line tool.
// A measurement that cannot give a figure logs a line saying why and returns
// nothing (or leaves the figure empty); it never logs an undefined number.

using TArrayOfTPoint = QVector<QPoint>;

// The first point: "[x,y]".
void LogFirstPoint(ResultLog& log, QPoint point);

struct LengthAndAngle {
  float length = 0;              // from point 0 to point 1
  std::optional<double> angle;   // degrees, y upward; none for one point twice
};
// The distance and the angle of the line from point 0 to point 1, with the
// running length along the two points. Needs 2 points.
std::optional<LengthAndAngle> LogLengthAndAngle(ResultLog& log, const TArrayOfTPoint& points);

struct CircleFigures {
  QPoint centre;
  double radius = 0;
  QPoint offset;       // centre minus the frame centre
  float distance = 0;  // length of the offset
};
// The circle through points 0..2 and its offset from the centre of a frame
// of |frame| size. Needs 3 points that do not lie on one line.
std::optional<CircleFigures> LogCircle(ResultLog& log, const TArrayOfTPoint& points, QSize frame);

struct CrossingFigures {
  std::optional<QPointF> crossing;  // none for a vertical or parallel line
  std::optional<double> angle;      // degrees between the lines, 0..180
};
// The crossing of the line through points 0, 1 with the line through points
// 2, 3 and the angle between them. Needs 4 points.
std::optional<CrossingFigures> LogCrossing(ResultLog& log, const TArrayOfTPoint& points);

// "Point:%2d [%3d,%3d]" for the points first..last.
void LogPolylinePoints(ResultLog& log, const TArrayOfTPoint& points, int first, int last);

struct SmiaFigures {
  double a1 = 0, a2 = 0, b = 0;     // the two side heights and the centre height
  std::optional<double> distortion; // percent; none when B is 0
};
// SMIA TV distortion from the side heights 0-1 and 2-3 and the centre
// height 4-5. Needs 6 points.
std::optional<SmiaFigures> LogSmiaDistortion(ResultLog& log, const TArrayOfTPoint& points);

struct RegressionFigures {
  double k = 0, b = 0;           // y = k x + b
  QPoint start, end;             // the line's ends on the image
  double angle = 0;              // degrees, y upward
  std::vector<double> distances; // of each point from the line
  std::vector<QPoint> feet;      // of the perpendicular from each point
};
// The least-squares line through all points, its ends on an image of
// |image| size, and every point's distance from it. Needs 2 points that do
// not all have the same x.
std::optional<RegressionFigures> LogRegression(ResultLog& log, const TArrayOfTPoint& points, QSize image);

// The self-check of the line crossing: the crossing of the line through
// (0, 3) and (-3, 0) with the line through (0, 2) and (2, 0), as shown.
QString LineIntersectionSelfCheck();

// The self-check of the two-point frame transformation: two lines
// "new position:..." for two frames.
void LogTransformSelfCheck(ResultLog& log);
