// The polygon grouping commands and the region readout.
#include "app/regions/polygon_commands.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QUrl>

#include "app/regions/grouping_commands.h"
#include "app/regions/grouping_window.h"
#include "app/shell/workspace.h"
#include "base/numbers.h"
#include "geometry/polygon_crop.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// Magenta outlines, drawn on the mask by DrawPolygons.
constexpr PackedColor kPolygonColour = PackColor(255, 0, 255);
constexpr int kNumberFontSize = 14;

}  // namespace

// ExecutablePath feeds PolygonBaseName. ShowOutputFolder opens the folder with the desktop's file
// handler and is stored as a member so it can be replaced.
PolygonCommands::PolygonCommands(Workspace& workspace, GroupingCommands& grouping)
    : CommandSet(workspace, "PolygonCommands"),
      ExecutablePath(QCoreApplication::applicationFilePath()),
      ShowOutputFolder([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }),
      grouping_(grouping) {
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  w_.Hooks().workspaceReset.push_back([this] {
    // Both are cleared together, because polygon i and table row i must stay in step.
    polygons_.clear();
    groupTable_.clear();
  });
  // The readout runs after the workspace's own pointer readouts (which
  // include the cursor colour's hint), so that its hint is the one shown.
  w_.Hooks().paneMouse.push_back([this](QObject* pane, const QMouseEvent& event) {
    // Only moves are kept. The point is stored here and consumed in pointerMoved, so the readout
    // runs after the workspace's own handling.
    if (event.type() != QEvent::MouseMove) return false;
    // Resetting first means a move over any other pane cancels a pending move from Image2.
    pendingMove_.reset();
    if (pane == w_.Image2) pendingMove_ = PendingMove{event.position().toPoint(), event.modifiers()};
    return false;  // the workspace goes on with its own handling
  });
  w_.Hooks().pointerMoved.push_back([this] {
    // Handles at most one pending move. It is cleared before the call, so the same move is never
    // read out twice.
    if (!pendingMove_) return;
    const PendingMove move = *pendingMove_;
    pendingMove_.reset();
    Image2MouseMove(move.modifiers, move.at.x(), move.at.y());
  });
}

std::vector<MenuCommand> PolygonCommands::MenuTable() {
  const QString grouping = "Grouping (Polygon)";
  return {
      {grouping, "Polygon Grouping (Get Array_of_Array_of_Tpoint)", "PolygonGroupingtogetArrayofArrayofTpoint1",
       Call(this, &PolygonCommands::PolygonGroupingtogetArrayofArrayofTpoint1Click), QKeySequence("Ctrl+P")},
      {grouping, "Expand_edge_RGB", "Expand_edge_RGB1", Call(this, &PolygonCommands::Expand_edge_RGB1Click)},
  };
}

// Copies the window's range and values, converting most of them to float.
PolygonSettings PolygonCommands::SettingsFromWindow() {
  const TForm_Grouping* form = grouping_.GroupingWindow();
  PolygonSettings s;
  s.range = form->Range();
  s.distance = form->SpinEdit_distance->value();
  s.allowableShift = float(form->SpinEdit_Allowable_shift->value());
  s.areaThreshold = float(form->SpinEdit_Area_Threshold->value());
  s.xWeight = float(form->SpinEdit_X_weight->value());
  s.yWeight = float(form->SpinEdit_Y_weight->value());
  return s;
}

// Shows the window first so its current values are used. An empty base name means no files are
// named, and the folder is not opened.
void PolygonCommands::PolygonGroupingtogetArrayofArrayofTpoint1Click() {
  TForm_Grouping* form = grouping_.GroupingWindow();
  form->show();
  form->raise();
  const QString base = PolygonBaseName(ExecutablePath, form->CheckBox_save_crop_image->isChecked(),
                                       form->CheckBox_Save_inf_file->isChecked());
  ResetMaskPane(*w_.Image1, *w_.Image2);
  w_.SelectLast();
  std::optional<PolygonOutputNames> names;
  if (!base.isEmpty()) names = PolygonOutputNames::FromBase(base);
  const PolygonGroups groups =
      PolygonGrouping(w_, w_.Image1->Buffer(), SettingsFromWindow(), names, polygons_, groupTable_);
  // With no polygons found, the mask stays as reset and nothing is drawn.
  if (polygons_.isEmpty()) return;
  DrawPolygons();
  // The result file and its JSON copy were written together by the run.
  if (names) ShowOutputFolder(names->F);
}

