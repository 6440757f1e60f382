#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "base/error.h"

// The embedded CPython interpreter of the process: the Python the program is
// built against (Debian's python3, with numpy, scipy and scikit-learn). It
// starts at the first use and stays until the process ends; everything runs
// on the thread that started it (the user-interface thread).

// An exception raised by a script: the Python traceback as text.
class PythonError : public SnipviewError {
 public:
  using SnipviewError::SnipviewError;
};

class PythonEngine {
 public:
  // Called with the interpreter's string form of each value assigned to a
  // host variable's .Value. An exception thrown here is raised in the
  // script (std::invalid_argument as ValueError, std::out_of_range as
  // IndexError).
  using HostVariableHandler = std::function<void(const QString& text)>;

  // The interpreter, started now if it is not yet running; null when it
  // cannot start, with the reason in |problem|.
  static PythonEngine* Get(QString* problem = nullptr);

  // "3.11.2"
  QString Version() const { return version_; }
  // The interpreter program of the installation the program is built
  // against ("/usr/bin/python3"), and its version ("3.11.2").
  static QString Executable();
  static QString BuiltVersion();

  // Puts an object named |name| into module "__main__" whose attribute
  // .Value reports every assignment to |handler|, synchronously and in
  // script order. Attaching a name again replaces its object.
  void AttachHostVariable(const QString& name, HostVariableHandler handler);

  // Runs |script| in module "__main__" under the file name "<string>".
  // All floating-point exceptions are masked first. Throws PythonError with
  // the traceback when the script raises.
  void Run(const QString& script);

  // Imports |modules| now, ahead of the scripts that use them; a module that
  // cannot be imported is left for its script to report.
  void Preload(const QStringList& modules);

 private:
  PythonEngine() = default;
  QString version_;
};

// Masks every floating-point exception of the calling thread. (x86-64 does
// its double arithmetic in SSE registers, so there is no x87 precision
// control to set as well.)
void MaskFloatingPointExceptions();
