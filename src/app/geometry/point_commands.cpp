// The point-array commands: measurements on the points marked with the key
// P, polygon cut-outs and point texts, drawn on the mask pane.
#include "app/geometry/point_commands.h"

#include <QApplication>
#include <QFrame>
#include <QPalette>
#include <optional>

#include "app/shell/prompts.h"
#include "app/shell/workspace.h"
#include "base/numbers.h"
#include "geometry/point_geometry.h"
#include "geometry/point_measurements.h"
#include "geometry/polygon_crop.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// Cyan, in which DrawBox outlines the bounding box of a polygon or of the point list.
constexpr PackedColor clAqua = PackColor(0, 255, 255);

// The system's button-face colour, in which the circle's labels are written.
PackedColor ButtonFaceColour() {
  // The palette is read at each call, so the labels follow whatever palette the application has
  // when they are drawn.
  const QColor c = QApplication::palette().color(QPalette::Button);
  return PackColor(c.red(), c.green(), c.blue());
}

// A label in the button-face colour on black; pen and brush stay as they
// were, so later marks are drawn as before.
void Label(PaneCanvas& canvas, int x, int y, const QString& text) {
  const PanePen pen = canvas.pen;
  const PaneBrush brush = canvas.brush;
  canvas.pen.color = ButtonFaceColour();
  canvas.brush = {clBlack, BrushStyle::Solid};
  canvas.TextOut(x, y, text);
  canvas.pen = pen;
  canvas.brush = brush;
}

// Each segment starts with its own MoveTo, so it does not depend on where earlier drawing left the
// pen; afterwards the pen rests at |to|.
void Line(PaneCanvas& canvas, QPoint from, QPoint to) {
  canvas.MoveTo(from.x(), from.y());
  canvas.LineTo(to.x(), to.y());
}

// A diagonal cross of half-size |half| around |p|.
void Cross(ImagePane& pane, QPoint p, int half, PackedColor colour, int penWidth) {
  // The cross spans twice |half| each way: half 10 at (50, 50) gives the square (40, 40)-(60, 60).
  DrawCrossColored(pane, p.x() - half, p.y() - half, p.x() + half, p.y() + half, colour, penWidth);
}

// The settings stay on the canvas for all later drawing; callers restore only what they need, as
// linearequations1Click does with the style.
void SetPen(PaneCanvas& canvas, PackedColor colour, int width, Qt::PenStyle style) {
  canvas.pen.color = colour;
  canvas.pen.width = width;
  canvas.pen.style = style;
}

// The closed outline through the points.
void DrawClosedOutline(PaneCanvas& canvas, const QVector<QPoint>& points) {
  // A copy with the first point appended closes the outline: A, B, C becomes A, B, C, A. Callers
  // must pass at least one point, since first() is read.
  QVector<QPoint> outline = points;
  outline.append(points.first());
  canvas.Polyline(outline);
  // Leaving the pen at the first point makes a following LineTo, such as the key P's for a sixth
  // point, start from there.
  canvas.MoveTo(points.first().x(), points.first().y());
}

void DrawBox(ImagePane& pane, const PolygonBox& box) {
  DrawRectOutline(pane, box.x0, box.y0, box.x1, box.y1, clAqua, 1, Qt::DashDotLine);
}

int FontSize(const PaneCanvas& canvas) {
  // A font set in pixels reports no positive point size, so the pixel size is used instead; the
  // value only scales text offsets.
  return canvas.font.pointSize() > 0 ? canvas.font.pointSize() : canvas.font.pixelSize();
}

}  // namespace

