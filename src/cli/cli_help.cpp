/*
 * Builds snipview-cli's help from the command table and a separate help table: the text of COMMAND
 * --help, the man page structure and a bash completion script. A command with no help table entry
 * falls back to its synopsis and summary. The completion script is put together from generated
 * bash case functions, one each for a command's options, its value options and its first-argument
 * words, plus a function that maps an option to the completion of its value. A fixed driver
 * follows that walks the typed words and calls those functions by the names BashCompletionScript
 * gives them.
 */
#include "cli/cli_help.h"

#include "help/build_info.h"

namespace {

const QString kProgram = QStringLiteral("snipview-cli");
// Shared by each command's usage line and the man page synopsis, so both list the same common
// options.
const QString kCommonSynopsis = QStringLiteral("[--crop X,Y,W,H] [--settings FILE] [--json]");

QString SynopsisOf(const CliCommand& command) { return (command.name + " " + command.arguments).trimmed(); }

// With no failure text, status 1 reads "it ran and failed (the reason is printed)"; status 2 reads
// the same for every command.
std::vector<ExitStatus> ExitStatusesOf(const CliCommandHelp& help) {
  return {{0, "it succeeded"},
          {1, help.failure.isEmpty() ? QStringLiteral("it ran and failed (the reason is printed)")
                                     : "it ran and failed: " + help.failure},
          {2, "bad usage or an input that cannot be read (the reason goes to stderr, nothing is written)"}};
}

// The page lists statuses 0 and 2 once for the program, so each command entry carries only its own
// status 1. Without a help entry, only the synopsis and summary are filled.
HelpCommand ManCommandOf(const CliCommand& command) {
  const CliCommandHelp* help = FindCliHelp(command.name);
  HelpCommand entry{SynopsisOf(command), command.summary, {}, {}, {}, {}};
  if (!help) return entry;
  entry.details = help->details;
  entry.options = help->options;
  entry.exitStatus = {{1, help->failure.isEmpty() ? QStringLiteral("it ran and failed (the reason is printed)")
                                                  : help->failure}};
  entry.example = kProgram + " " + help->example;
  return entry;
}

// --- the bash completion -------------------------------------------------

// What the value of an option is completed with: a file, a folder, one of
// the words of "a|b|c", or nothing.
QString CompletionOfValue(const QString& value) {
  // "png|jpg" gives the words "png jpg", "OUT_FOLDER" gives ":folder", "PLAN" gives ":file", and
  // "N" gives nothing, so nothing is offered. The checks run in this order, so a value holding
  // both IMAGE and FOLDER completes as a folder.
  if (value.contains('|')) return value.split('|').join(' ');
  if (value.contains("FOLDER")) return ":folder";
  for (const char* file : {"FILE", "IMAGE", "PLAN"})
    if (value.contains(file)) return ":file";
  return QString();
}

QString Quoted(const QString& words) { return "\"" + words + "\""; }

// case "$1" in NAME) echo "...";; esac: one line per command with something to say.
QString CaseFunction(const QString& name, const QString& comment,
                     const std::function<QString(const CliCommand&, const CliCommandHelp&)>& words) {
  // A command with no help entry, or with an empty word list, gets no branch, and the function
  // echoes nothing for it. A branch reads like: batch) echo "--jobs --out" ;;
  QString text = "# " + comment + "\n" + name + "() {\n  case $1 in\n";
  for (const CliCommand& command : AllCliCommands()) {
    const CliCommandHelp* help = FindCliHelp(command.name);
    const QString list = help ? words(command, *help) : QString();
    if (!list.isEmpty()) text += "    " + command.name + ") echo " + Quoted(list) + " ;;\n";
  }
  return text + "  esac\n}\n\n";
}

// The options offered to the user, or (|valuesOnly|) every option that
// takes a value, so that its value is not taken for an argument.
QString OptionNames(const CliCommandHelp& help, bool valuesOnly) {
  QStringList names;
  // Internal options are counted when valuesOnly is set, so the driver skips their values when
  // counting positional arguments, even though they are never offered.
  for (const HelpOption& option : help.options)
    if (valuesOnly ? !option.value.isEmpty() : !option.internal) names << option.name;
  return names.join(' ');
}

QString ValueFunction() {
  QString text =
      "# The completion of the value of option $2 of command $1: words, \":file\", \":folder\" or nothing.\n"
      "_snipview_cli_values() {\n  case \"$1 $2\" in\n";
  // The common options match `*" --crop"`, that is, after any command, while a command's own
  // option matches only the exact "COMMAND --option" pair. The common branches come first, and
  // bash takes the first match.
  for (const HelpOption& option : CommonOptions()) {
    const QString completion = CompletionOfValue(option.value);
    if (!completion.isEmpty()) text += "    *\" " + option.name + "\") echo " + Quoted(completion) + " ;;\n";
  }
  for (const CliCommandHelp& help : CliHelpTable())
    for (const HelpOption& option : help.options) {
      const QString completion = CompletionOfValue(option.value);
      if (!option.internal && !completion.isEmpty())
        text += "    \"" + help.name + " " + option.name + "\") echo " + Quoted(completion) + " ;;\n";
    }
  return text + "  esac\n}\n\n";
}

// The driver mirrors ParseArguments: before the command, only --crop and --settings consume the
// next word; after it, so do the command's value options. A word written "--name=value" starts
// with "--" and is never counted as an argument.
const char* const kCompletionFunction = R"bash(_snipview_cli_reply() {
  local cur=$1 words=$2
  case $words in
    :file) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    :folder) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
    *) mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur") ;;
  esac
}

