#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "imaging/pixel_buffer.h"
#include "sharpness/mtf.h"
#include "sharpness/python_check.h"

class ImagePane;
class PythonEngine;
class QComboBox;
class QLabel;
class QPlainTextEdit;

// The interpreter window: it holds the embedded interpreter, runs the MTF
// scripts with the MTF's six host variables and shows the last script and a
// one-word outcome. Its activation measures the MTF of the crop pane.
//
// The list shows the Python 3 installations of the machine; the engine is
// the one the program is built against, which is always the first entry
// and the one selected (the program cannot load another Python).
class TMTF_Python_Form : public QWidget, public MtfScriptHost {
  Q_OBJECT
 public:
  // Gives the engine, or null with the reason.
  using EngineSource = std::function<PythonEngine*(QString* problem)>;

  // |mainPane| (Image1) gives the picture height; |cropPane| is measured.
  TMTF_Python_Form(ImagePane* mainPane, ImagePane* cropPane, QWidget* parent = nullptr,
                   EngineSource engineSource = {});

  // Runs the MTF measurement on the crop pane into Result and appends
  // "Sucess" or "Fail" to the output memo. An error of a script propagates
  // as PythonError, with neither word appended and Result as it was.
  void FormActivate();

  // MtfScriptHost
  void ClearOutput() override;
  void ClearSource() override;
  void ShowMessage(const QString& message) override;
  QString InterpreterProblem() override;
  void RunScript(const QString& script, const std::shared_ptr<MtfHostValues>& values) override;

  // ---- controls (designer names)
  QLabel* Panel1;
  QPlainTextEdit* Memo1;  // output
  QLabel* Panel2;
  QComboBox* cbPyVersions;
  QPlainTextEdit* Memo2;  // source

  // ---- state
  PythonEngine* PythonEngine1 = nullptr;  // null: no interpreter could be loaded
  QString EngineProblem;                  // why not
  std::vector<PythonInstallation> Interpreters;
  MtfResult Result;                       // of the last run that ended
  PixelBuffer WorkingCopy;                // the narrowed copy of the last run

  // Shows a message box; by default parented to this window.
  std::function<void(const QString&)> ShowMessageBox;

 protected:
  bool event(QEvent* event) override;

 private:
  void FormCreate(const EngineSource& engineSource);

  ImagePane* mainPane_;
  ImagePane* cropPane_;
  bool running_ = false;
  // The window lost the activation to a modal dialog (a message box of a
  // run): getting it back is not a new activation.
  bool deactivatedToDialog_ = false;
};
