#pragma once

#include <QPointer>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "uniformity/flat_field.h"

class TForm_flat_field_map;

// "Test Area > Blemish > Flat field": the flat-field tests of the main
// image, marked on the mask and shown as a map in their own window.
class FlatFieldCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit FlatFieldCommands(Workspace& workspace);

  void FlatField1Click();

  TForm_flat_field_map* Form_flat_field_map = nullptr;

 private:
  std::vector<MenuCommand> MenuTable();
  // Circles around each stuck pixel and blemish, a cross on the optical centre.
  void MarkOnMask(const FlatFieldResult& result);
  void ShowMap(const FlatFieldResult& result);
};
