#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"

// A temporary folder for the files a test writes; removed with the object.
class TempFolder {
 public:
  TempFolder();
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Writes raw bytes to a file in the folder and returns its path.
  QString WriteFile(const QString& name, const QByteArray& bytes) const;

 private:
  QTemporaryDir dir_;
};

QByteArray ReadFileBytes(const QString& path);

#include <ostream>

// Lets GoogleTest print texts readably in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

// The message of the SnipviewError thrown by |action|, if any.
inline std::optional<std::string> ErrorMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SnipviewError& error) {
    return error.Message().toStdString();
  }
  return std::nullopt;
}
