#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The help of the programs as data: the text of --help, the manual pages and
// the shell completion are all written from it.

// One option.
struct HelpOption {
  QString name;      // "--channel"
  QString value;     // the value's name ("luma|r|g|b", "FILE"); empty for a flag
  QString text;      // what it does
  QString fallback = {};  // what holds when it is not given; empty when nothing needs saying
  bool internal = false;  // passed between the program's own processes; never shown
};

struct ExitStatus {
  int code = 0;
  QString meaning;
};

// A command of a program that has several (snipview-cli's).
struct HelpCommand {
  QString synopsis;  // "esfr [--channel luma|r|g|b] IMAGE"
  QString summary;   // one line
  QString details;   // a paragraph, may be empty
  std::vector<HelpOption> options;
  std::vector<ExitStatus> exitStatus;
  QString example;   // a whole command line
};

// One manual page.
struct HelpPage {
  QString program;
  QString summary;          // the NAME line after "program - "
  QStringList synopsis;     // usage lines after the program's name
  QStringList description;  // paragraphs
  std::vector<HelpOption> options;
  std::vector<HelpCommand> commands;
  std::vector<ExitStatus> exitStatus;
  QStringList examples;     // whole command lines
  QStringList seeAlso;      // "snipview(1)"
};

// |text| broken into lines of at most |width| columns (longer words stand
// alone), each indented by |indent| spaces; every line ends with "\n".
QString Wrapped(const QString& text, int indent, int width = 79);

// The options as --help lists them: "  --name VALUE" and the text beside or
// below it, with "(default: ...)" when one is known. Internal ones are left out.
QString OptionLines(const std::vector<HelpOption>& options);

// The exit statuses as --help lists them: "  0  meaning".
QString ExitStatusLines(const std::vector<ExitStatus>& statuses);

// The manual page in the man(7) macros, section 1.
QString ManPageSource(const HelpPage& page, const QString& version);
