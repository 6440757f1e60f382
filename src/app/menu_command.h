#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

class TForm_Main;

// One command of a menu, declared as data: each subsystem lists its commands
// in a table and the main window builds the menus from the tables.
struct MenuCommand {
  // Where the command sits: a menu of the menu bar with its submenus,
  // levels separated by " > " ("&File", "Test Area > Image Inspection"), or
  // a pop-up menu by name ("PopupMenu1", "PopupMenu2").
  QString menu;
  QString caption;
  // The object name of the action ("Action_load_file").
  QString name;
  void (TForm_Main::*handler)();
  QKeySequence shortcut = {};
  QString hint = {};
  bool checkable = false;
  bool checked = false;
};

// The command tables of the workspace.
std::vector<MenuCommand> CropAreaCommands();
std::vector<MenuCommand> FileCommands();
std::vector<MenuCommand> ExchangeCommands();
std::vector<MenuCommand> SharpnessMenuCommands();
std::vector<MenuCommand> MtfMenuCommands();
std::vector<MenuCommand> ColourMenuCommands();
std::vector<MenuCommand> ColourChartMenuCommands();
