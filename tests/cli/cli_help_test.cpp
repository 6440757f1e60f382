// The help of snipview-cli and snipview: per-command help from the help
// table, --version, the manual pages and the bash completion written from it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <set>

#include "cli/cli_help.h"
#include "cli_test_support.h"
#include "help/build_info.h"

namespace {

// Merges a command's flag options and value options into one sorted set, so it can be compared
// with the documented names in any order. A name in both lists counts once.
std::set<QString> OptionsOf(const CliCommand& command) {
  std::set<QString> names(command.flagOptions.begin(), command.flagOptions.end());
  names.insert(command.valueOptions.begin(), command.valueOptions.end());
  return names;
}

// Checks the help table against the command table in both directions. Every command must have help
// whose options are exactly its own, and every help entry must belong to some command.
TEST(CliHelpTable, EveryCommandHasHelpNamingEachOfItsOptions) {
  for (const CliCommand& command : AllCliCommands()) {
    SCOPED_TRACE(command.name.toStdString());
    const CliCommandHelp* help = FindCliHelp(command.name);
    ASSERT_NE(help, nullptr) << "no help for the command";
    EXPECT_FALSE(help->details.isEmpty());
    std::set<QString> documented;
    for (const HelpOption& option : help->options) {
      documented.insert(option.name);
      // Each documented option needs a text. Its value name must be empty exactly when the option
      // is one of the command's flags.
      EXPECT_FALSE(option.text.isEmpty()) << option.name.toStdString();
      // A value option names its value; a flag has none.
      EXPECT_EQ(option.value.isEmpty(), command.flagOptions.contains(option.name)) << option.name.toStdString();
    }
    // Needs exact equality. An option the help leaves out fails here, and so does help for an
    // option the command does not take.
    EXPECT_EQ(documented, OptionsOf(command));
    // The example is a command line the tool accepts.
    ASSERT_FALSE(help->example.isEmpty());
    // QProcess::splitCommand splits on spaces but keeps a double-quoted argument as one word.
    // CheckCommandLine therefore sees the example as a shell would pass it.
    EXPECT_NO_THROW(CheckCommandLine(QProcess::splitCommand(help->example))) << help->example.toStdString();
  }
  // This is the reverse direction. A help entry whose name matches no command is reported by that
  // name.
  for (const CliCommandHelp& help : CliHelpTable()) {
    const auto named = [&](const CliCommand& command) { return command.name == help.name; };
    EXPECT_TRUE(std::any_of(AllCliCommands().begin(), AllCliCommands().end(), named))
        << "help for no command: " << help.name.toStdString();
  }
}

// Runs the built tool with "COMMAND --help" for every command. It checks the usage prefix, the
// options shown, the exit-status block and the example, then checks one command's defaults and
// example in detail.
TEST(CliHelp, CommandHelpGivesUsageOptionsDefaultsExitStatusesAndAnExample) {
  for (const CliCommand& command : AllCliCommands()) {
    SCOPED_TRACE(command.name.toStdString());
    const CliRun run = RunTool({command.name, "--help"});
    EXPECT_EQ(run.status, 0);
    // The global options come first, in this fixed order, then the command name. Adding or
    // reordering a global option changes this prefix for every command.
    EXPECT_TRUE(run.out.startsWith("Usage: snipview-cli [--crop X,Y,W,H] [--settings FILE] [--json] " + command.name));
    for (const HelpOption& option : FindCliHelp(command.name)->options)
      EXPECT_EQ(run.out.contains(option.name + " "), !option.internal) << option.name.toStdString();
    for (const char* part : {"Exit status:\n  0  ", "\n  1  ", "\n  2  ", "Example:\n  snipview-cli "})
      EXPECT_TRUE(run.out.contains(part)) << part;
    // "help COMMAND" must print byte for byte what "COMMAND --help" prints.
    EXPECT_EQ(RunTool({"help", command.name}).out, run.out);
  }
  // A global --crop before the command, and the short -h, both still reach the command's help.
  const QString esfr = RunTool({"--crop", "1,2,3,4", "esfr", "-h"}).out;
  // DotMatchesEverythingOption lets ".*" cross line breaks. The "(default: luma)" may therefore be
  // wrapped onto a later line than the option's text.
  EXPECT_TRUE(esfr.contains(QRegularExpression("--channel luma\\|r\\|g\\|b +the channel measured.*\\(default: luma\\)",
                                               QRegularExpression::DotMatchesEverythingOption)))
      << esfr.toStdString();
  EXPECT_TRUE(esfr.contains("snipview-cli esfr --crop 409,327,83,195 resources/sample.png\n"));
}

// Printing the overview is status 0, both with no command and with an unknown command before
// --help. Only "help" followed by an unknown name is a usage error: status 2, empty stdout and a
// message on stderr.
TEST(CliHelp, OverviewWithoutACommandAndErrorsForAnUnknownOne) {
  const CliRun overview = RunTool({"--help"});
  EXPECT_EQ(overview.status, 0);
  EXPECT_TRUE(overview.out.contains("Commands:\n"));
  EXPECT_TRUE(overview.out.contains("COMMAND --help (or help COMMAND)"));
  EXPECT_EQ(RunTool({"help"}).out, overview.out);
  EXPECT_EQ(RunTool({"nosuch", "--help"}).out, overview.out);
  const CliRun unknown = RunTool({"help", "nosuch"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(unknown.out.isEmpty());
  EXPECT_TRUE(unknown.err.contains("help takes one command name, got \"nosuch\""));
}

// The runtime version must equal the compile-time macro. --version must print exactly
// VersionLine("snipview-cli") and a newline.
TEST(CliVersion, NamesTheProjectVersionAndTheCommit) {
  EXPECT_EQ(SnipviewVersion(), SNIPVIEW_PROJECT_VERSION);
  const CliRun run = RunTool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, VersionLine("snipview-cli") + "\n");
  // The literal and the macro are joined at compile time, so SNIPVIEW_PROJECT_VERSION has to
  // expand to a string literal.
  EXPECT_TRUE(run.out.startsWith("snipview-cli " SNIPVIEW_PROJECT_VERSION));
  // Built from a checkout: the commit's short hash.
  if (!SnipviewCommit().isEmpty()) {
    // The hash must be exactly twelve lowercase hex digits. It closes the version line inside
    // "(commit ...)".
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{12}$").match(SnipviewCommit()).hasMatch()) << SnipviewCommit().toStdString();
    EXPECT_TRUE(run.out.endsWith(" (commit " + SnipviewCommit() + ")\n"));
  }
}

// The window program answers --help and --version before it needs a
// display: run it with none at all.
TEST(WindowProgram, AnswersHelpAndVersionWithoutADisplay) {
  // The program gets a copy of the test's environment with these three variables removed. A
  // display or platform set in the test's own environment is therefore not passed on.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  const struct {
    const char* argument;
    QString start;
  } cases[] = {{"--version", "snipview " SNIPVIEW_PROJECT_VERSION}, {"--help", "Usage: snipview [IMAGE|JOB.ini]..."}};
  for (const auto& c : cases) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(SNIPVIEW_PROGRAM_PATH, {c.argument});
    // waitForFinished returns false on a failed start or after 30 seconds. ASSERT then stops, so
    // the output of an unfinished process is never read.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // stderr is printed only to explain a failing exit code.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).startsWith(c.start)) << c.argument;
  }
}

