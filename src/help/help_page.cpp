/*
 * Turns HelpPage data into two outputs: the plain text of --help, whose option and exit lists
 * Wrapped lays out, and man(7) source, in which every piece of data text passes through Roff
 * before the Add helpers place it under its macros. Options marked internal are left out of both.
 */
#include "help/help_page.h"

namespace {

// Heads of at most 22 columns sit beside their text with two or more spaces between; longer ones
// take a line of their own.
constexpr int kOptionColumn = 24;  // where an option's text starts

QString OptionHead(const HelpOption& option) {
  return option.value.isEmpty() ? option.name : option.name + " " + option.value;
}

QString OptionText(const HelpOption& option) {
  return option.fallback.isEmpty() ? option.text : option.text + " (default: " + option.fallback + ")";
}

// Text for the roff input: backslashes and hyphens escaped, quotes as
// glyphs, and no line starting with a control character.
QString Roff(const QString& text) {
  // \e prints a backslash, \- a minus rather than a hyphen, and \(dq a quote, which would
  // otherwise end a macro argument; \& keeps a leading period or apostrophe from being read as a
  // request.
  QString escaped;
  for (const QChar c : text) {
    if (c == '\\') escaped += "\\e";
    else if (c == '-') escaped += "\\-";
    else if (c == '"') escaped += "\\(dq";
    else escaped += c;
  }
  if (escaped.startsWith('.') || escaped.startsWith('\'')) escaped.prepend("\\&");
  return escaped;
}

void AddOptions(QString& roff, const std::vector<HelpOption>& options) {
  for (const HelpOption& option : options) {
    if (option.internal) continue;
    roff += ".TP\n";
    // .BI sets its quoted arguments alternately bold and italic, so the name with its trailing
    // space is bold and the value italic.
    roff += option.value.isEmpty() ? ".B " + Roff(option.name) + "\n"
                                    : ".BI \"" + Roff(option.name) + " \" \"" + Roff(option.value) + "\"\n";
    roff += Roff(OptionText(option)) + "\n";
  }
}

void AddExitStatus(QString& roff, const std::vector<ExitStatus>& statuses) {
  for (const ExitStatus& status : statuses) roff += ".TP\n.B " + QString::number(status.code) + "\n" + Roff(status.meaning) + "\n";
}

void AddExample(QString& roff, const QString& example) {
  roff += ".PP\n.RS\n.nf\n" + Roff(example) + "\n.fi\n.RE\n";
}

void AddCommand(QString& roff, const HelpCommand& command) {
  roff += ".SS \"" + Roff(command.synopsis) + "\"\n" + Roff(command.summary) + "\n";
  if (!command.details.isEmpty()) roff += ".PP\n" + Roff(command.details) + "\n";
  bool shown = false;
  // Only a command with a shown option opens the .RS indent, so an all-internal list leaves no
  // empty block.
  for (const HelpOption& option : command.options) shown = shown || !option.internal;
  if (shown) {
    roff += ".RS\n";
    AddOptions(roff, command.options);
    roff += ".RE\n";
  }
  for (const ExitStatus& status : command.exitStatus)
    roff += ".PP\nExit status " + QString::number(status.code) + ": " + Roff(status.meaning) + "\n";
  AddExample(roff, command.example);
}

}  // namespace

QString Wrapped(const QString& text, int indent, int width) {
  const QString margin(indent, ' ');
  QString lines;
  QString line;
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    // The wrap is greedy: a word goes to the next line when indent, line, a space and the word
    // pass the width, and a word on an empty line is kept however long. Only spaces split, and
    // empty text gives an empty string.
    if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
      lines += margin + line + "\n";
      line.clear();
    }
    line += line.isEmpty() ? word : " " + word;
  }
  if (!line.isEmpty()) lines += margin + line + "\n";
  return lines;
}

QString OptionLines(const std::vector<HelpOption>& options) {
  QString lines;
  for (const HelpOption& option : options) {
    if (option.internal) continue;
    const QString head = "  " + OptionHead(option);
    const QString text = Wrapped(OptionText(option), kOptionColumn);
    // Wrapped indents every line by 24 spaces, and mid drops the first line's margin so the text
    // follows the padded head.
    lines += head.size() < kOptionColumn - 1 ? head.leftJustified(kOptionColumn) + text.mid(kOptionColumn)
                                             : head + "\n" + text;
  }
  return lines;
}

QString ExitStatusLines(const std::vector<ExitStatus>& statuses) {
  QString lines;
  for (const ExitStatus& status : statuses)
    lines += "  " + QString::number(status.code) + "  " + Wrapped(status.meaning, 5).mid(5);
  return lines;
}

QString ManPageSource(const HelpPage& page, const QString& version) {
  QString roff = ".TH " + Roff(page.program.toUpper()) + " 1 \"\" \"Snipview " + Roff(version) + "\" \"User Commands\"\n";
  roff += ".SH NAME\n" + Roff(page.program) + " \\- " + Roff(page.summary) + "\n";
  roff += ".SH SYNOPSIS\n";
  for (qsizetype i = 0; i < page.synopsis.size(); ++i)
    roff += (i > 0 ? ".br\n" : QString()) + ".B " + Roff(page.program) + "\n" + Roff(page.synopsis[i]) + "\n";
  roff += ".SH DESCRIPTION\n";
  for (qsizetype i = 0; i < page.description.size(); ++i)
    roff += (i > 0 ? ".PP\n" : QString()) + Roff(page.description[i]) + "\n";
  roff += ".SH OPTIONS\n";
  AddOptions(roff, page.options);
  if (!page.commands.empty()) {
    roff += ".SH COMMANDS\n";
    for (const HelpCommand& command : page.commands) AddCommand(roff, command);
  }
  roff += ".SH \"EXIT STATUS\"\n";
  AddExitStatus(roff, page.exitStatus);
  if (!page.examples.isEmpty()) {
    roff += ".SH EXAMPLES\n";
    for (const QString& example : page.examples) AddExample(roff, example);
  }
  if (!page.seeAlso.isEmpty()) roff += ".SH \"SEE ALSO\"\n" + Roff(page.seeAlso.join(", ")) + "\n";
  return roff;
}
