#pragma once

#include <QString>
#include <functional>

class QObject;

// Shows |path| selected in the desktop's file manager (over D-Bus); without
// one its folder is opened, and when that fails too |failed| receives a
// line saying so. |context| ends the wait when it goes.
void ShowInFileManager(const QString& path, QObject* context, const std::function<void(const QString&)>& failed);