// man renders the generated pages, groff warns about nothing.
TEST(ManPages, RenderWithoutWarnings) {
  const struct {
    const char* file;
    QStringList contains;
  } cases[] = {
      {"snipview.1", {"snipview - inspect the image quality of camera modules", "--version", "snipview-cli(1)"}},
      {"snipview-cli.1", {"snipview-cli - run Snipview's measurements", "--crop X,Y,W,H", "EXIT STATUS", "COMMANDS",
                          "--channel luma|r|g|b", "(default: luma)", "snipview-cli draw star --size 1920x1080 star.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // MANWIDTH fixes wrapping at 100 columns, so the searched texts do not depend on a terminal's
    // width. LC_ALL fixes the locale man renders in.
    environment.insert("MANWIDTH", "100");
    environment.insert("LC_ALL", "C.UTF-8");
    man.setProcessEnvironment(environment);
    // "w" is groff's name for every kind of warning.
    man.start("man", {"--warnings=w", "-l", QDir(SNIPVIEW_DOCS_DIR).filePath(c.file)});
    ASSERT_TRUE(man.waitForFinished(30000));
    const QString page = QString::fromUtf8(man.readAllStandardOutput());
    EXPECT_EQ(man.exitCode(), 0);
    // Any groff warning lands on stderr, so stderr must be exactly empty.
    EXPECT_EQ(QString::fromUtf8(man.readAllStandardError()), "");
    for (const QString& text : c.contains) EXPECT_TRUE(page.contains(text)) << text.toStdString();
    // Only the snipview-cli page must list every command, each indented three spaces in the
    // rendered text.
    if (QString(c.file) == "snipview-cli.1") {
      for (const CliCommand& command : AllCliCommands())
        EXPECT_TRUE(page.contains("   " + command.name)) << command.name.toStdString();
    }
  }
}

// _snipview_cli called as bash calls it on Tab, in a folder with a few files.
QStringList Completions(const QString& folder, const QStringList& words) {
  // The driver sources the script and sets COMP_WORDS to the given words. It sets COMP_CWORD to
  // the last word's index, calls _snipview_cli and prints COMPREPLY one per line. With
  // "snipview-cli es" $# is 2, so COMP_CWORD is 1, the word "es".
  const QString driver =
      "script=$1; shift; source \"$script\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _snipview_cli; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"";
  QProcess bash;
  bash.setWorkingDirectory(folder);
  // After "-c driver", the word "bash" becomes $0 and the script path becomes $1, which the driver
  // shifts off. The completion words follow as $@.
  bash.start("bash", QStringList{"-c", driver, "bash", QDir(SNIPVIEW_DOCS_DIR).filePath("snipview-cli.bash")} + words);
  EXPECT_TRUE(bash.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(bash.readAllStandardError()), "");
  // Empty lines are dropped, so no reply gives an empty list. Sorting makes the comparison
  // independent of the order the script produces.
  QStringList replies = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  replies.sort();
  return replies;
}

// The folder holds one image, one JSON file and one subfolder. These make file, folder and
// non-completion cases tell apart: after --frame nothing is offered, polygons --out offers only
// "results", and batch --out offers files too.
TEST(BashCompletion, CompletesCommandsOptionsTheirWordsAndFileNames) {
  TempFolder folder;
  folder.WriteFile("shot.png", "x");
  folder.WriteFile("plan.json", "{}");
  QDir(folder.Path("")).mkdir("results");
  const struct {
    QStringList words;  // after the program's name; the last is the word completed
    QStringList expected;
  } cases[] = {
      {{"es"}, {"esfr"}},
      {{"he"}, {"help", "hex-to-float"}},
      {{"help", "fl"}, {"flatfield", "flip", "float-to-hex"}},
      {{"esfr", "--"}, {"--channel", "--crop", "--help", "--json", "--settings", "--version"}},
      {{"batch", "--"},
       {"--crop", "--format", "--help", "--jobs", "--json", "--no-curves", "--out", "--resume", "--settings", "--shard",
        "--shards", "--summary", "--version"}},
      {{"esfr", "--channel", ""}, {"b", "g", "luma", "r"}},
      {{"--crop", "1,2,3,4", "esfr", "--channel", "g", "s"}, {"shot.png"}},
      {{"points", "c"}, {"circle", "cross"}},
      {{"points", "circle", "1,1 2,2 3,3", "--frame", ""}, {}},
      {{"points", "circle", "1,1 2,2 3,3", "s"}, {"shot.png"}},
      {{"batch", "plan.json", "--format", ""}, {"csv", "jsonl"}},
      {{"batch", "plan.json", "--out", ""}, {"plan.json", "results", "shot.png"}},
      {{"polygons", "--out", ""}, {"results"}},
      {{"--settings", "p"}, {"plan.json"}},
      {{"--settings", "plan.json", "i"}, {"iden-mark", "inf-stats", "info", "invert"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.join(' ').toStdString());
    EXPECT_EQ(Completions(folder.Path(""), QStringList{"snipview-cli"} + c.words), c.expected);
  }
}

}  // namespace