std::vector<MenuCommand> PointCommands::MenuTable() {
  const QString points = "Test Area > Point Array (press 'P' to add point)";
  const QString fishEye = points + " > Fish Eye Center Position (3points)";
  return {
      {fishEye, "draw_circle_by_3_point (press -P three times)", "drawcircleby3point1",
       Call(this, &PointCommands::drawcircleby3point1Click)},
      {points, "Two Lines Get Cross Point(4points)", "twolinesgetcrosspoint1",
       Call(this, &PointCommands::twolinesgetcrosspoint1Click)},
      {points, "SMIA TV Distortion (6 points)", "SMIATVDistortion1", Call(this, &PointCommands::SMIATVDistortion1Click)},
      {points, "Lnear Regression(>=3points)", "linearequations1", Call(this, &PointCommands::linearequations1Click)},
      {points, "&Crop_Polygon(>3points)", "Action_Crop_Polygon", Call(this, &PointCommands::Action_Crop_PolygonExecute)},
      {points, "Crop_Polygon and Resize(>3points)", "CropPolygonandResize1",
       Call(this, &PointCommands::CropPolygonandResize1Click)},
      {points, "String --> TPoint Array", "ParsePointsstring1", Call(this, &PointCommands::ParsePointsstring1Click)},
      {points, "TPoint Array -->String", "PointArraytoString1", Call(this, &PointCommands::PointArraytoString1Click)},
      {"Test Area", "Coordinate_transformation", "N22", Call(this, &PointCommands::N22Click)},
      {"Test Area", "Clear Array", "ClearArray1", Call(this, &PointCommands::ClearArray1Click)},
  };
}

PointCommands::PointCommands(Workspace& workspace) : CommandSet(workspace, "PointCommands") {
  // The hook captures this, so this object must outlive the workspace's hook list.
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  w_.Hooks().pointAdded.push_back([this] { PointAdded(); });
}

// ---------------------------------------------------------------- the key P

void PointCommands::PointAdded() {
  CopySwatchColour();
  const TArrayOfTPoint& points = w_.PointList;
  // |n| counts the point just added, and the count alone picks the measurement; six and more
  // points all take the last branch.
  const int n = static_cast<int>(points.size());
  // The list is not empty here, because the key P has just appended a point.
  const QPoint p = points.last();
  PaneCanvas& canvas = w_.Image2->Canvas();
  if (n == 1) {
    canvas.MoveTo(p.x(), p.y());
    // The pen is moved to the first point so that the second point's LineTo draws the segment
    // between the two.
    LogFirstPoint(w_, p);
  } else if (n == 2) {
    canvas.LineTo(p.x(), p.y());
    LogLengthAndAngle(w_, points);
  } else if (n == 3) {
    DrawCircleOfThreePoints();
  } else if (n == 4) {
    DrawCrossingOfFourPoints();
  } else if (n == 5) {
    // At five points the mask is redrawn from scratch with the whole polyline, not just extended.
    DrawPolyline();
  } else {
    canvas.LineTo(p.x(), p.y());
    // Only the newest point is logged: the seventh point logs index 6 to 6.
    LogPolylinePoints(w_, points, n - 1, n - 1);
  }
}

// The colour last picked up by the cursor readout goes into the R, G, B
// boxes.
void PointCommands::CopySwatchColour() {
  const QColor c = w_.Shape1->palette().color(QPalette::Window);
  w_.UpDown_R->setValue(c.red());
  w_.UpDown_G->setValue(c.green());
  w_.UpDown_B->setValue(c.blue());
}

