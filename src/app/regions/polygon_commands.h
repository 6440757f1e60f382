#pragma once

#include <QString>
#include <QPoint>
#include <functional>
#include <optional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "regions/polygon_grouping.h"

class GroupingCommands;
class QMouseEvent;

// The polygon grouping of the main image with its result files, the
// dilation preview, and the readout of the region under the pointer on the
// mask pane. The settings come from the grouping window; the polygons of
// the last grouping and their table stay here until the workspace is reset.
class PolygonCommands : public CommandSet {
  Q_OBJECT
 public:
  PolygonCommands(Workspace& workspace, GroupingCommands& grouping);

  void PolygonGroupingtogetArrayofArrayofTpoint1Click();
  void Expand_edge_RGB1Click();
  // The readout part of the mouse move over the mask pane, at pane
  // position (X, Y).
  void Image2MouseMove(Qt::KeyboardModifiers modifiers, int X, int Y);

  // The polygons of the last polygon grouping and their rows, same order.
  const TArrayOfArrayOfTPoint& Polygons() const { return polygons_; }
  const TColor_group_Array& GroupTable() const { return groupTable_; }

  // The executable whose folder holds "output" (the program's own by default).
  QString ExecutablePath;
  // Shows the output folder in the file manager.
  std::function<void(const QString& folder)> ShowOutputFolder;

 private:
  std::vector<MenuCommand> MenuTable();
  PolygonSettings SettingsFromWindow();
  void DrawPolygons();

  GroupingCommands& grouping_;
  TArrayOfArrayOfTPoint polygons_;
  TColor_group_Array groupTable_;
  // A move over the mask pane whose readout waits for the pointer hooks.
  struct PendingMove {
    QPoint at;
    Qt::KeyboardModifiers modifiers;
  };
  std::optional<PendingMove> pendingMove_;
};