_snipview_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local command="" positional=0 expects_value="" i word
  COMPREPLY=()
  # Find the command and count its arguments; option values are skipped.
  # Before the command only --crop and --settings take the next word.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == --crop || $word == --settings || ( -n $command && $word == --* &&
          " $(_snipview_cli_value_options "$command") " == *" $word "* ) ]]; then
      ((i == COMP_CWORD - 1)) && expects_value=$word
      ((i++))
    elif [[ $word != --* ]]; then
      if [[ -z $command ]]; then command=$word; else ((positional++)); fi
    fi
  done
  if [[ -n $expects_value ]]; then
    _snipview_cli_reply "$cur" "$(_snipview_cli_values "$command" "$prev")"
  elif [[ $cur == -* ]]; then
    _snipview_cli_reply "$cur" "$_snipview_cli_common $(_snipview_cli_options "$command")"
  elif [[ -z $command ]]; then
    _snipview_cli_reply "$cur" "help $_snipview_cli_commands"
  elif [[ $command == help ]]; then
    ((positional == 0)) && _snipview_cli_reply "$cur" "$_snipview_cli_commands"
  elif ((positional == 0)) && [[ -n $(_snipview_cli_first_words "$command") ]]; then
    _snipview_cli_reply "$cur" "$(_snipview_cli_first_words "$command")"
  else
    _snipview_cli_reply "$cur" :file
  fi
  return 0
}

complete -F _snipview_cli snipview-cli
)bash";

}  // namespace

// The first help entry with the name, or null when the command has none.
const CliCommandHelp* FindCliHelp(const QString& name) {
  for (const CliCommandHelp& help : CliHelpTable())
    if (help.name == name) return &help;
  return nullptr;
}

// Through CompletionOfValue, "FILE" makes --settings complete as a file, while "X,Y,W,H" gives
// --crop no completion.
std::vector<HelpOption> CommonOptions() {
  return {
      {"--crop", "X,Y,W,H", "the crop area in image pixels, as if dragged from (X, Y) with size W x H", "the whole image"},
      {"--settings", "FILE", "the settings file instead of the one beside the program", "snipview.ini beside the program"},
      {"--json", "", "print one JSON object {command, ok, lines, values}", ""},
  };
}

