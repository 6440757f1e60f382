#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

// One command of a menu, declared as data: each command set lists its
// commands in a table and the workspace builds the menus from the tables.
struct MenuCommand {
  // Where the command sits: a menu of the menu bar with its submenus,
  // levels separated by " > " ("&File", "Test Area > Image Inspection"), or
  // a pop-up menu by name ("PopupMenu1", "PopupMenu2").
  QString menu;
  QString caption;
  // The object name of the action ("Action_load_file").
  QString name;
  // Null for an entry that only shows a key or holds a check mark.
  std::function<void()> handler;
  QKeySequence shortcut = {};
  QString hint = {};
  bool checkable = false;
  bool checked = false;
};

// The handler that calls |method| of |owner|, for the command tables.
template <class Owner>
std::function<void()> Call(Owner* owner, void (Owner::*method)()) {
  return [owner, method] { (owner->*method)(); };
}