void PointCommands::DrawCircleOfThreePoints() {
  ImagePane& mask = *w_.Image2;
  // The mask buffer's size gives the frame centre marked below.
  const QSize frame(mask.BufferWidth(), mask.BufferHeight());
  const auto circle = LogCircle(w_, w_.PointList, frame);
  // With no circle from LogCircle nothing is drawn on the mask.
  if (!circle) return;
  PaneCanvas& canvas = mask.Canvas();
  const QPoint c = circle->centre;
  // The radius is rounded to whole pixels for the bounding square: centre (100, 80) and radius 30
  // give (70, 50)-(130, 110).
  const int r = RoundToPixel(circle->radius);
  // A clear brush: the circle must not hide what it encloses.
  const PaneBrush brush = canvas.brush;
  canvas.pen.color = clBlue;
  canvas.brush.style = BrushStyle::Clear;
  canvas.Ellipse(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
  canvas.brush = brush;
  // Only the first three points are marked, each with a 5-pixel cross; this runs only at exactly
  // three points.
  for (int i = 0; i < 3; ++i) {
    const QPoint p = w_.PointList[i];
    DrawCross(mask, p.x() - 5, p.y() - 5, p.x() + 5, p.y() + 5);
  }
  // The centre cross scales with the circle: a radius of 40 gives q 10, a cross 20 pixels across.
  const int q = RoundToPixel(circle->radius / 4);
  DrawCross(mask, c.x() - q, c.y() - q, c.x() + q, c.y() + q);
  Label(canvas, c.x() + 20, c.y(), "circle center ");
  // Integer halves: a 641 by 480 frame has its centre at (320, 240).
  const QPoint middle(frame.width() / 2, frame.height() / 2);
  Cross(mask, middle, 5, clGreen, 2);
  Label(canvas, middle.x() + 15, middle.y() + 15, "frame center ");
}

void PointCommands::DrawCrossingOfFourPoints() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  const TArrayOfTPoint& p = w_.PointList;
  const auto result = LogCrossing(w_, p);
  PaneCanvas& canvas = w_.Image2->Canvas();
  // Without a crossing only the two lines are drawn.
  const std::optional<QPointF> x = result ? result->crossing : std::nullopt;
  if (x) {
    // The crossing is rounded to pixels; the yellow dash-dot lines extend each line from its first
    // point to the crossing and are drawn before the red segments, which lie on top.
    const QPoint crossing(RoundToPixel(x->x()), RoundToPixel(x->y()));
    SetPen(canvas, clYellow, 1, Qt::DashDotLine);
    Line(canvas, p[0], crossing);
    Line(canvas, p[2], crossing);
  }
  SetPen(canvas, clRed, 1, Qt::SolidLine);
  Line(canvas, p[0], p[1]);
  Line(canvas, p[2], p[3]);
  // The green cross bounds are rounded separately from x ± 10 and y ± 10, 20 pixels across.
  if (x)
    DrawCrossColored(*w_.Image2, RoundToPixel(x->x() - 10), RoundToPixel(x->y() - 10), RoundToPixel(x->x() + 10),
                     RoundToPixel(x->y() + 10), clGreen, 2);
}

void PointCommands::DrawPolyline() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  const TArrayOfTPoint& points = w_.PointList;
  PaneCanvas& canvas = w_.Image2->Canvas();
  canvas.MoveTo(points[0].x(), points[0].y());
  // The pen ends at the fifth point, so a sixth point's LineTo in PointAdded continues this
  // polyline.
  for (int i = 1; i < 5; ++i) canvas.LineTo(points[i].x(), points[i].y());
  LogPolylinePoints(w_, points, 0, 4);
}

// ---------------------------------------------------------------- menu commands

void PointCommands::drawcircleby3point1Click() {
  // Only a hint: the circle is drawn by PointAdded when the third point is added.
  w_.UserPrompts().ShowInformation(
      "on image area,  press keyboard \"P\" three times in different position. System will draw a circle base on "
      "those point.");
}

void PointCommands::twolinesgetcrosspoint1Click() { w_.UserPrompts().ShowInformation(LineIntersectionSelfCheck()); }

void PointCommands::SMIATVDistortion1Click() {
  const TArrayOfTPoint& p = w_.PointList;
  // Indices 0 to 5 are read below only after LogSmiaDistortion returned true; on false the mask
  // pane is left as it was.
  if (!LogSmiaDistortion(w_, p)) return;
  ResetMaskPane(*w_.Image1, *w_.Image2);
  ImagePane& mask = *w_.Image2;
  PaneCanvas& canvas = mask.Canvas();
  // Points one to four are red-crossed and joined as two lines (0-1 and 2-3); points five and six
  // are blue-crossed and joined.
  for (int i = 0; i < 4; ++i) Cross(mask, p[i], 10, clRed, 2);
  Line(canvas, p[0], p[1]);
  Line(canvas, p[2], p[3]);
  for (int i = 4; i < 6; ++i) Cross(mask, p[i], 10, clBlue, 2);
  Line(canvas, p[4], p[5]);
}

