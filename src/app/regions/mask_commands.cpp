// The mask filter commands and the Sobel operator.
#include "app/regions/mask_commands.h"

#include <QPushButton>
#include <QSlider>

#include "app/regions/blemish_commands.h"
#include "app/shell/workspace.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "regions/mask_filters.h"

MaskCommands::MaskCommands(Workspace& workspace, BlemishCommands& blemish)
    : CommandSet(workspace, "MaskCommands"), blemish_(blemish) {
  // Adds one "Test Area > Mask" command for each entry; the entry decides which pane the command
  // writes into.
  for (const MaskMenuEntry& entry : MaskMenuEntries())
    w_.AddMenuCommand({"Test Area > Mask", entry.caption, entry.name, [this, &entry] { RunMask(entry); }});
  // The button's click is routed through Call, just like the menu commands.
  Button_Sobel_Operator = w_.AddButton("Button_Sobel_Operator", "Sobel Operator",
                                       Call(this, &MaskCommands::Button_Sobel_OperatorClick));
}

void MaskCommands::RunMask(const MaskMenuEntry& entry) {
  // Writes either into the mask pane or into the crop pane. Only the crop pane is fitted back into
  // its box afterwards.
  ImagePane& target = entry.intoMask ? *w_.Image2 : *w_.Snipview;
  RunMaskCommand(entry, w_.Image1->Buffer(), target.Buffer(), w_);
  target.Changed();
  if (!entry.intoMask) FitPaneInBox(target);
}

void MaskCommands::Button_Sobel_OperatorClick() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  // The threshold is the blemish track bar's value (0..255). The 20-pixel cross is drawn only when
  // a centroid is found.
  const std::optional<QPoint> centre =
      SobelEdgeCentroid(w_.Image1->Buffer(), w_.Image2->Buffer(), blemish_.TrackBar1->value(), w_);
  w_.Image2->Changed();
  if (centre) DrawCross(*w_.Image2, centre->x() - 10, centre->y() - 10, centre->x() + 10, centre->y() + 10);
}
