// The sharpness commands that locate a chart's structure, and the
// chromatic aberration of one edge.
#include "app/sharpness/target_commands.h"

#include <QDir>
#include <QPushButton>

#include "app/shell/workspace.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "sharpness/chromatic_aberration.h"
#include "sharpness/target_location.h"

TargetCommands::TargetCommands(Workspace& workspace) : CommandSet(workspace, "TargetCommands") {
  Button6 = w_.AddButton("Button6", "SFR_box_center", Call(this, &TargetCommands::Button6Click));
  Button6->setToolTip("Search MTF chart center position");
  Button7 = w_.AddButton("Button7", "Search_Iden_Mark", Call(this, &TargetCommands::Button7Click));
  Button7->setToolTip("Search iso12233 2019 identify mark (4 mark)");
  Button_Peak_search = w_.AddButton("Button_Peak_search", "Peak_Edge_Detection",
                                    Call(this, &TargetCommands::Action_Peak_edge_detectExecute));
  Button_Peak_search->setToolTip("Peak_Edge_Detection");
  Button_Chromatic_Aberration = w_.AddButton("Button_Chromatic_Aberration", "Chromatic_Aberration",
                                             Call(this, &TargetCommands::Action_Chromatic_AberrationExecute));
  Button_Chromatic_Aberration->setToolTip("Chromatic_Aberration");
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  w_.Hooks().measurements[MeasurementId::ChromaticAberration].rerunAfterCrop = [this] {
    Action_Chromatic_AberrationExecute();
  };
}

std::vector<MenuCommand> TargetCommands::MenuTable() {
  const auto peak = Call(this, &TargetCommands::Action_Peak_edge_detectExecute);
  const auto ca = Call(this, &TargetCommands::Action_Chromatic_AberrationExecute);
  return {
      {"Test Area > Image Inspection > Sharpness test", "Peak_Edge_Detection", "Action_Peak_edge_detect", peak},
      {"Test Area > Image Inspection", "Chromatic Aberration", "Action_Chromatic_Aberration", ca},
      {"PopupMenu2", "Peak_Edge_Detection", "Action_Peak_edge_detect_popup", peak},
      {"PopupMenu2", "Chromatic Aberration", "Action_Chromatic_Aberration_popup", ca},
  };
}

// Marks the centre of the busiest third of the crop area's edge map with a
// red cross; the crop area stays where it is.
void TargetCommands::Button6Click() {
  const int x0 = w_.CropOrigin.x();
  const int y0 = w_.CropOrigin.y();
  const SfrBoxCenter box =
      FindSfrBoxCenter(w_.Image1->Buffer(), 20, x0, y0, x0 + w_.CropWidth, y0 + w_.CropHeight, w_);
  if (!box.ok) {
    // Stopped before the search: the panes show the grey crop and its map.
    if (!box.map.crop.isNull()) {
      w_.Snipview->SetBuffer(box.map.crop);
      w_.Snipview->SetDisplayedSize(box.map.crop.width(), box.map.crop.height());
      w_.Image2->SetBuffer(box.map.mask);
      w_.Image2->SetDisplayedSize(box.map.mask.width(), box.map.mask.height());
    }
    return;
  }
  w_.Snipview->SetBuffer(box.search.window);
  w_.Snipview->SetDisplayedSize(box.search.window.width(), box.search.window.height());
  ResetMaskPane(*w_.Image1, *w_.Image2);
  const QPoint p = box.result;
  DrawCross(*w_.Image2, p.x() - 8, p.y() - 8, p.x() + 8, p.y() + 8);
}

// Moves the crop area, keeping its size, onto the nearby neutral window with
// the most structure and marks its centre with a blue cross.
void TargetCommands::Button7Click() {
  w_.Clear();
  w_.PaintLogNow();
  const QRect area(w_.CropOrigin, QSize(w_.CropWidth, w_.CropHeight));
  const QuietWindow found = SearchIdenMark(w_.Image1->Buffer(), area, w_);
  if (!found.ok) return;
  w_.CropOrigin = found.corner;
  CropToPane(*w_.Image1, *w_.Snipview, found.corner.x(), found.corner.y(), found.corner.x() + found.size.width(),
             found.corner.y() + found.size.height());
  ResetMaskPane(*w_.Image1, *w_.Image2);
  const QPoint c = found.centre;
  DrawCrossColored(*w_.Image2, c.x() - 5, c.y() - 5, c.x() + 5, c.y() + 5, clBlue, 3);
}

// Marks every strong step of the main image yellow on the mask and its
// weighted centroid blue.
void TargetCommands::Action_Peak_edge_detectExecute() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  NormalizeTo24Bit(*w_.Image1);
  NormalizeTo24Bit(*w_.Image2);
  const int tR = w_.UpDown_R->value();
  const int tG = w_.UpDown_G->value();
  const int tB = w_.UpDown_B->value();
  PixelBuffer& mask = w_.Image2->Buffer();
  const PeakEdges peaks = FindPeakEdges(w_.Image1->Buffer(), tR, tG, tB, &mask);
  LogPeakEdges(peaks, tR, tG, tB, w_);
  if (const std::optional<QPoint> dot = PeakCentroidPixel(peaks, mask.size()))
    Row(mask, dot->y())[dot->x()] = UnpackTriple(clBlue);
  w_.Image2->Changed();
}

// The shifts of the red, green and blue edges from the full-colour edge of
// the crop pane, which ends showing the region turned upright. The channel
// bitmaps go into the working directory.
void TargetCommands::Action_Chromatic_AberrationExecute() {
  w_.LastMeasurement = MeasurementId::ChromaticAberration;
  PixelBuffer& region = w_.Snipview->Buffer();
  RunChromaticAberration(region, w_, QDir::currentPath());
  w_.Snipview->SetDisplayedSize(region.width(), region.height());
  w_.Snipview->Changed();
}
