/*
 * Creates every command set once against the workspace, each registering its own menu items and
 * hooks in its constructor. A set that needs another is created after it and gets a reference to
 * it: MtfCommands after SharpnessCommands, MaskCommands after BlemishCommands and PolygonCommands
 * after GroupingCommands. Nothing here keeps or deletes the sets it allocates.
 */
#include "app/command_sets.h"

#include "app/blemish_commands.h"
#include "app/chart_commands.h"
#include "app/chart_statistics_commands.h"
#include "app/colour_commands.h"
#include "app/gamma_commands.h"
#include "app/grouping_commands.h"
#include "app/image_commands.h"
#include "app/mask_commands.h"
#include "app/mtf_commands.h"
#include "app/picker_commands.h"
#include "app/point_commands.h"
#include "app/polygon_commands.h"
#include "app/sharpness_commands.h"
#include "app/target_commands.h"
#include "app/pipe_commands.h"
#include "app/about_commands.h"
#include "app/pattern_commands.h"
#include "app/camera_commands.h"

void InstallCommandSets(Workspace& workspace) {
  // The sets kept in locals are the ones later sets are built on, so this order must hold.
  auto* sharpness = new SharpnessCommands(workspace);
  new MtfCommands(workspace, *sharpness);
  new ColourCommands(workspace);
  new ChartCommands(workspace);
  auto* grouping = new GroupingCommands(workspace);
  new PointCommands(workspace);
  new ImageCommands(workspace);
  new GammaCommands(workspace);
  new PickerCommands(workspace);
  new TargetCommands(workspace);
  auto* blemish = new BlemishCommands(workspace);
  new MaskCommands(workspace, *blemish);
  new ChartStatisticsCommands(workspace);
  new PolygonCommands(workspace, *grouping);
  new PipeCommands(workspace);
  new AboutCommands(workspace);
  new PatternCommands(workspace);
  new CameraCommands(workspace);
}