// These appear only on the man page; BashCompletionScript adds --help and --version to the common
// words itself.
std::vector<HelpOption> ProgramOptions() {
  return {
      {"--help", "", "show the overview; COMMAND --help (or help COMMAND) shows a command's help", ""},
      {"--version", "", "print the version (and the git commit it was built from)", ""},
  };
}

QString CommandHelpText(const CliCommand& command) {
  const CliCommandHelp* help = FindCliHelp(command.name);
  // Without a help entry the text stops after the usage line and summary. Otherwise details, own
  // options, common options, exit statuses and the example follow, in that order.
  QString text = "Usage: " + kProgram + " " + kCommonSynopsis + " " + SynopsisOf(command) + "\n\n" +
                 Wrapped(command.summary, 0);
  if (!help) return text;
  text += "\n" + Wrapped(help->details, 0);
  if (!help->options.empty()) text += "\nOptions:\n" + OptionLines(help->options);
  text += "\nCommon options (before or after the command):\n" + OptionLines(CommonOptions());
  text += "\nExit status:\n" + ExitStatusLines(ExitStatusesOf(*help));
  text += "\nExample:\n  " + kProgram + " " + help->example + "\n";
  return text;
}

HelpPage CliManPage() {
  HelpPage page;
  page.program = kProgram;
  page.summary = "run Snipview's measurements on image files";
  page.synopsis = {kCommonSynopsis + " COMMAND [ARGUMENTS] [IMAGE]", "COMMAND --help", "help COMMAND",
                   "--help | --version"};
  page.description = {
      "snipview-cli runs the measurements of snipview(1) on image files, without a window, and prints the lines "
      "the program's result log would show, one per line; with --json one JSON object {command, ok, lines, values} "
      "with the figures as numbers (a figure not found is null). It is how the measurements run in batch on a "
      "production line.",
      "Options may stand before or after COMMAND. A command's own option with a value is written --name VALUE "
      "after the command, or --name=VALUE anywhere; -- ends the options."};
  // Options are listed as the common ones first, then the program's own; commands follow in the
  // table's order.
  page.options = CommonOptions();
  for (const HelpOption& option : ProgramOptions()) page.options.push_back(option);
  for (const CliCommand& command : AllCliCommands()) page.commands.push_back(ManCommandOf(command));
  page.exitStatus = {{0, "the measurement succeeded"},
                     {1, "it ran and failed; its own messages are printed as the window would log them"},
                     {2, "bad usage or an input that cannot be read (the reason goes to stderr, nothing is written)"}};
  page.examples = {kProgram + " info resources/sample.png",
                   kProgram + " --json esfr --crop 409,327,83,195 resources/sample.png",
                   kProgram + " batch plan.json --jobs 2 --out results.jsonl"};
  page.seeAlso = {"snipview(1)"};
  return page;
}

QString BashCompletionScript() {
  QStringList names;
  for (const CliCommand& command : AllCliCommands()) names << command.name;
  QStringList common;
  for (const HelpOption& option : CommonOptions()) common << option.name;
  common << "--help" << "--version";
  // The command and common-word variables and the case functions come before the driver, which
  // reads them when bash runs a completion.
  QString script = "# bash completion of snipview-cli, written at build time from its help table.\n\n";
  script += "_snipview_cli_commands=" + Quoted(names.join(' ')) + "\n";
  script += "_snipview_cli_common=" + Quoted(common.join(' ')) + "\n\n";
  script += CaseFunction("_snipview_cli_options", "The options of command $1.",
                         [](const CliCommand&, const CliCommandHelp& help) { return OptionNames(help, false); });
  script += CaseFunction("_snipview_cli_value_options", "The options of command $1 that take a value.",
                         [](const CliCommand&, const CliCommandHelp& help) { return OptionNames(help, true); });
  script += CaseFunction("_snipview_cli_first_words", "The words the first argument of command $1 takes.",
                         [](const CliCommand&, const CliCommandHelp& help) { return help.firstWords.join(' '); });
  script += ValueFunction();
  return script + kCompletionFunction;
}
