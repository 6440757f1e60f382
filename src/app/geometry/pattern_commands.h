#pragma once

#include <QString>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "imaging/pixel_buffer.h"

class QActionGroup;
struct FishEyeParameters;
struct FishEyeResult;

// The drawing menu ("Test Area > Draw"): division grids and stitching
// presets on the mask pane, the identification patterns, the star focus
// pattern and the slanted squares in the main image, the box-and-cross
// tests; and the automatic fish-eye centre search of the point-array menu.
class PatternCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit PatternCommands(Workspace& workspace);

  void Draw2Click();
  void ActionList_Stitching_4_centerExecute();
  void ActionList_Stitching_4_avgExecute();
  void ActionList_Stitching_3_centerExecute();
  void ActionList_Stitching_2_centerExecute();
  void ActionList_Stitching_2_avgExecute();
  void Stitching16x9center1Click();
  void Stitching16x9avg1Click();
  void fillARC1Click();
  void IdenPoint21Click();
  void Drawstarfocuspattern1Click();
  void quadrilateralpolygon1Click();
  void test2Click();
  void DrawBoxandCrosswithcolorandwidthimage21Click();
  void DrawBoxandCrosswithcolorandwidthimage22Click();
  // The searches return whether a centre was found; the action's data holds
  // the same after each run, for callers that trigger it by name.
  bool FishEyecenterPos1Click();
  bool Fine3Pointtodrawcircle1Click();

  // The captions the "Division_X_Y" radio groups offer.
  static const QStringList& DivisionCaptions();

 private:
  std::vector<MenuCommand> MenuTable();
  QActionGroup* RadioGroup(const QString& axis, const QString& initial);
  static int CheckedDivision(const QActionGroup* group);
  void Stitch(int columns, int rows, PackedColor colour, bool centred, bool resetMask);
  bool RunFishEyeSearch(const FishEyeParameters& parameters, const QString& actionName);
  void ShowFishEyeResult(const FishEyeResult& result);

  QActionGroup* divisionX_ = nullptr;
  QActionGroup* divisionY_ = nullptr;
};
