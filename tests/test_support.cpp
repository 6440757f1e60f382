/*
 * Implements the test helpers: a temporary folder, reading a file's bytes, and scoped guards that
 * record a piece of process state in the constructor and put it back in the destructor, namely the
 * numeric locale, a file's contents, an environment variable, and the file size limit with its
 * signal handler.
 */
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <stdexcept>

TempFolder::TempFolder() {
  if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString TempFolder::WriteFile(const QString& name, const QByteArray& bytes) const {
  const QString path = Path(name);
  QFile file(path);
  // A short write counts as a failure, so a test never goes on with a truncated file.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write test file");
  return path;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, the same as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

GermanNumberLocale::GermanNumberLocale() : previousQt_(QLocale()) {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale can return null; "C" is then what the destructor restores.
  previousC_ = current ? current : "C";
  active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  if (active_) QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

GermanNumberLocale::~GermanNumberLocale() {
  std::setlocale(LC_NUMERIC, previousC_.c_str());
  QLocale::setDefault(previousQt_);
}

RestoredFile::RestoredFile(QString path) : path_(std::move(path)) {
  if (QFileInfo(path_).isFile()) bytes_ = ReadFileBytes(path_);
}

RestoredFile::~RestoredFile() {
  // Removing first leaves a file that did not exist before absent.
  QFile::remove(path_);
  if (!bytes_) return;
  QFile file(path_);
  if (file.open(QIODevice::WriteOnly)) file.write(*bytes_);
}

RestoredEnvironment::RestoredEnvironment(const char* name) : name_(name) {
  if (qEnvironmentVariableIsSet(name_)) value_ = qgetenv(name_);
}

RestoredEnvironment::~RestoredEnvironment() {
  if (value_)
    qputenv(name_, *value_);
  else
    qunsetenv(name_);
}

FileSizeLimit::FileSizeLimit(long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previous_ = limit.rlim_cur;
  // Without this the kernel stops the process instead of failing the write.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit changes; the hard limit stays, and setrlimit fails when bytes exceeds it.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(previous_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}

QString FileSizeLimit::Reason() { return QString::fromLocal8Bit(std::strerror(EFBIG)); }
