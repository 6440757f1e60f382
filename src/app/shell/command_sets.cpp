/*
 * Makes the command set of every subsystem. Each set is a child of the workspace's window, so the
 * pointers that new returns need not be kept: the window owns the sets and deletes them. The order
 * of construction is the order in which the sets' buttons and menus are added to the window.
 */
#include "app/shell/command_sets.h"

#include "app/regions/blemish_commands.h"
#include "app/colourchart/chart_commands.h"
#include "app/colourchart/chart_statistics_commands.h"
#include "app/colour/colour_commands.h"
#include "app/colour/gamma_commands.h"
#include "app/regions/grouping_commands.h"
#include "app/image/image_commands.h"
#include "app/regions/mask_commands.h"
#include "app/sharpness/mtf_commands.h"
#include "app/colour/picker_commands.h"
#include "app/geometry/point_commands.h"
#include "app/regions/polygon_commands.h"
#include "app/sharpness/sharpness_commands.h"
#include "app/sharpness/target_commands.h"
#include "app/camera/pipe_commands.h"
#include "app/misc/about_commands.h"
#include "app/geometry/pattern_commands.h"
#include "app/camera/camera_commands.h"
#include "app/uniformity/flat_field_commands.h"

void InstallCommandSets(Workspace& workspace) {
  // Made before the MTF set, which is handed a reference to it; in the same way the grouping set
  // comes before the polygon set and the blemish set before the mask set.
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
  new FlatFieldCommands(workspace);
}
