#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "base/error.h"

// The embedded CPython interpreter of the process: the Python the program is
// built against (Debian's python3, with numpy, scipy and scikit-learn). It
// starts at the first use, or ahead of it in the background (WarmUp), and
// stays until the process ends. Every call takes the interpreter's lock for
// its duration, so a call may come from any thread.

// What went wrong on the Python side.
enum class PythonErrorKind {
  Raised,      // a script raised, or the interpreter failed: the message is its traceback
  BadValue,    // a host variable cannot take the value assigned to it
  OutOfRange,  // a host variable's value points beyond the data it fills
};

// An error of the embedded interpreter or of a host variable. Thrown from a
// host variable's handler, it is raised in the script as the Python
// exception of its kind (BadValue as ValueError, OutOfRange as IndexError,
// Raised as RuntimeError) with the message as its text, so a script can
// catch it; a script that does not comes back from Run as a Raised error.
class PythonError : public SnipviewError {
 public:
  explicit PythonError(const QString& message, PythonErrorKind kind = PythonErrorKind::Raised)
      : SnipviewError(message), kind_(kind) {}
  PythonErrorKind Kind() const { return kind_; }

 private:
  PythonErrorKind kind_;
};

class PythonEngine {
 public:
  // Called with the interpreter's string form of each value assigned to a
  // host variable's .Value. An exception thrown here is raised in the
  // script: a PythonError as its kind says, std::invalid_argument as
  // ValueError, std::out_of_range as IndexError.
  using HostVariableHandler = std::function<void(const QString& text)>;

  // The interpreter, started now if it is not yet running; null when it
  // cannot start, with the reason in |problem|. While a warm-up runs, this
  // waits for it.
  static PythonEngine* Get(QString* problem = nullptr);

  // Starts the interpreter on a thread of its own and imports |modules|
  // there, so that a later Get finds it ready; nothing happens when the
  // interpreter was started or a warm-up asked for already.
  static void WarmUp(const QStringList& modules);
  // True once the interpreter has started (or failed to start) and no
  // warm-up is running.
  static bool Ready();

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

  // The __version__ of module |name| as the interpreter imports it; empty
  // when the module cannot be imported or has no version.
  QString ModuleVersion(const QString& name);

 private:
  PythonEngine() = default;
  // Starts the interpreter on the calling thread and lets go of its lock;
  // null with the reason in |problem| when it cannot start.
  static PythonEngine* StartInterpreter(QString& problem);
  QString version_;
};

// Masks every floating-point exception of the calling thread. (x86-64 does
// its double arithmetic in SSE registers, so there is no x87 precision
// control to set as well.)
void MaskFloatingPointExceptions();
