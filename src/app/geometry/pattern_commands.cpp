// The drawing menu and the fish-eye centre search.
#include "app/geometry/pattern_commands.h"

#include <QAction>
#include <QActionGroup>

#include "app/shell/workspace.h"
#include "geometry/fisheye_centre.h"
#include "geometry/point_geometry.h"
#include "geometry/test_patterns.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// Menu paths shared by the grid, chart and drawing-test items.
const QString kDraw = "Test Area > Draw";
const QString kDivision = kDraw + " > Division_X_Y";

// For example ("X", "12") gives "Division_X_12"; MenuTable and RadioGroup both build names here,
// so they always agree.
QString DivisionName(const QString& axis, const QString& caption) { return "Division_" + axis + "_" + caption; }

// Draws into a pane's buffer and shows the change.
template <class Draw>
void DrawInto(ImagePane& pane, Draw draw) {
  // The pane is redrawn only after |draw| has finished with its buffer.
  draw(pane.Buffer());
  pane.Changed();
}

// Says where a pattern drawn around a point of the point list is centred,
// since the list may hold points left from an earlier task: the point used
// (or the default when it was not used) and a centre off the picture.
void LogPatternCentre(ResultLog& log, const QString& pattern, QPoint centre, const QVector<QPoint>& points,
                      QSize picture) {
  const QString at = QStringLiteral("(%1, %2)").arg(centre.x()).arg(centre.y());
  // The pattern counts as using the point list only when point 0 equals the centre actually used.
  if (!points.isEmpty() && points[0] == centre) {
    const QString count = points.size() == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(points.size());
    log.Append(QStringLiteral("%1 centred on point 0 %2 of the point list (%3)").arg(pattern, at, count));
  } else {
    log.Append(QStringLiteral("%1 centred on the default centre %2, not on a marked point").arg(pattern, at));
  }
  // The picture rectangle holds x from 0 to width - 1 and y from 0 to height - 1, so a centre at x
  // == width is reported as outside.
  if (!QRect(QPoint(0, 0), picture).contains(centre))
    log.Append(QStringLiteral("%1: the centre lies outside the %2*%3 picture")
                   .arg(pattern)
                   .arg(picture.width())
                   .arg(picture.height()));
}

// Marks are drawn in list order, so later marks cover earlier ones.
void DrawOverlay(ImagePane& mask, const std::vector<OverlayMark>& overlay) {
  for (const OverlayMark& m : overlay) {
    switch (m.kind) {
      case OverlayMark::Kind::Rectangle:
        DrawRect(mask, m.x1, m.y1, m.x2, m.y2, m.colour, m.penWidth);
        break;
      case OverlayMark::Kind::Cross:
        DrawCrossColored(mask, m.x1, m.y1, m.x2, m.y2, m.colour, m.penWidth);
        break;
      case OverlayMark::Kind::Ellipse: {
        PaneCanvas& canvas = mask.Canvas();
        canvas.pen.color = m.colour;
        canvas.pen.width = m.penWidth;
        // A clear brush leaves the ellipse's inside showing what is below it.
        canvas.brush.style = BrushStyle::Clear;
        canvas.Ellipse(m.x1, m.y1, m.x2, m.y2);
        break;
      }
    }
  }
}

}  // namespace

const QStringList& PatternCommands::DivisionCaptions() {
  // CheckedDivision turns the checked caption back into the count, so each caption must be a whole
  // number.
  static const QStringList captions = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "24", "32"};
  return captions;
}

