#include "app/command_sets.h"

#include "app/chart_commands.h"
#include "app/colour_commands.h"
#include "app/grouping_commands.h"
#include "app/image_commands.h"
#include "app/mtf_commands.h"
#include "app/point_commands.h"
#include "app/sharpness_commands.h"
#include "app/pipe_commands.h"
#include "app/about_commands.h"

void InstallCommandSets(Workspace& workspace) {
  auto* sharpness = new SharpnessCommands(workspace);
  new MtfCommands(workspace, *sharpness);
  new ColourCommands(workspace);
  new ChartCommands(workspace);
  new GroupingCommands(workspace);
  new PointCommands(workspace);
  new ImageCommands(workspace);
  new PipeCommands(workspace);
  new AboutCommands(workspace);
}
