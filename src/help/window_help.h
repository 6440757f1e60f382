#pragma once

#include <QString>

#include "help/help_page.h"

// The window program's help: its manual page and the text of
// "snipview --help".
HelpPage WindowProgramHelp();
QString WindowProgramHelpText();

// True when the window program's arguments ask for the help or the version,
// which it answers without opening a window (and without a display).
bool AsksForHelp(const QStringList& arguments);
bool AsksForVersion(const QStringList& arguments);