std::vector<MenuCommand> PatternCommands::MenuTable() {
  const QString fishEye = "Test Area > Point Array (press 'P' to add point) > Fish Eye Center Position (3points)";
  std::vector<MenuCommand> table;
  // Two axes of 13 captions give 26 checkable items with no handler; Draw2Click reads their state
  // through the radio groups.
  for (const QString axis : {"X", "Y"})
    for (const QString& caption : DivisionCaptions())
      table.push_back({kDivision + " > " + axis, caption, DivisionName(axis, caption), nullptr, {}, {}, true});
  // The "center" item has no handler either; Draw2Click reads whether it is checked.
  table.push_back({kDivision, "center", "center1", nullptr, {}, {}, true, true});
  table.push_back({kDivision, "Apply Drawing", "Draw2", Call(this, &PatternCommands::Draw2Click)});
  const std::vector<MenuCommand> rest = {
      {kDraw, "Stitching_4x4_center", "ActionList_Stitching_4_center",
       Call(this, &PatternCommands::ActionList_Stitching_4_centerExecute)},
      {kDraw, "Stitching_4x4_avg", "ActionList_Stitching_4_avg",
       Call(this, &PatternCommands::ActionList_Stitching_4_avgExecute)},
      {kDraw, "Stitching_3x1_center", "ActionList_Stitching_3_center",
       Call(this, &PatternCommands::ActionList_Stitching_3_centerExecute)},
      {kDraw, "Stitching_2x2_center", "ActionList_Stitching_2_center",
       Call(this, &PatternCommands::ActionList_Stitching_2_centerExecute)},
      {kDraw, "Stitching_2x1_avg", "ActionList_Stitching_2_avg",
       Call(this, &PatternCommands::ActionList_Stitching_2_avgExecute)},
      {kDraw, "Stitching_16x9_center", "Stitching16x9center1",
       Call(this, &PatternCommands::Stitching16x9center1Click)},
      {kDraw, "Stitching_16x9_avg", "Stitching16x9avg1", Call(this, &PatternCommands::Stitching16x9avg1Click)},
      {kDraw, "Identification Pattern 1 (fill_arc)", "fillARC1", Call(this, &PatternCommands::fillARC1Click)},
      {kDraw, "Identification Pattern 2 (fill_arc)", "IdenPoint21", Call(this, &PatternCommands::IdenPoint21Click)},
      {kDraw, "Draw_star_focus_pattern", "Drawstarfocuspattern1",
       Call(this, &PatternCommands::Drawstarfocuspattern1Click)},
      {kDraw, "Quadrilateral_polygon", "quadrilateralpolygon1",
       Call(this, &PatternCommands::quadrilateralpolygon1Click)},
      {kDraw, "test Rectangle", "test2", Call(this, &PatternCommands::test2Click)},
      {kDraw, "Draw_Box_and_Cross_with color and width image2", "DrawBoxandCrosswithcolorandwidthimage21",
       Call(this, &PatternCommands::DrawBoxandCrosswithcolorandwidthimage21Click)},
      {kDraw, "Draw_Box_and_Cross_with color and lins style", "DrawBoxandCrosswithcolorandwidthimage22",
       Call(this, &PatternCommands::DrawBoxandCrosswithcolorandwidthimage22Click)},
      {fishEye, "Fine 3 Point to draw circle", "Fine3Pointtodrawcircle1",
       [this] { Fine3Pointtodrawcircle1Click(); }, QKeySequence(Qt::CTRL | Qt::Key_R)},
      {fishEye, "Get_FishEye_center_Pos", "FishEyecenterPos1", [this] { FishEyecenterPos1Click(); }},
  };
  // The grid items come first, so the division submenus lead the draw menu's own items.
  table.insert(table.end(), rest.begin(), rest.end());
  return table;
}

PatternCommands::PatternCommands(Workspace& workspace) : CommandSet(workspace, "PatternCommands") {
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  // The radio groups can be built only after MenuTable's items exist, since RadioGroup looks each
  // item up by name; the default grid is 4 columns by 3 rows.
  divisionX_ = RadioGroup("X", "4");
  divisionY_ = RadioGroup("Y", "3");
}

// The radio items of one axis, |initial| checked.
QActionGroup* PatternCommands::RadioGroup(const QString& axis, const QString& initial) {
  auto* group = new QActionGroup(this);
  // Exclusive, so checking one division unchecks the other on the same axis.
  group->setExclusive(true);
  for (const QString& caption : DivisionCaptions()) {
    QAction* item = w_.Command(DivisionName(axis, caption));
    group->addAction(item);
    // Only the caption equal to |initial| ends up checked; an |initial| not in the list leaves
    // none checked.
    item->setChecked(caption == initial);
  }
  return group;
}

int PatternCommands::CheckedDivision(const QActionGroup* group) {
  const QAction* checked = group->checkedAction();
  // Ampersands are stripped because Qt may insert them as mnemonic markers, for example "&12"
  // reads as 12; with nothing checked the count is 0.
  return checked ? checked->text().remove('&').toInt() : 0;
}

// ---------------------------------------------------------------- grids

