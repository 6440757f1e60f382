// The MTF command of the main window and its interpreter window.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include "app/main_window.h"
#include "base/tick_counter.h"
#include "imaging/image_pane.h"
#include "sharpness/chart_window.h"
#include "sharpness/mtf.h"
#include "sharpness/mtf_python_form.h"
#include "sharpness/python_check.h"
#include "sharpness/python_engine.h"

std::vector<MenuCommand> MtfMenuCommands() {
  const QString sharpnessTest = "Test Area > Image Inspection > Sharpness test";
  return {
      {sharpnessTest, "MTF Calculation", "Action_MTF", &TForm_Main::Action_MTFExecute},
      {"PopupMenu2", "MTF Calculation", "Action_MTF_popup", &TForm_Main::Action_MTFExecute},
      {"&Window", "MTF Python Page", "MTFPythonPage1", &TForm_Main::MTFPythonPage1Click},
  };
}

void TForm_Main::BuildMtfControls() {
  Button_MTF = AddButton("Button_MTF", "MTF", &TForm_Main::Action_MTFExecute);
  Button_MTF->setToolTip("MTF Calculation");
  RunPythonCheck = StartProgramsForOutput;
  // A re-run may come from the crop-area timer, outside any command.
  Hooks().measurements["Button_MTF"].rerunAfterCrop = [this] { RunCommand([this] { Action_MTFExecute(); }); };
}

TMTF_Python_Form* TForm_Main::MtfPythonForm() {
  if (MTF_Python_Form) return MTF_Python_Form;
  Append("Loading Python Module, Please wait.");
  ListBox1->repaint();
  MTF_Python_Form = new TMTF_Python_Form(Image1, Snipview, this);
  MTF_Python_Form->ShowMessageBox = [this](const QString& message) { prompts_->ShowError(message); };
  if (!MTF_Python_Form->PythonEngine1) Append(MTF_Python_Form->InterpreterProblem());
  // While "python" answers, the embedded interpreter imports what the
  // scripts need.
  CheckCommandLinePython(*this, RunPythonCheck, [this] {
    if (MTF_Python_Form->PythonEngine1)
      MTF_Python_Form->PythonEngine1->Preload({"numpy", "sklearn.model_selection", "scipy.fftpack"});
  });
  QApplication::processEvents();
  return MTF_Python_Form;
}

void TForm_Main::Action_MTFExecute() {
  TMTF_Python_Form* form = MtfPythonForm();
  const double start = TickMs();
  form->FormActivate();  // a script's error ends the command here, shown to the user
  const double seconds = (TickMs() - start) / 1000;
  const bool ok = form->SuccessFlag == 1;
  TForm_chart* chart = SharpnessChart();
  ReportMtfCommand(ok, seconds, form->Results, *chart, *this);
  if (ok) {
    // Shown in front, with the keyboard left with the main window so that
    // the crop area can be moved on at once.
    const bool keep = isActiveWindow();
    chart->setAttribute(Qt::WA_ShowWithoutActivating, keep);
    chart->show();
    chart->raise();
    if (keep) activateWindow();
    chart->SetSeriesStates(false, false, false, true);
    LastMeasurement = "Button_MTF";
  }
}

void TForm_Main::MTFPythonPage1Click() {
  // Made on demand, as by the first MTF command; showing it activates it,
  // which measures the crop pane.
  TMTF_Python_Form* form = MtfPythonForm();
  form->show();
  form->raise();
  form->activateWindow();
}
