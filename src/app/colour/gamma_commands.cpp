// The gamma comparison window and the commands that apply its gamma.
#include "app/colour/gamma_commands.h"

#include <QPushButton>

#include "app/colour/gamma_window.h"
#include "app/shell/workspace.h"
#include "imaging/image_ops.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

std::vector<MenuCommand> GammaCommands::MenuTable() {
  return {
      {"&Window", "Gamma Side By Side", "GammaSideBySide1", Call(this, &GammaCommands::GammaSideBySide1Click)},
  };
}

GammaCommands::GammaCommands(Workspace& workspace) : CommandSet(workspace, "GammaCommands") {
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  w_.Hooks().cropCommitted.push_back([this](Qt::KeyboardModifiers) { FollowCropCommit(); });
}

void GammaCommands::GammaSideBySide1Click() {
  if (!Form_gamma_side_by_side) {
    Form_gamma_side_by_side = new TForm_gamma_side_by_side(w_.Window(), w_);
    connect(Form_gamma_side_by_side->Button1, &QPushButton::clicked, this,
            [this] { w_.RunCommand(Call(this, &GammaCommands::Button1Click)); });
    connect(Form_gamma_side_by_side->Button2, &QPushButton::clicked, this,
            [this] { w_.RunCommand(Call(this, &GammaCommands::Button2Click)); });
  }
  Form_gamma_side_by_side->show();
  Form_gamma_side_by_side->raise();
  // It opens on the crop area already cut, not empty until the next one.
  if (w_.CropPaneCurrent()) Form_gamma_side_by_side->ShowCrop(*w_.Snipview);
}

// The main image changes in place and keeps its file name, so saving over
// the original file still asks first; the marks on the mask no longer fit.
void GammaCommands::Button1Click() {
  GammaImage(w_.Image1->Buffer(), w_.Image1->Buffer(), Form_gamma_side_by_side->Gamma(), w_);
  w_.Image1->Changed();
  ResetMaskPane(*w_.Image1, *w_.Image2);
}

// The corrected picture covers the main image: the mask turns opaque.
void GammaCommands::Button2Click() {
  GammaImage(w_.Image1->Buffer(), w_.Image2->Buffer(), Form_gamma_side_by_side->Gamma(), w_);
  w_.Image2->Changed();
  w_.Image2->SetTransparent(false);
}

void GammaCommands::FollowCropCommit() {
  if (Form_gamma_side_by_side && Form_gamma_side_by_side->isVisible())
    Form_gamma_side_by_side->ShowCrop(*w_.Snipview);
}
