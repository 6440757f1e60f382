/*
 * Runs the flat-field measurement from a menu command on the main image, judges it against limits
 * read from the settings file, writes the report, and draws the findings on the mask pane before
 * showing the map window. FlatField1Click drives the whole path in that order. MarkOnMask and
 * ShowMap run only for a result that is Ok(). The map window is created once and reused by later
 * runs.
 */
#include "app/uniformity/flat_field_commands.h"

#include <algorithm>
#include <cmath>

#include "app/uniformity/flat_field_map_window.h"
#include "panes/image_pane.h"
#include "base/numbers.h"
#include "panes/pane_ops.h"

namespace {

// A stuck pixel is a point: its circle is drawn this large to be seen.
constexpr int kStuckMarkRadius = 6;
// A blemish's circle: its half-depth diameter, at least this radius.
constexpr int kMinBlemishRadius = 4;
// Half length of each arm of the optical-centre cross, in mask pixels.
constexpr int kCentreMarkReach = 30;
// Dark blemishes are circled in magenta, light ones in yellow.
constexpr PackedColor kDarkBlemishColour = PackColor(255, 0, 255);

// Draws an unfilled circle of pen width 2 around (x, y). The centre is floored first, so a stuck
// pixel at 10 passed as 10.5 with radius 6 gets the box 4..17.
void Circle(ImagePane& mask, double x, double y, int radius, PackedColor colour) {
  PaneCanvas& canvas = mask.Canvas();
  canvas.pen.color = colour;
  canvas.pen.width = 2;
  canvas.brush.style = BrushStyle::Clear;
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  canvas.Ellipse(cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
}

}  // namespace

FlatFieldCommands::FlatFieldCommands(Workspace& workspace) : CommandSet(workspace, "FlatFieldCommands") {
  // Each entry of the menu table becomes one command in the window's menus.
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
}

std::vector<MenuCommand> FlatFieldCommands::MenuTable() {
  return {
      {"Test Area > Blemish", "Flat field", "FlatField1", Call(this, &FlatFieldCommands::FlatField1Click), {},
       "Shading, optical centre, colour shading, stuck pixels and blemishes of the main image"},
  };
}

void FlatFieldCommands::FlatField1Click() {
  const FlatFieldLimits limits = ReadFlatFieldLimits(w_.SettingsPath);
  FlatFieldResult result = MeasureFlatField(w_.Image1->Buffer());
  ApplyFlatFieldLimits(result, limits);
  ReportFlatField(result, w_);
  ResetMaskPane(*w_.Image1, *w_.Image2);
  // The mask was cleared even for a failed run, so it is still repainted; no marks and no map
  // follow.
  if (!result.Ok()) {
    w_.Image2->Changed();
    return;
  }
  MarkOnMask(result);
  w_.Image2->Changed();
  ShowMap(result);
}

void FlatFieldCommands::MarkOnMask(const FlatFieldResult& result) {
  ImagePane& mask = *w_.Image2;
  // The 0.5 puts each circle on the middle of its pixel. Hot pixels are circled red, the others
  // blue.
  for (const StuckPixel& p : result.stuckPixels)
    Circle(mask, p.x + 0.5, p.y + 0.5, kStuckMarkRadius, p.kind == DefectKind::Hot ? clRed : clBlue);
  // The radius is half the diameter, but not below the least radius: a diameter of 12 gives 6, a
  // diameter of 4 gives 4.
  for (const Blemish& b : result.blemishes)
    Circle(mask, b.x, b.y, std::max(kMinBlemishRadius, static_cast<int>(Round(b.diameter / 2))),
           b.dark ? kDarkBlemishColour : clYellow);
  if (result.opticalCentre) {
    // The centre is truncated to whole pixels. Each arm ends one past the reach, as the circle's
    // box does.
    const int x = static_cast<int>(result.opticalCentre->x), y = static_cast<int>(result.opticalCentre->y);
    PaneCanvas& canvas = mask.Canvas();
    canvas.pen.color = clLime;
    canvas.MoveTo(x - kCentreMarkReach, y);
    canvas.LineTo(x + kCentreMarkReach + 1, y);
    canvas.MoveTo(x, y - kCentreMarkReach);
    canvas.LineTo(x, y + kCentreMarkReach + 1);
  }
}

void FlatFieldCommands::ShowMap(const FlatFieldResult& result) {
  // Created on first use as a child of the main window and kept for later runs.
  if (!Form_flat_field_map) Form_flat_field_map = new TForm_flat_field_map(w_.Window());
  Form_flat_field_map->ShowResult(result);
  Form_flat_field_map->show();
  Form_flat_field_map->raise();
}
