#include "base/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/file_access.h"
#include "base/numbers.h"

// The file is handled as a list of raw lines, each with its own line end, so
// that a rewrite reproduces every line it does not change byte for byte. Only
// the line holding the written key is rebuilt, and new lines are inserted
// whole.

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// Files created here use CR LF: result files are exchanged with Windows
// tools, which write and expect that form.
const QByteArray kNewFileLineEnd("\r\n");

struct Line {
  enum Kind { kOther, kSection, kKey };

  QByteArray text;  // the raw bytes without the line end
  QByteArray end;   // "\r\n", "\n", "\r", or empty for a last line without one
  Kind kind = kOther;
  QString name;   // section or key name, blanks removed
  QString value;  // key value, blanks removed
};

// What a line means: its kind, and the names and value it holds.
struct LineMeaning {
  Line::Kind kind = Line::kOther;
  QString name;
  QString value;
};

// Comments, blank lines and anything else that is neither a header nor a key
// line stay kOther. Key lines before the first header are kept as kOther too,
// since they belong to no section (see Document::Parse).
LineMeaning Classify(QByteArrayView bytes) {
  const QString text = QString::fromUtf8(bytes).trimmed();
  if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#')) return {};
  if (text.startsWith(u'[') && text.endsWith(u']'))
    return {Line::kSection, text.mid(1, text.size() - 2).trimmed(), {}};
  // The text is trimmed, so a "=" at a position above 0 has a name before it.
  const qsizetype equals = text.indexOf(u'=');
  if (equals > 0) return {Line::kKey, text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
  return {};
}

void Classify(Line& line) {
  LineMeaning meaning = Classify(QByteArrayView(line.text));
  line.kind = meaning.kind;
  line.name = std::move(meaning.name);
  line.value = std::move(meaning.value);
}

// Calls visit(text, end) for every line of |bytes| from |pos| on: a line
// ends in LF, CR LF or a lone CR (old Macintosh files), and |end| is empty
// for a last line without one.
template <typename Visit>
void ForEachRawLine(const QByteArray& bytes, qsizetype pos, Visit visit) {
  while (pos < bytes.size()) {
    qsizetype textEnd = pos;
    while (textEnd < bytes.size() && bytes[textEnd] != '\n' && bytes[textEnd] != '\r') ++textEnd;
    qsizetype next = textEnd;
    if (textEnd < bytes.size()) {
      const bool crLf = bytes[textEnd] == '\r' && textEnd + 1 < bytes.size() && bytes[textEnd + 1] == '\n';
      next = textEnd + (crLf ? 2 : 1);
    }
    visit(QByteArrayView(bytes).sliced(pos, textEnd - pos), QByteArrayView(bytes).sliced(textEnd, next - textEnd));
    pos = next;
  }
}

bool SameName(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

struct Document {
  QByteArray bom;
  QList<Line> lines;
  QByteArray lineEnd = kNewFileLineEnd;  // style for lines added by a write

  static Document Parse(const QByteArray& bytes) {
    Document doc;
    qsizetype pos = 0;
    if (bytes.startsWith(kBom)) {
      doc.bom = kBom;
      pos = kBom.size();
    }
    bool lineEndSeen = false;
    bool inSection = false;
    ForEachRawLine(bytes, pos, [&](QByteArrayView text, QByteArrayView end) {
      Line line;
      line.text = text.toByteArray();
      line.end = end.toByteArray();
      if (!lineEndSeen && !end.isEmpty()) {
        doc.lineEnd = line.end;
        lineEndSeen = true;
      }
      Classify(line);
      if (line.kind == Line::kSection) inSection = true;
      if (line.kind == Line::kKey && !inSection) line.kind = Line::kOther;
      doc.lines.append(std::move(line));
    });
    return doc;
  }

  QByteArray Serialize() const {
    QByteArray bytes = bom;
    for (const Line& line : lines) bytes += line.text + line.end;
    return bytes;
  }

  // Calls visit(index, line) for every key line of the section. A header that
  // repeats an earlier section name continues that section.
  template <typename Visit>
  void ForEachKey(const QString& section, Visit visit) const {
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      if (line.kind == Line::kSection) {
        inSection = SameName(line.name, section);
      } else if (inSection && line.kind == Line::kKey) {
        visit(i, line);
      }
    }
  }

  // Index of the first line holding the key (the one reads return), or -1.
  qsizetype FindKey(const QString& section, const QString& key) const {
    qsizetype found = -1;
    ForEachKey(section, [&](qsizetype i, const Line& line) {
      if (found < 0 && SameName(line.name, key)) found = i;
    });
    return found;
  }

  qsizetype FindSection(const QString& section) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == Line::kSection && SameName(lines[i].name, section))
        return i;
    }
    return -1;
  }

  void Insert(qsizetype index, const QByteArray& text) {
    // The line before the new one may be a last line without a line end.
    if (index > 0 && lines[index - 1].end.isEmpty())
      lines[index - 1].end = lineEnd;
    Line line;
    line.text = text;
    line.end = lineEnd;
    Classify(line);  // later changes of the same document find it
    lines.insert(index, line);
  }

  void Set(const QString& section, const QString& key, const QString& value) {
    const QByteArray valueBytes = value.toUtf8();
    const qsizetype existing = FindKey(section, key);
    if (existing >= 0) {
      // Keep the name as spelled in the file and the blanks up to the value.
      QByteArray& text = lines[existing].text;
      qsizetype valueStart = text.indexOf('=') + 1;
      while (valueStart < text.size() &&
             (text[valueStart] == ' ' || text[valueStart] == '\t'))
        ++valueStart;
      text = text.left(valueStart) + valueBytes;
      lines[existing].value = value.trimmed();
      return;
    }
    const QByteArray keyLine = key.toUtf8() + '=' + valueBytes;
    const qsizetype header = FindSection(section);
    if (header >= 0) {
      // After the section's last key line, or right after its header when
      // it has no keys; comments and blank lines that follow stay below.
      qsizetype after = header;
      ForEachKey(section, [&](qsizetype i, const Line&) { after = i; });
      Insert(after + 1, keyLine);
      return;
    }
    Insert(lines.size(), '[' + section.toUtf8() + ']');
    Insert(lines.size(), keyLine);
  }
};

