/*
 * Provides a tool window that runs the MTF edge measurement on the crop pane's buffer through an
 * embedded Python interpreter. Memo1 holds the output and Memo2 the script being run, with a list
 * of the Python installations found. The engine comes from an engine source at construction,
 * PythonEngine::Get by default, and may be null, with the reason kept in EngineProblem.
 * FormActivate passes the form itself to MTF_edge_python and keeps the result. RunScript shows a
 * script, attaches the host values and runs it on the engine. Activating the window re-runs the
 * measurement, except during a run or on return from a modal dialog.
 */
#include "app/sharpness/mtf_python_form.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "panes/image_pane.h"
#include "sharpness/python_engine.h"

namespace {

QPlainTextEdit* NewMemo(const char* name, QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

QLabel* NewPanel(const char* name, const QString& caption, QWidget* parent) {
  auto* panel = new QLabel(caption, parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setAlignment(Qt::AlignCenter);
  return panel;
}

}  // namespace

TMTF_Python_Form::TMTF_Python_Form(ImagePane* mainPane, ImagePane* cropPane, QWidget* parent,
                                   EngineSource engineSource)
    : QWidget(parent, Qt::Window), mainPane_(mainPane), cropPane_(cropPane) {
  setObjectName("MTF_Python_Form");
  setWindowTitle("MTF_Python_Form");
  resize(1152, 623);

  auto* layout = new QGridLayout(this);
  Panel1 = NewPanel("Panel1", "Output", this);
  Memo1 = NewMemo("Memo1", this);
  Panel2 = NewPanel("Panel2", "Python Source code ", this);
  cbPyVersions = new QComboBox(this);
  cbPyVersions->setObjectName("cbPyVersions");
  cbPyVersions->setPlaceholderText("cbPyVersions");
  Memo2 = NewMemo("Memo2", this);
  layout->addWidget(Panel1, 0, 0);
  layout->addWidget(Panel2, 0, 1);
  layout->addWidget(cbPyVersions, 1, 1);
  layout->addWidget(Memo1, 1, 0, 2, 1);
  layout->addWidget(Memo2, 2, 1);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(2, 1);

  // The default shows a modal box; callers may replace this function.
  ShowMessageBox = [this](const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, this);
    box.exec();
  };
  FormCreate(engineSource ? engineSource : EngineSource(&PythonEngine::Get));
}

void TMTF_Python_Form::FormCreate(const EngineSource& engineSource) {
  Interpreters = FindPythonInstallations(PythonSearchFolders(), PythonEngine::Executable(),
                                         PythonEngine::BuiltVersion());
  for (const PythonInstallation& installation : Interpreters) cbPyVersions->addItem(installation.displayName);
  cbPyVersions->setCurrentIndex(0);  // the built-in engine
  // A null engine leaves its reason in EngineProblem for InterpreterProblem.
  PythonEngine1 = engineSource(&EngineProblem);
}

void TMTF_Python_Form::FormActivate() {
  // running_ keeps activation events during the run from starting another run. The destructor also
  // resets the crop pane when MTF_edge_python throws.
  struct Running {
    explicit Running(TMTF_Python_Form& form) : form(form) { form.running_ = true; }
    // Also after a script error: the crop pane may be turned already.
    ~Running() {
      form.running_ = false;
      form.cropPane_->Changed();
      form.cropPane_->SetDisplayedSize(form.cropPane_->BufferWidth(), form.cropPane_->BufferHeight());
    }
    TMTF_Python_Form& form;
  } running(*this);
  Result = MTF_edge_python(mainPane_->BufferHeight(), cropPane_->Buffer(), *this, &WorkingCopy);
  Memo1->appendPlainText(Result.Ok() ? "Sucess" : "Fail");
}

bool TMTF_Python_Form::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) {
    const QWidget* now = QApplication::activeWindow();
    // Remembers whether focus went to a modal dialog, such as a message box from ShowMessageBox,
    // so that its closing does not trigger a re-run.
    deactivatedToDialog_ = now && now != this && now->isModal();
  } else if (event->type() == QEvent::WindowActivate) {
    const bool fromDialog = deactivatedToDialog_;
    deactivatedToDialog_ = false;
    if (!running_ && !fromDialog) {
      try {
        FormActivate();
      } catch (const SnipviewError& error) {
        ShowMessageBox(error.Message());
      }
    }
  }
  return QWidget::event(event);
}

void TMTF_Python_Form::ClearOutput() { Memo1->clear(); }

void TMTF_Python_Form::ClearSource() { Memo2->clear(); }

void TMTF_Python_Form::ShowMessage(const QString& message) { ShowMessageBox(message); }

QString TMTF_Python_Form::InterpreterProblem() {
  if (PythonEngine1) return {};
  // Gives "No Python interpreter could be loaded", followed by ": " and the problem when one was
  // recorded.
  return "No Python interpreter could be loaded" + (EngineProblem.isEmpty() ? QString() : ": " + EngineProblem);
}

void TMTF_Python_Form::RunScript(const QString& script, const std::shared_ptr<MtfHostValues>& values) {
  Memo2->setPlainText(script);
  // Requires a non-null PythonEngine1.
  AttachMtfHostVariables(*PythonEngine1, values);
  PythonEngine1->Run(script);
}
