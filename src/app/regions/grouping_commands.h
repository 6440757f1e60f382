#pragma once

#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "regions/group_table.h"

class TForm_Grouping;

// The colour-range grouping commands: the grouping window with the colour
// box it holds, the range from the crop pane (min/max or +/- k sigma) and its
// enlargement, the area count and inspection colour of the crop pane, and
// the white tests, the old-style and the square-merge grouping of the main
// image with their marks on the mask.
class GroupingCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit GroupingCommands(Workspace& workspace);

  // The grouping window; made at the main window's first activation, or by
  // the first command that needs it earlier.
  TForm_Grouping* GroupingWindow();
  // Shows the grouping window and fills its range from the main image: each
  // channel's maximum +/- the band-pass step.
  void SeedGroupingRange();

  void GroupingColorRangeForm1Click();
  void Show_Grouping_FormClick();
  void Calc_Color_RangeClick();
  void CalcColorRangeEnlarge1Click();
  void CountAreabycolorRange1Click();
  void calcinspectioncolor1Click();
  void Action_color_grouping_testExecute();
  void ColorgroupingWhitesort1Click();
  void Action_RGB_range_group_sortExecute();
  void ColorGroupingRGBrangesquaresortthreshold1Click();

  // ---- state
  TForm_Grouping* Form_Grouping = nullptr;
  // The 4-column table of the last old-style grouping. It is kept apart
  // from the polygon table, whose readout reads columns this one lacks.
  TColor_group_Array OldStyleGroupTable;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<MenuCommand> MenuTable();
  bool GroupingWindowHidden();
  void WhiteTest(bool sorted);
  void MarkWhiteGroups(const TColor_group_Array& table);
  void MarkOldStyleGroups(const TColor_group_Array& table);
  void MarkSquareGroups(const TColor_group_Array& table);
  void FollowCropCommit(Qt::KeyboardModifiers modifiers);
};