void PatternCommands::Stitch(int columns, int rows, PackedColor colour, bool centred, bool resetMask) {
  // The 16*9 variants pass false, so their grid is added to what the mask already shows.
  if (resetMask) ResetMaskPane(*w_.Image1, *w_.Image2);
  // Stitching grids use 4-pixel lines; Draw2Click draws the same grid in red at 2 pixels.
  DrawInto(*w_.Image2, [&](PixelBuffer& b) { DrawGrid(b, columns, rows, 4, colour, centred); });
}

void PatternCommands::Draw2Click() {
  // The counts come from whichever division item of each axis is checked, 0 when none is.
  const int columns = CheckedDivision(divisionX_), rows = CheckedDivision(divisionY_);
  const bool centred = w_.Command("center1")->isChecked();
  DrawInto(*w_.Image2, [&](PixelBuffer& b) { DrawGrid(b, columns, rows, 2, clRed, centred); });
}

void PatternCommands::ActionList_Stitching_4_centerExecute() { Stitch(4, 4, clRed, true, true); }
void PatternCommands::ActionList_Stitching_4_avgExecute() { Stitch(4, 4, clRed, false, true); }
// With an odd count the middle cell is centred already.
void PatternCommands::ActionList_Stitching_3_centerExecute() { Stitch(3, 1, clRed, false, true); }
void PatternCommands::ActionList_Stitching_2_centerExecute() { Stitch(2, 2, clRed, true, true); }
void PatternCommands::ActionList_Stitching_2_avgExecute() { Stitch(2, 1, clRed, false, true); }
void PatternCommands::Stitching16x9center1Click() { Stitch(16, 9, clGreen, true, false); }
void PatternCommands::Stitching16x9avg1Click() { Stitch(16, 9, clRed, false, false); }

// ---------------------------------------------------------------- charts

void PatternCommands::fillARC1Click() {
  // Point 0 of the point list is the centre when there is one, else the pattern's default; the log
  // says which.
  const QPoint centre = PatternCentre(w_.PointList, kIdentification1Centre);
  LogPatternCentre(w_, "Identification pattern 1", centre, w_.PointList, w_.Image1->Buffer().size());
  DrawInto(*w_.Image1, [&](PixelBuffer& b) { DrawIdentificationPattern1(b, w_, centre); });
}

void PatternCommands::IdenPoint21Click() {
  const QPoint centre = PatternCentre(w_.PointList, kIdentification2Centre);
  LogPatternCentre(w_, "Identification pattern 2", centre, w_.PointList, w_.Image1->Buffer().size());
  DrawInto(*w_.Image1, [&](PixelBuffer& b) { DrawIdentificationPattern2(b, w_, centre); });
}

// Around point 0, which moves to the frame centre when it lies on the top
// or left edge; an empty point list stays empty.
void PatternCommands::Drawstarfocuspattern1Click() {
  ImagePane& image = *w_.Image1;
  QPoint centre(image.BufferWidth() / 2, image.BufferHeight() / 2);
  if (!w_.PointList.isEmpty()) {
    QPoint& first = w_.PointList[0];
    // The change is written into the point list itself, so on a 1920*1080 picture point (0, 300)
    // becomes (960, 540) and stays there.
    if (first.x() == 0 || first.y() == 0) first = centre;
    centre = first;
  }
  LogPatternCentre(w_, "Star pattern", centre, w_.PointList, image.Buffer().size());
  // The star reaches half the buffer height from its centre.
  DrawInto(image, [&](PixelBuffer& b) { DrawStarPattern(b, image.BufferHeight() / 2, centre, 30, clWhite, clBlack); });
}

