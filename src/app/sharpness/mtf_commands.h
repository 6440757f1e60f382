#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"

class QPushButton;
class SharpnessCommands;
class TMTF_Python_Form;

// Starts the embedded interpreter and the modules of the MTF scripts in the
// background, so that the first MTF command finds them ready; the program
// calls it once its window shows.
void WarmUpMtfInterpreter();

// The MTF command and its interpreter window; the curves go to the
// sharpness chart window.
class MtfCommands : public CommandSet {
  Q_OBJECT
 public:
  MtfCommands(Workspace& workspace, SharpnessCommands& sharpness);

  // The interpreter window; made now, with the first-use check, if it does
  // not exist yet.
  TMTF_Python_Form* MtfPythonForm();
  void Action_MTFExecute();
  void MTFPythonPage1Click();

  // ---- controls (designer names)
  QPushButton* Button_MTF = nullptr;
  TMTF_Python_Form* MTF_Python_Form = nullptr;  // made at the first MTF command

  // Starts the first-use check's programs (program and arguments each) and
  // gives the wait for their standard output; tests script it.
  std::function<std::function<QStringList()>(const QList<QStringList>&)> RunPythonCheck;

 private:
  std::vector<MenuCommand> MenuTable();

  SharpnessCommands& sharpness_;
};
