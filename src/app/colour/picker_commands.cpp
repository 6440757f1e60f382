// The colour picker window and its place in the workspace.
#include "app/colour/picker_commands.h"

#include <QEvent>

#include "app/colour/colour_picker_window.h"
#include "app/shell/workspace.h"

PickerCommands::PickerCommands(Workspace& workspace) : CommandSet(workspace, "PickerCommands") {
  w_.Window()->installEventFilter(this);
  w_.Hooks().showColourPicker = [this] { PickerWindow()->ShowPicker(); };
  w_.Hooks().escapeReleased.push_back([this] {
    if (Form_color_picker) Form_color_picker->ClosePicker();
  });
}

bool PickerCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == w_.Window() && event->type() == QEvent::WindowActivate) {
    w_.Window()->removeEventFilter(this);
    PickerWindow();
  }
  return false;
}

TForm_color_picker* PickerCommands::PickerWindow() {
  if (Form_color_picker) return Form_color_picker;
  Form_color_picker = new TForm_color_picker(w_.Window(), w_);
  // Escape in the picker does what it does in the main window: the picker
  // closes and the cursor colour readout stops.
  Form_color_picker->EscapeReleased = [this] {
    for (const auto& escape : w_.Hooks().escapeReleased) escape();
  };
  return Form_color_picker;
}
