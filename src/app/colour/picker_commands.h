#pragma once

#include "app/shell/command_set.h"

class TForm_color_picker;

// The colour picker: the window that follows the pointer over the desktop,
// shown by a double click on the colour swatch and closed by Escape.
class PickerCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit PickerCommands(Workspace& workspace);

  // The picker window; made at the main window's first activation, or when
  // it is first shown earlier.
  TForm_color_picker* PickerWindow();

  TForm_color_picker* Form_color_picker = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
