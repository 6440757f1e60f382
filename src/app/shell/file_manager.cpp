/*
 * Asks the session bus's FileManager1 service to show a file selected. When there is no bus, or
 * the call answers with an error, it opens the file's folder with the desktop's default handler
 * instead. When that also fails, the |failed| callback, if one is given, receives a line naming
 * the folder.
 */
#include "app/shell/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void ShowInFileManager(const QString& path, QObject* context, const std::function<void(const QString&)>& failed) {
  const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
  const auto openFolder = [failed, folder] {
    if (!QDesktopServices::openUrl(folder) && failed) failed("No file manager to show the folder " + folder.toLocalFile());
  };
  // With no session bus the D-Bus route is skipped and the folder is opened at once.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    openFolder();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
  // The watcher is a child of |context|, so it is dropped along with the wait if the context goes
  // first; otherwise it deletes itself once the answer arrives.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [openFolder](QDBusPendingCallWatcher* done) {
    if (done->isError()) openFolder();
    done->deleteLater();
  });
}
