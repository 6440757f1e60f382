/*
 * Holds the window program's help as one HelpPage, which WindowProgramHelpText lays out as the
 * plain --help text, and tells whether the arguments ask for help or for the version. Only
 * arguments before "--" are looked at.
 */
#include "help/window_help.h"

#include <QStringList>

HelpPage WindowProgramHelp() {
  HelpPage page;
  page.program = "snipview";
  page.summary = "inspect the image quality of camera modules";
  page.synopsis = {"[IMAGE|JOB.ini]...", "--help | --version"};
  page.description = {
      "Snipview loads, pastes or grabs an image, lets the user mark a crop area on it and measures its "
      "sharpness (slanted-edge SFR, MTF50/30/10, e-SFR), colour (SNR, CIE L*a*b*, colour temperature, Delta E00 "
      "against a 24-patch chart), regions (grouping, polygons, blemishes) and geometry (circles, distortion, test "
      "charts); it also drives USB cameras. Every result lands as a line in the result log.",
      "Up to five arguments are read at start: an image file loads into the main image, a job file (.ini) starts "
      "the reference comparison job. The settings and recent files live beside the program, or in "
      "~/.config/Snipview/ when its folder cannot be written.",
      "The window needs a display; snipview-cli(1) runs the same measurements on image files without one."};
  page.options = {
      {"--help", "", "print this help and exit", ""},
      {"--version", "", "print the version (and the git commit it was built from) and exit", ""},
  };
  page.exitStatus = {{0, "the window was closed, or the help or the version was printed"}};
  page.examples = {"snipview resources/sample.png"};
  page.seeAlso = {"snipview-cli(1)"};
  return page;
}

QString WindowProgramHelpText() {
  const HelpPage page = WindowProgramHelp();
  QString text;
  // The first synopsis line gets "Usage: ", seven columns wide, and later lines get seven spaces,
  // so the program names line up.
  for (const QString& line : page.synopsis) text += (text.isEmpty() ? "Usage: " : "       ") + page.program + " " + line + "\n";
  text += "\n";
  // Paragraphs wrap at 79 columns with no indent, each followed by a blank line.
  for (const QString& paragraph : page.description) text += Wrapped(paragraph, 0) + "\n";
  text += "Options:\n" + OptionLines(page.options) + "\nExit status:\n" + ExitStatusLines(page.exitStatus);
  return text;
}

namespace {

// The arguments before "--", which ends the options.
QStringList OptionPart(const QStringList& arguments) {
  // indexOf gives -1 when there is no "--", so the whole list counts; "--" itself is dropped, and
  // "snipview -- --help" asks for nothing.
  const qsizetype end = arguments.indexOf("--");
  return end < 0 ? arguments : arguments.mid(0, end);
}

}  // namespace

bool AsksForHelp(const QStringList& arguments) {
  const QStringList options = OptionPart(arguments);
  // -h counts as well, though the options list shows only --help.
  return options.contains("--help") || options.contains("-h");
}

bool AsksForVersion(const QStringList& arguments) { return OptionPart(arguments).contains("--version"); }