QString ShownPath(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void ThrowWriteError(const QString& path, const QString& reason) {
  throw SnipviewError(QStringLiteral("Cannot write the file \"%1\": %2")
                          .arg(ShownPath(path), reason));
}

// Reads never fail: whatever cannot be read (a missing file, but also a
// folder, FIFO or device, which are never read) counts as an empty file.
QByteArray ReadBytes(const QString& path) {
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(path, file, reason)) return {};
  return file.readAll();
}

// What tells one state of a file from another: the file itself, its size
// and its modification time.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::optional<FileStamp> StampOf(const QString& path) {
  struct stat info {};
  if (::stat(PathBytes(path).constData(), &info) != 0) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// The snapshots the IniReadScopes of this thread keep, by path.
struct ReadCache {
  int scopes = 0;
  std::map<QString, std::pair<FileStamp, std::shared_ptr<const IniSnapshot>>> files;
};
thread_local ReadCache readCache;

// The file's snapshot: the one kept while a scope lives and the file is
// unchanged, otherwise read now.
std::shared_ptr<const IniSnapshot> SnapshotOf(const QString& path) {
  const std::optional<FileStamp> stamp = readCache.scopes > 0 ? StampOf(path) : std::nullopt;
  if (!stamp) return std::make_shared<const IniSnapshot>(path);
  auto& kept = readCache.files[path];
  if (!kept.second || !(kept.first == *stamp)) kept = {*stamp, std::make_shared<const IniSnapshot>(path)};
  return kept.second;
}

// Loads the file for a change. Unlike ReadBytes, an existing file that cannot be
// read is an error here, since rewriting it would lose its content, and so
// is anything but a regular file, which is never replaced.
Document LoadForWrite(const QString& path) {
  const FileKind kind = KindOfFile(path);
  if (kind == FileKind::Missing) return {};
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(path, file, reason)) ThrowWriteError(path, reason);
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    ThrowWriteError(path, QStringLiteral("the existing file cannot be read (%1)")
                              .arg(file.errorString()));
  }
  return Document::Parse(bytes);
}

// The new content replaces the old file only when it was written
// completely; see WriteWholeFile.
void Save(const QString& path, const QByteArray& bytes) {
  QString reason;
  if (!WriteWholeFile(path, bytes, reason)) ThrowWriteError(path, reason);
}