void PointCommands::linearequations1Click() {
  const TArrayOfTPoint& points = w_.PointList;
  const QSize image(w_.Image1->BufferWidth(), w_.Image1->BufferHeight());
  const auto line = LogRegression(w_, points, image);
  if (!line) return;
  ResetMaskPane(*w_.Image1, *w_.Image2);
  ImagePane& mask = *w_.Image2;
  PaneCanvas& canvas = mask.Canvas();
  for (const QPoint& p : points) Cross(mask, p, 5, clRed, 2);
  SetPen(canvas, clLime, 2, Qt::SolidLine);
  Line(canvas, line->start, line->end);
  // Each point's perpendicular, labelled on the side away from the line.
  SetPen(canvas, clYellow, 1, Qt::DashLine);
  canvas.brush.style = BrushStyle::Clear;
  const int size = FontSize(canvas);
  // The line's feet and distances are indexed in step with the points.
  for (qsizetype i = 0; i < points.size(); ++i) {
    const QPoint p = points[i];
    const QPoint foot = line->feet[i];
    Line(canvas, p, foot);
    // Text goes one font size right of a point whose foot lies left of it, otherwise three sizes
    // left; with size 10, foot (40, 70) and point (50, 50) put it at (60, 10).
    const int ox = foot.x() < p.x() ? size : -3 * size;
    const int oy = foot.y() < p.y() ? size : -4 * size;
    canvas.TextOut(p.x() + ox, p.y() + oy, Fmt("%3.2f", line->distances[i]));
  }
  // Only the style is restored; the yellow colour and clear brush stay for later drawing.
  canvas.pen.style = Qt::SolidLine;
}

// The self-check does not read the point list.
void PointCommands::N22Click() { LogTransformSelfCheck(w_); }

// Marks already drawn stay on the mask; the next key P starts again at the first-point branch.
void PointCommands::ClearArray1Click() { w_.PointList.clear(); }

// ---------------------------------------------------------------- polygons and point texts

void PointCommands::Action_Crop_PolygonExecute() { CropPolygonToSnipview(false); }

void PointCommands::CropPolygonandResize1Click() { CropPolygonToSnipview(true); }

void PointCommands::CropPolygonToSnipview(bool trim) {
  const TArrayOfTPoint& points = w_.PointList;
  // The cut is taken from the main image's buffer; with no result neither the crop pane nor the
  // mask changes.
  auto cut = LogPolygonCrop(w_, w_.Image1->Buffer(), points, trim);
  if (!cut) return;
  // Untrimmed, the cut-out keeps the image's size, so its pixels keep their
  // image positions; either way the crop pane shows it whole and undistorted.
  w_.Snipview->SetBuffer(std::move(cut->picture));
  FitPaneInBox(*w_.Snipview);
  PaneCanvas& canvas = w_.Image2->Canvas();
  canvas.pen.color = clRed;
  DrawClosedOutline(canvas, points);
  DrawBox(*w_.Image2, cut->box);
}

void PointCommands::PointArraytoString1Click() {
  const TArrayOfTPoint& points = w_.PointList;
  // DrawClosedOutline reads the first point, so an empty list stops here with a message.
  if (points.isEmpty()) {
    w_.Append(kEmptyPointList);
    return;
  }
  // PointString keeps the text so ParsePointsstring1Click can parse it back later.
  PointString = PointText(points);
  DrawClosedOutline(w_.Image2->Canvas(), points);
  w_.Append(PointString);
  const PolygonBox box = BoundingBox(points);
  w_.Append(Fmt("upper-left[%d,%d], lower-right[%d,%d] ", box.x0, box.y0, box.x1, box.y1));
  DrawBox(*w_.Image2, box);
}

void PointCommands::ParsePointsstring1Click() {
  if (PointString.isEmpty()) {
    w_.Append("Fake string");
    // The sample is kept in PointString, so later parses reuse it.
    PointString = "[(100, 50), (200, 80), (150, 150), (50, 100),]";
    w_.Append("Fake string: " + PointString);
  }
  const QVector<QPoint> points = ParsePointString(PointString);
  for (qsizetype i = 0; i < points.size(); ++i)
    w_.Append(Fmt("Point %d: (%d, %d)", static_cast<int>(i + 1), points[i].x(), points[i].y()));
}
