#pragma once

#include <QString>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

// The point-array commands: the measurement each press of the key P makes
// on the point list (a length at two points, a circle at three, a crossing
// at four, a polyline from five), SMIA TV distortion, the regression line,
// the polygon cut-outs and the point texts, all drawn on the mask pane.
class PointCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit PointCommands(Workspace& workspace);

  // After the key P added the pointed pixel to the point list.
  void PointAdded();
  void drawcircleby3point1Click();
  void twolinesgetcrosspoint1Click();
  void SMIATVDistortion1Click();
  void linearequations1Click();
  void N22Click();
  void ClearArray1Click();
  void Action_Crop_PolygonExecute();
  void CropPolygonandResize1Click();
  void ParsePointsstring1Click();
  void PointArraytoString1Click();

  // ---- state
  QString PointString;  // the last point text written; empty at start

 private:
  std::vector<MenuCommand> MenuTable();
  void CopySwatchColour();
  void DrawCircleOfThreePoints();
  void DrawCrossingOfFourPoints();
  void DrawPolyline();
  void CropPolygonToSnipview(bool trim);
};