// Names that the file could not hold as given are refused: they would read
// back as something else or break the line structure.
void CheckNames(const QString& path, const QString& section, const QString& key) {
  const auto hasLineBreak = [](const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
  };
  if (hasLineBreak(section)) {
    ThrowWriteError(path, QStringLiteral("the section name \"%1\" contains a line break")
                              .arg(section));
  }
  if (key.isEmpty() || key.contains(u'=') || hasLineBreak(key) ||
      key.startsWith(u';') || key.startsWith(u'#') || key.startsWith(u'[')) {
    ThrowWriteError(path, QStringLiteral("\"%1\" cannot be used as a key name")
                              .arg(key));
  }
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

IniSnapshot::IniSnapshot(const QString& path) : IniSnapshot(FromBytes(ReadBytes(path))) {}

IniSnapshot IniSnapshot::FromBytes(const QByteArray& bytes) {
  IniSnapshot index;
  ForEachRawLine(bytes, bytes.startsWith(kBom) ? kBom.size() : 0, [&](QByteArrayView text, QByteArrayView) {
    const LineMeaning line = Classify(text);
    if (line.kind == Line::kSection) index.Open(line.name);
    // Key lines before the first header belong to no section.
    if (line.kind == Line::kKey && index.current_ >= 0) index.Add(line.name, line.value);
  });
  return index;
}

// A header opens its section, or continues it when it repeats an earlier
// name.
void IniSnapshot::Open(const QString& section) {
  const QString folded = section.toCaseFolded();
  current_ = byName_.value(folded, sections_.size());
  if (current_ == sections_.size()) {
    sections_.append(Section{section, {}, {}});
    byName_.insert(folded, current_);
  }
}

// A key line adds its key to the open section unless the section has it
// already: the first of repeated keys is the one reads return.
void IniSnapshot::Add(const QString& key, const QString& value) {
  Section& open = sections_[current_];
  const QString folded = key.toCaseFolded();
  if (open.values.contains(folded)) return;
  open.values.insert(folded, value);
  open.keys.append(key);
}

QString IniSnapshot::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
  const qsizetype index = byName_.value(section.trimmed().toCaseFolded(), -1);
  if (index < 0) return defaultValue;
  return sections_[index].values.value(key.trimmed().toCaseFolded(), defaultValue);
}

bool IniSnapshot::SectionExists(const QString& section) const {
  return byName_.contains(section.trimmed().toCaseFolded());
}

QStringList IniSnapshot::ReadSections() const {
  QStringList names;
  for (const Section& section : sections_) names.append(section.name);
  return names;
}

QStringList IniSnapshot::ReadSection(const QString& section) const {
  const qsizetype index = byName_.value(section.trimmed().toCaseFolded(), -1);
  return index < 0 ? QStringList() : sections_[index].keys;
}

IniReadScope::IniReadScope() { ++readCache.scopes; }

IniReadScope::~IniReadScope() {
  if (--readCache.scopes == 0) readCache.files.clear();
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
  return SnapshotOf(path_)->ReadString(section, key, defaultValue);
}

int IniFile::ReadInteger(const QString& section, const QString& key,
                         int defaultValue) const {
  int value = 0;
  return ParseInt32(ReadString(section, key, QString()), value) ? value
                                                                : defaultValue;
}

double IniFile::ReadFloat(const QString& section, const QString& key,
                          double defaultValue) const {
  double value = 0;
  return ParseDouble(ReadString(section, key, QString()), value) ? value
                                                                 : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key,
                       bool defaultValue) const {
  int value = 0;
  return ParseInt32(ReadString(section, key, QString()), value) ? value != 0
                                                                : defaultValue;
}

bool IniFile::SectionExists(const QString& section) const { return SnapshotOf(path_)->SectionExists(section); }

QStringList IniFile::ReadSections() const { return SnapshotOf(path_)->ReadSections(); }

QStringList IniFile::ReadSection(const QString& section) const { return SnapshotOf(path_)->ReadSection(section); }

void IniFile::WriteString(const QString& section, const QString& key,
                          const QString& value) {
  WriteStrings({IniEntry{section, key, value}});
}

namespace {

void SetAll(Document& doc, const QString& path, const std::vector<IniEntry>& entries) {
  for (const IniEntry& entry : entries) {
    const QString sectionName = entry.section.trimmed();
    const QString keyName = entry.key.trimmed();
    CheckNames(path, sectionName, keyName);
    // Values are single lines; a line break inside one becomes a blank.
    QString singleLine = entry.value;
    singleLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    singleLine.replace(u'\r', u' ');
    singleLine.replace(u'\n', u' ');
    doc.Set(sectionName, keyName, singleLine);
  }
}

}  // namespace

void IniFile::WriteStrings(const std::vector<IniEntry>& entries) {
  Document doc = LoadForWrite(path_);
  SetAll(doc, path_, entries);
  readCache.files.erase(path_);
  Save(path_, doc.Serialize());
}

QByteArray IniFile::NewFileText(const std::vector<IniEntry>& entries) {
  Document doc;
  SetAll(doc, QString(), entries);
  return doc.Serialize();
}

void IniFile::WriteInteger(const QString& section, const QString& key,
                           int value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteFloat(const QString& section, const QString& key,
                         double value) {
  WriteString(section, key, FormatGeneral(value));
}

void IniFile::WriteBool(const QString& section, const QString& key,
                        bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