// Draws dotted magenta outlines with no fill, closing each polygon by appending its first point.
// Number i is drawn at table row i's centre, and at() throws if the table has fewer rows than
// polygons.
void PolygonCommands::DrawPolygons() {
  PaneCanvas& canvas = w_.Image2->Canvas();
  canvas.pen.width = 1;
  canvas.pen.color = kPolygonColour;
  canvas.pen.style = Qt::DotLine;
  canvas.brush.style = BrushStyle::Clear;
  const bool numbers = grouping_.GroupingWindow()->CheckBox_show_number->isChecked();
  for (int i = 0; i < polygons_.size(); ++i) {
    TArrayOfTPoint closed = polygons_[i];
    closed.append(closed.first());
    canvas.Polyline(closed);
    if (!numbers) continue;
    const TColor_group_Row& row = groupTable_.at(i);
    canvas.font.setPointSize(kNumberFontSize);
    canvas.brush = {clYellow, BrushStyle::Solid};
    canvas.TextOut(row[kPolyCentX], row[kPolyCentY], QString::number(i));
    // Restores the clear brush so the next polyline is not filled yellow.
    canvas.brush.style = BrushStyle::Clear;
  }
}

void PolygonCommands::Expand_edge_RGB1Click() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  const TForm_Grouping* form = grouping_.GroupingWindow();
  QElapsedTimer timer;
  timer.start();
  // The elapsed milliseconds are appended to the log. The mask is then shown opaque.
  w_.Image2->SetBuffer(DilateInRangePixels(w_.Image1->Buffer(), form->Range(), form->SpinEdit_distance->value()));
  w_.Append(QString::number(timer.elapsed()));
  w_.Image2->SetTransparent(false);
}

void PolygonCommands::Image2MouseMove(Qt::KeyboardModifiers modifiers, int X, int Y) {
  const TForm_Grouping* form = grouping_.Form_Grouping;
  if (!form || !form->isVisible() || !form->CheckBox_show_polygon_info->isChecked()) return;
  if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) return;
  if (polygons_.isEmpty() || w_.Image2->DisplayedWidth() <= 0) return;
  // Pointer coordinates are in displayed pixels and are scaled to buffer pixels by width. A buffer
  // 2000 wide shown at 500 gives f = 4, so (100, 50) maps to (400, 200).
  const double f = double(w_.Image2->BufferWidth()) / w_.Image2->DisplayedWidth();
  const QPoint p(int(Round(X * f)), int(Round(Y * f)));
  w_.StatusPanel1->clear();
  QString shown;
  // Each polygon under the pointer in turn; the last one's text stays.
  for (const RegionReadout& readout : ReadRegionsAt(p, polygons_, groupTable_)) {
    shown = readout.hint;
    w_.StatusPanel1->setText(readout.status);
    // When this polygon's hint is already shown, the crop and the vertex marks are not redone.
    if (w_.Image2->Hint() == readout.hint) continue;
    w_.Image2->SetHint(readout.hint);
    const TArrayOfTPoint& polygon = polygons_[readout.group];
    // The crop pane is updated only when PolygonCropRefusal raises no objection for this polygon
    // and image size.
    if (!PolygonCropRefusal(polygon, w_.Image1->Buffer().size())) {
      w_.Snipview->SetBuffer(CropPolygon(w_.Image1->Buffer(), polygon, true).picture);
      FitPaneInBox(*w_.Snipview);
    }
    // Marks every vertex in lime on the mask.
    for (const QPoint& point : polygon) w_.Image2->Canvas().SetPixel(point.x(), point.y(), clLime);
  }
  // Clears the hint when the pointer is over no polygon.
  if (shown.isEmpty()) w_.Image2->SetHint(QString());
}