void PatternCommands::quadrilateralpolygon1Click() {
  ImagePane& image = *w_.Image1;
  // Anything but exactly four marked points replaces the picture with a 1920*1080 white
  // demonstration of the slanted squares.
  if (w_.PointList.size() != 4) {
    FillPane(image, 1920, 1080, clWhite);
    ResetMaskPane(image, *w_.Image2);
    DrawInto(image, [](PixelBuffer& b) { DrawSlantedSquares(b, 430, 570, 490, 510, clBlack); });
    return;
  }
  const int width = image.BufferWidth();
  const auto q = SlantedQuadrilateralOf(w_, w_.PointList, width);
  // When no quadrilateral comes back the picture and mask are left unchanged.
  if (!q) return;
  const QVector<QPoint>& p = q->points;
  // The picture is whitened at its current size, keeping the width the quadrilateral was computed
  // for.
  FillPane(image, width, image.BufferHeight(), clWhite);
  PaneCanvas& mask = w_.Image2->Canvas();
  mask.pen = PanePen{clBlue, 1, Qt::SolidLine, PenMode::Copy};
  // In blue the marked quadrilateral, closed by repeating p[0]; in lime the band its two lines cut
  // from the left edge (x 0) to the right edge (x width).
  mask.Polyline({p[0], p[1], p[2], p[3], p[0]});
  mask.pen.color = clLime;
  const QPoint a0(0, RoundToPixel(q->yA0)), b0(0, RoundToPixel(q->yB0));
  const QPoint bW(width, RoundToPixel(q->yBW)), aW(width, RoundToPixel(q->yAW));
  mask.Polyline({a0, b0, bW, aW, a0});
  DrawInto(image, [&](PixelBuffer& b) { DrawSlantedSquares(b, q->yA0, q->yB0, q->yAW, q->yBW, clBlack); });
}

// ---------------------------------------------------------------- drawing tests

void PatternCommands::test2Click() {
  PaneCanvas& canvas = w_.Image2->Canvas();
  canvas.pen.color = clRed;
  canvas.brush = PaneBrush{clRed, BrushStyle::Solid};
  // A solid red filled square at the mask's top-left corner, used to check canvas drawing.
  canvas.Rectangle(0, 0, 100, 100);
}

void PatternCommands::DrawBoxandCrosswithcolorandwidthimage21Click() {
  ImagePane& mask = *w_.Image2;
  // A box of half size 70 and a cross of half size 50, both centred on the mask.
  const int cx = mask.BufferWidth() / 2, cy = mask.BufferHeight() / 2;
  DrawRect(mask, cx - 70, cy - 70, cx + 70, cy + 70, clBlue, 5);
  DrawCrossColored(mask, cx - 50, cy - 50, cx + 50, cy + 50, clLime, 5);
}

void PatternCommands::DrawBoxandCrosswithcolorandwidthimage22Click() {
  ImagePane& mask = *w_.Image2;
  const int cx = mask.BufferWidth() / 2, cy = mask.BufferHeight() / 2;
  for (int i = 0; i < 10; ++i) {
    // Ten nested outlines, d from 100 to 280 in steps of 20, one pen style number each.
    const int d = 100 + 20 * i;
    DrawRectOutline(mask, cx - d, cy - d, cx + d, cy + d, clGreen, 1, PenStyleNumber(i));
  }
}

// ---------------------------------------------------------------- fish-eye centre

bool PatternCommands::FishEyecenterPos1Click() {
  return RunFishEyeSearch(FishEyeSearchParameters(), "FishEyecenterPos1");
}

bool PatternCommands::Fine3Pointtodrawcircle1Click() {
  return RunFishEyeSearch(FishEyeVariantAParameters(), "Fine3Pointtodrawcircle1");
}

bool PatternCommands::RunFishEyeSearch(const FishEyeParameters& parameters, const QString& actionName) {
  // The search runs on the main image, and the result is shown before any point is changed.
  const FishEyeResult result = FindFishEyeCentre(w_.Image1->Buffer(), parameters, w_);
  ShowFishEyeResult(result);
  // The point-list variant keeps its three marks as points 0..2, growing
  // the list to three entries when it is shorter.
  if (parameters.variantA && result.marks.size() == 3) {
    // Points after the third are kept; a shorter list grows to exactly three.
    if (w_.PointList.size() < 3) w_.PointList.resize(3);
    for (int i = 0; i < 3; ++i) w_.PointList[i] = result.marks[i];
  }
  // The outcome is stored on the menu action, and an unknown action name is skipped.
  if (QAction* action = w_.Command(actionName)) action->setData(result.ok);
  return result.ok;
}

void PatternCommands::ShowFishEyeResult(const FishEyeResult& result) {
  DrawOverlay(*w_.Image2, result.overlay);
  // Without a crop only the overlay is drawn and the crop pane keeps what it showed.
  if (result.crop.isNull()) return;
  w_.Snipview->SetBuffer(result.crop);
  w_.Snipview->SetDisplayedSize(result.crop.width(), result.crop.height());
}
