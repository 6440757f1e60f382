#include "app/shell/prompts.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// "SVG image (*.svg *.svgz)" -> "svg": the first extension of a filter.
QString FirstExtension(const QString& qtFilter) {
  static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
  const QRegularExpressionMatch match = pattern.match(qtFilter);
  return match.hasMatch() ? match.captured(1) : QString();
}

// The open dialog's filters: every format the codecs read, first all of them
// together, then one filter a format; the SVG filter leads when SVG is the
// default extension.
QStringList OpenPictureFilters(bool svgFirst) {
  QStringList patterns;
  QStringList single;
  QString svgFilter;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    const QString extension = QString::fromLatin1(format).toLower();
    patterns << "*." + extension;
    const QString filter = QStringLiteral("%1 image (*.%2)").arg(extension.toUpper(), extension);
    if (extension == "svg") {
      svgFilter = filter;
    } else {
      single << filter;
    }
  }
  QStringList filters;
  if (svgFirst && !svgFilter.isEmpty()) filters << svgFilter;
  filters << QStringLiteral("All pictures (%1)").arg(patterns.join(' '));
  if (!svgFirst && !svgFilter.isEmpty()) single.prepend(svgFilter);
  filters << single << QStringLiteral("All files (*)");
  return filters;
}

// A filter in the "description|patterns|description|patterns" form, the
// patterns separated by ";", as Qt's filter list: "description (patterns)"
// with the patterns separated by blanks.
QStringList QtFilters(const QString& pairedFilter) {
  const QStringList parts = pairedFilter.split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const int bracket = description.indexOf('(');
    if (bracket >= 0) description = description.left(bracket);
    const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    filters << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns);
  }
  return filters;
}

QString WithoutWildcard(const QString& extension) {
  QString plain = extension;
  while (plain.startsWith('*') || plain.startsWith('.')) plain.remove(0, 1);
  return plain;
}

}  // namespace

QString SavePictureFilter() {
  return QStringLiteral(
      "All (*.jpg;*.bmp;*.png;*.gif)|*.jpg;*.bmp;*.png;*.gif|JPEG Image File (*.jpg)|*.jpg|"
      "Bitmaps (*.bmp)|*.bmp|PNG Portable Network Graphics (*.png)|*.png|"
      "GIF Graphics Interchange Format (*.gif)|*.gif");
}

QString DialogPrompts::OpenPictureFile(const QString& folder, const QString& defaultSuffix) {
  const QString suffix = WithoutWildcard(defaultSuffix);
  QFileDialog dialog(parent_, QStringLiteral("Open"), folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(OpenPictureFilters(suffix.compare("svg", Qt::CaseInsensitive) == 0));
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString DialogPrompts::SavePictureFile(const QString& filter, const QString& defaultSuffix,
                                       const QString& fileName) {
  QFileDialog dialog(parent_, QStringLiteral("Save As"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The window asks "Overwrite file?" itself where it wants the question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(QtFilters(filter));
  dialog.setDefaultSuffix(WithoutWildcard(defaultSuffix));
  // A name typed without extension takes the extension of the chosen format;
  // under the "All" filter it takes the default extension.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, defaultSuffix](const QString& chosen) {
    const bool single = chosen.count(QStringLiteral("*.")) == 1;
    const QString extension = FirstExtension(chosen);
    dialog.setDefaultSuffix(single && !extension.isEmpty() ? extension : WithoutWildcard(defaultSuffix));
  });
  if (!fileName.isEmpty()) dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

bool DialogPrompts::ConfirmYesCancel(const QString& question) {
  return QMessageBox::warning(parent_, QStringLiteral("Snipview"), question,
                              QMessageBox::Yes | QMessageBox::Cancel,
                              QMessageBox::Cancel) == QMessageBox::Yes;
}

void DialogPrompts::ShowError(const QString& message) {
  QMessageBox::critical(parent_, QStringLiteral("Snipview"), message, QMessageBox::Ok);
}

void DialogPrompts::ShowInformation(const QString& message) {
  QMessageBox::information(parent_, QStringLiteral("Snipview"), message, QMessageBox::Ok);
}
