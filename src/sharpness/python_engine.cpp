// Python's headers must come before Qt's (Qt defines "slots" as a macro).
#include <pybind11/embed.h>

#include "sharpness/python_engine.h"

#include <cfenv>
#include <chrono>
#include <cwchar>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace {

// The object behind one host variable: assigning to .Value passes the
// value's text to the handler; reading .Value gives the last value back.
struct HostVariable {
  PythonEngine::HostVariableHandler handler;
  py::object value = py::none();
};

// The exception being raised, as Python prints it: traceback, type and
// message. Clears the error indicator.
QString FetchErrorText() {
  py::error_already_set error;
  try {
    const auto orNone = [](const py::handle& h) {
      return h ? py::reinterpret_borrow<py::object>(h) : py::object(py::none());
    };
    const py::object lines = py::module_::import("traceback")
                                 .attr("format_exception")(orNone(error.type()), orNone(error.value()),
                                                           orNone(error.trace()));
    return QString::fromStdString(py::str("").attr("join")(lines).cast<std::string>()).trimmed();
  } catch (const py::error_already_set&) {
    return QString::fromUtf8(error.what());
  }
}

// The Python exception a PythonError of |kind| becomes inside a script.
PyObject* PythonExceptionOf(PythonErrorKind kind) {
  switch (kind) {
    case PythonErrorKind::BadValue: return PyExc_ValueError;
    case PythonErrorKind::OutOfRange: return PyExc_IndexError;
    case PythonErrorKind::Raised: break;
  }
  return PyExc_RuntimeError;
}

}  // namespace

PYBIND11_EMBEDDED_MODULE(snipview_host, module) {
  // A PythonError thrown by a handler would otherwise reach the script as
  // the RuntimeError of its std::runtime_error base.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const PythonError& error) {
      PyErr_SetString(PythonExceptionOf(error.Kind()), error.Message().toUtf8().constData());
    }
  });
  py::class_<HostVariable>(module, "HostVariable")
      .def(py::init<>())
      .def_property(
          "Value", [](const HostVariable& variable) { return variable.value; },
          [](HostVariable& variable, const py::object& value) {
            const std::string text = py::str(value);
            variable.value = value;
            if (variable.handler) variable.handler(QString::fromStdString(text));
          });
}

void MaskFloatingPointExceptions() { fedisableexcept(FE_ALL_EXCEPT); }

QString PythonEngine::Executable() { return QStringLiteral(SNIPVIEW_PYTHON_EXECUTABLE); }

QString PythonEngine::BuiltVersion() { return QStringLiteral(SNIPVIEW_PYTHON_VERSION); }

namespace {

// The one start of the interpreter, whichever thread makes it.
struct EngineStart {
  std::mutex mutex;
  bool tried = false;
  PythonEngine* engine = nullptr;
  QString problem;
  std::future<void> warmUp;  // waited for at exit by its destructor
};

EngineStart& Start() {
  static EngineStart start;
  return start;
}

}  // namespace

PythonEngine* PythonEngine::StartInterpreter(QString& problem) {
  try {
    // pybind11's default configuration, with three differences: the
    // installation is found from its own program rather than from whatever
    // "python3" comes first on PATH; neither the working folder nor the
    // program's folder goes onto sys.path, so files lying there cannot
    // stand in for numpy or scikit-learn; and Python installs no signal
    // handlers, so Ctrl+C still ends the program.
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.isolated = 0;
    config.use_environment = 1;
    config.install_signal_handlers = 0;
    const std::wstring program = Executable().toStdWString();
    const PyStatus status = PyConfig_SetString(&config, &config.program_name, program.c_str());
    if (PyStatus_Exception(status)) {
      PyConfig_Clear(&config);
      throw std::runtime_error(status.err_msg ? status.err_msg : "cannot configure Python");
    }
    py::initialize_interpreter(&config, 0, nullptr, false);
    auto* engine = new PythonEngine;  // lives as long as the interpreter: to the end
    engine->version_ = QString::fromUtf8(Py_GetVersion()).section(' ', 0, 0);
    // The starting thread lets go of the interpreter's lock; every call
    // takes it again for its own duration.
    PyEval_SaveThread();
    return engine;
  } catch (const std::exception& error) {
    problem = QString::fromUtf8(error.what());
    return nullptr;
  }
}

PythonEngine* PythonEngine::Get(QString* problem) {
  EngineStart& start = Start();
  std::unique_lock lock(start.mutex);
  if (start.warmUp.valid()) {
    lock.unlock();
    start.warmUp.wait();
    lock.lock();
  }
  if (!start.tried) {
    start.tried = true;
    start.engine = StartInterpreter(start.problem);
  }
  if (!start.engine && problem) *problem = start.problem;
  return start.engine;
}

void PythonEngine::WarmUp(const QStringList& modules) {
  EngineStart& start = Start();
  const std::lock_guard lock(start.mutex);
  if (start.tried || start.warmUp.valid()) return;
  start.tried = true;
  start.warmUp = std::async(std::launch::async, [&start, modules] {
    QString problem;
    PythonEngine* engine = StartInterpreter(problem);
    if (engine) engine->Preload(modules);
    const std::lock_guard done(start.mutex);
    start.engine = engine;
    start.problem = problem;
  });
}

bool PythonEngine::Ready() {
  EngineStart& start = Start();
  const std::lock_guard lock(start.mutex);
  if (!start.warmUp.valid()) return start.tried;
  return start.warmUp.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void PythonEngine::AttachHostVariable(const QString& name, HostVariableHandler handler) {
  const py::gil_scoped_acquire lock;
  try {
    const py::object type = py::module_::import("snipview_host").attr("HostVariable");
    py::object variable = type();
    variable.cast<HostVariable&>().handler = std::move(handler);
    py::module_::import("__main__").attr(name.toUtf8().constData()) = variable;
  } catch (const py::error_already_set& error) {
    throw PythonError(QString::fromUtf8(error.what()));
  }
}

void PythonEngine::Preload(const QStringList& modules) {
  const py::gil_scoped_acquire lock;
  MaskFloatingPointExceptions();
  for (const QString& name : modules) {
    try {
      py::module_::import(name.toUtf8().constData());
    } catch (const py::error_already_set&) {
      // the script that imports it shows the error
    }
  }
}

QString PythonEngine::ModuleVersion(const QString& name) {
  const py::gil_scoped_acquire lock;
  MaskFloatingPointExceptions();
  try {
    const py::module_ module = py::module_::import(name.toUtf8().constData());
    if (!py::hasattr(module, "__version__")) return {};
    return QString::fromStdString(py::str(module.attr("__version__")).cast<std::string>());
  } catch (const py::error_already_set&) {
    return {};
  }
}

void PythonEngine::Run(const QString& script) {
  const py::gil_scoped_acquire lock;
  MaskFloatingPointExceptions();
  const QByteArray source = script.toUtf8();
  py::dict globals;
  try {
    globals = py::module_::import("__main__").attr("__dict__");
  } catch (const py::error_already_set& error) {
    throw PythonError(QString::fromUtf8(error.what()));
  }
  // Compiled from the text as it stands (py::exec would put a coding line
  // in front and shift the line numbers of the traceback).
  const py::object code =
      py::reinterpret_steal<py::object>(Py_CompileString(source.constData(), "<string>", Py_file_input));
  if (!code) throw PythonError(FetchErrorText());
  const py::object result =
      py::reinterpret_steal<py::object>(PyEval_EvalCode(code.ptr(), globals.ptr(), globals.ptr()));
  if (!result) throw PythonError(FetchErrorText());
}
