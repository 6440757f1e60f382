#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "cli/cli.h"
#include "help/help_page.h"

// The help of one snipview-cli command, kept in one table beside the command
// table: a test checks that every command has an entry that names each of
// its options, and that its example is a valid command line.
struct CliCommandHelp {
  QString name;
  QString details;                  // what it does, beyond the one-line summary
  std::vector<HelpOption> options;  // its own options, each with its default
  QString failure = {};             // when it exits 1; empty when it never does
  QString example = {};             // a command line after "snipview-cli "
  QStringList firstWords = {};      // the words its first argument takes, if a fixed set
};

const std::vector<CliCommandHelp>& CliHelpTable();
const CliCommandHelp* FindCliHelp(const QString& name);

// The options every command takes (--crop, --settings, --json) and those
// that need no command (--help, --version).
std::vector<HelpOption> CommonOptions();
std::vector<HelpOption> ProgramOptions();

// "snipview-cli COMMAND --help": usage, what it does, every option with its
// default, the exit statuses and an example.
QString CommandHelpText(const CliCommand& command);

// The manual page snipview-cli(1): the overview and every command.
HelpPage CliManPage();

// The bash completion of snipview-cli (the function _snipview_cli): the
// commands, each command's options, the words of options and first
// arguments with a fixed set, and file names elsewhere.
QString BashCompletionScript();
