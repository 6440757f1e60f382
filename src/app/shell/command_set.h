#pragma once

#include <QObject>

#include "app/shell/workspace.h"

// The base of every subsystem's command set: a child of the workspace's
// window that works in the workspace. The window deletes its sets first
// when it closes, while the workspace is still whole.
class CommandSet : public QObject {
  Q_OBJECT
 public:
  CommandSet(Workspace& workspace, const QString& name) : QObject(workspace.Window()), w_(workspace) {
    setObjectName(name);
  }

 protected:
  Workspace& w_;
};
