#include "colourchart/default_settings.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "base/file_access.h"
#include "base/ini_file.h"
#include "colourchart/default_settings_text.h"
#include "imaging/image_file.h"

namespace {

struct SectionBlock {
  QString name;
  QList<QByteArray> lines;  // the header and what follows it, no line ends
};

// The sections of the shipped settings, each from its header to the next,
// blank lines at its end left out. Comments before the first header belong
// to no section and are not copied.
std::vector<SectionBlock> ShippedSections() {
  std::vector<SectionBlock> blocks;
  for (QByteArray line : DefaultChartSettings().split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const QByteArray text = line.trimmed();
    if (text.startsWith('[') && text.endsWith(']')) {
      blocks.push_back({QString::fromUtf8(text.mid(1, text.size() - 2)).trimmed(), {}});
    }
    if (!blocks.empty()) blocks.back().lines.append(line);
  }
  for (SectionBlock& block : blocks)
    while (!block.lines.isEmpty() && block.lines.last().trimmed().isEmpty()) block.lines.removeLast();
  return blocks;
}

QByteArray ReadExisting(const QString& path) {
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(path, file, reason)) return {};
  return file.readAll();
}

}  // namespace

QByteArray DefaultChartSettings() { return QByteArray(kDefaultSettingsText); }

QStringList AddMissingChartSections(const QString& settingsFile) {
  QByteArray content = ReadExisting(settingsFile);
  const IniSnapshot ini = IniSnapshot::FromBytes(content);
  // New lines take the file's line ends; a new file gets CR LF, as every
  // INI file the program creates.
  const qsizetype firstNewline = content.indexOf('\n');
  const QByteArray lineEnd = firstNewline > 0 && content[firstNewline - 1] == '\r' ? "\r\n"
                             : firstNewline >= 0                                    ? "\n"
                                                                                    : "\r\n";
  QStringList added;
  QByteArray addition;
  for (const SectionBlock& block : ShippedSections()) {
    if (ini.SectionExists(block.name)) continue;
    added << block.name;
    if (!content.isEmpty() || !addition.isEmpty()) addition += lineEnd;
    for (const QByteArray& line : block.lines) addition += line + lineEnd;
  }
  if (added.isEmpty()) return added;
  if (!content.isEmpty() && !content.endsWith('\n')) content += lineEnd;
  WriteFileAtomically(settingsFile, content + addition);
  return added;
}
