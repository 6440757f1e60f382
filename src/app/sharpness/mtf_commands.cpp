// The MTF command and its interpreter window.
#include "app/sharpness/mtf_commands.h"

#include <QApplication>
#include <QPushButton>

#include "app/sharpness/chart_window.h"
#include "app/sharpness/mtf_python_form.h"
#include "app/shell/prompts.h"
#include "app/sharpness/sharpness_commands.h"
#include "app/shell/workspace.h"
#include "base/tick_counter.h"
#include "panes/image_pane.h"
#include "sharpness/mtf.h"
#include "sharpness/python_check.h"
#include "sharpness/python_engine.h"

namespace {

// What the MTF scripts import.
const QStringList kMtfModules = {"numpy", "sklearn.model_selection", "scipy.fftpack"};

}  // namespace

void WarmUpMtfInterpreter() { PythonEngine::WarmUp(kMtfModules); }

MtfCommands::MtfCommands(Workspace& workspace, SharpnessCommands& sharpness)
    : CommandSet(workspace, "MtfCommands"), sharpness_(sharpness) {
  Button_MTF = w_.AddButton("Button_MTF", "MTF", Call(this, &MtfCommands::Action_MTFExecute));
  Button_MTF->setToolTip("MTF Calculation");
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  RunPythonCheck = StartProgramsForOutput;
  // A re-run may come from the crop-area timer, outside any command.
  w_.Hooks().measurements[MeasurementId::Mtf].rerunAfterCrop = [this] {
    w_.RunCommand([this] { Action_MTFExecute(); });
  };
}

std::vector<MenuCommand> MtfCommands::MenuTable() {
  const QString sharpnessTest = "Test Area > Image Inspection > Sharpness test";
  return {
      {sharpnessTest, "MTF Calculation", "Action_MTF", Call(this, &MtfCommands::Action_MTFExecute)},
      {"PopupMenu2", "MTF Calculation", "Action_MTF_popup", Call(this, &MtfCommands::Action_MTFExecute)},
      {"&Window", "MTF Python Page", "MTFPythonPage1", Call(this, &MtfCommands::MTFPythonPage1Click)},
  };
}

TMTF_Python_Form* MtfCommands::MtfPythonForm() {
  if (MTF_Python_Form) return MTF_Python_Form;
  w_.Append("Loading Python Module, Please wait.");
  w_.PaintLogNow();
  MTF_Python_Form = new TMTF_Python_Form(w_.Image1, w_.Snipview, w_.Window());
  MTF_Python_Form->ShowMessageBox = [this](const QString& message) { w_.UserPrompts().ShowError(message); };
  PythonEngine* engine = MTF_Python_Form->PythonEngine1;
  if (!engine) w_.Append(MTF_Python_Form->InterpreterProblem());
  CheckEmbeddedPython(w_, RunPythonCheck, engine);
  // Without a warm-up the modules load now, ahead of the first script.
  if (engine) engine->Preload(kMtfModules);
  QApplication::processEvents();
  return MTF_Python_Form;
}

void MtfCommands::Action_MTFExecute() {
  if (!w_.CropPaneReady()) return;
  TMTF_Python_Form* form = MtfPythonForm();
  const double start = TickMs();
  form->FormActivate();  // a script's error ends the command here, shown to the user
  const double seconds = (TickMs() - start) / 1000;
  TForm_chart* chart = sharpness_.SharpnessChart();
  ReportMtf(form->Result, seconds, *chart, w_);
  if (form->Result.Ok()) {
    sharpness_.ShowChartWindow(true);
    chart->SetSeriesStates(false, false, false, true, true);  // beside the e-SFR curve
    w_.LastMeasurement = MeasurementId::Mtf;
  }
}

void MtfCommands::MTFPythonPage1Click() {
  // Made on demand, as by the first MTF command; showing it activates it,
  // which measures the crop pane.
  TMTF_Python_Form* form = MtfPythonForm();
  form->show();
  form->raise();
  form->activateWindow();
}
