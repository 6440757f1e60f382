#pragma once

#include <QLocale>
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

// Puts a file back as it was (its bytes, or its absence) when the object
// goes, for tests that change files they do not own.
class RestoredFile {
 public:
  explicit RestoredFile(QString path);
  ~RestoredFile();
  RestoredFile(const RestoredFile&) = delete;
  RestoredFile& operator=(const RestoredFile&) = delete;

 private:
  QString path_;
  std::optional<QByteArray> bytes_;
};

// Puts an environment variable back as it was (its value, or its absence)
// when the object goes.
class RestoredEnvironment {
 public:
  explicit RestoredEnvironment(const char* name);
  ~RestoredEnvironment();
  RestoredEnvironment(const RestoredEnvironment&) = delete;
  RestoredEnvironment& operator=(const RestoredEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> value_;
};

// Lowers the size limit for files this process writes, so that writing a
// longer file fails as on a full disk, and restores it afterwards. Nothing
// may be printed while the limit holds: it applies to a log file that the
// test output is redirected to as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Active() const { return active_; }
  // The system's words for a write beyond the limit.
  static QString Reason();

 private:
  unsigned long long previous_ = 0;
  void (*previousHandler_)(int) = nullptr;
  bool active_ = false;
};

// Switches the C library's numbers and Qt's default locale to German, which
// writes "," for decimals, and restores both afterwards. Active() is false
// when the system has no "de_DE.UTF-8" locale: a test of locale independence
// then checks nothing and must skip (GTEST_SKIP() << kNoGermanLocale).
class GermanNumberLocale {
 public:
  GermanNumberLocale();
  ~GermanNumberLocale();
  GermanNumberLocale(const GermanNumberLocale&) = delete;
  GermanNumberLocale& operator=(const GermanNumberLocale&) = delete;
  bool Active() const { return active_; }

 private:
  QLocale previousQt_;
  std::string previousC_;
  bool active_ = false;
};
inline constexpr const char* kNoGermanLocale =
    "the locale de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";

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
