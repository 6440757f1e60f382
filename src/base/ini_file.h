#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// One key to write.
struct IniEntry {
  QString section;
  QString key;
  QString value;
};

// Access to one INI file: "[section]" header lines and "key=value" lines.
// Section and key names compare without regard to letter case, sections and
// keys keep their order, and the object keeps no file open: every read reads
// the file (or, while an IniReadScope lives, the snapshot the scope keeps of
// the file unchanged since) and every write rewrites it at once (atomically, through a
// temporary file, so a failed write never leaves a half-written file). Only
// regular files are read or written: a folder, FIFO or device reads as an
// empty file and is never replaced.
// Files are UTF-8 (a byte-order mark is accepted); blanks around names and
// values are ignored. Numbers are read and written with "." whatever the
// user's locale.
class IniFile {
 public:
  explicit IniFile(QString path);

  const QString& Path() const { return path_; }

  QString ReadString(const QString& section, const QString& key,
                     const QString& defaultValue) const;
  // The default when the key is absent or its text is not a 32-bit integer.
  int ReadInteger(const QString& section, const QString& key,
                  int defaultValue) const;
  // The default when the key is absent or its text is not a number.
  double ReadFloat(const QString& section, const QString& key,
                   double defaultValue) const;
  // True when the value reads as an integer other than 0.
  bool ReadBool(const QString& section, const QString& key,
                bool defaultValue) const;
  bool SectionExists(const QString& section) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;

  // Writes throw SnipviewError when the file cannot be written (folder
  // missing, no permission); the file is then left as it was.
  void WriteString(const QString& section, const QString& key,
                   const QString& value);
  // Writes all the entries, in their order, with one rewrite of the file:
  // the same content as writing them one by one, but the file changes once,
  // completely or (on failure) not at all.
  void WriteStrings(const std::vector<IniEntry>& entries);
  // The bytes of a new file after WriteStrings(entries), for callers that
  // write the file together with others.
  static QByteArray NewFileText(const std::vector<IniEntry>& entries);
  void WriteInteger(const QString& section, const QString& key, int value);
  // Writes the general number form ("0.5", "42", "1E-6").
  void WriteFloat(const QString& section, const QString& key, double value);
  void WriteBool(const QString& section, const QString& key, bool value);

 private:
  QString path_;
};

// An INI file read once into an index of its sections and keys, for many
// reads without reading the file again: reads answer as IniFile's would
// have at the moment it was taken (names without regard to case, the first
// of repeated keys, nothing for a file that cannot be read). Taking it reads
// the file once, in time linear in its size.
class IniSnapshot {
 public:
  explicit IniSnapshot(const QString& path);
  // The index of the text of an INI file.
  static IniSnapshot FromBytes(const QByteArray& bytes);

  QString ReadString(const QString& section, const QString& key,
                     const QString& defaultValue) const;
  bool SectionExists(const QString& section) const;
  // As IniFile's ReadSections and ReadSection.
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;

 private:
  IniSnapshot() = default;
  void Open(const QString& section);
  void Add(const QString& key, const QString& value);

  struct Section {
    QString name;       // as first spelt
    QStringList keys;   // each key once, as first spelt, in file order
    QHash<QString, QString> values;  // case-folded key name -> first value
  };
  QList<Section> sections_;             // each section once, in file order
  QHash<QString, qsizetype> byName_;    // case-folded section name -> index
  qsizetype current_ = -1;              // the section being read
};

// While one lives on a thread, IniFile reads on that thread take each file
// from one snapshot of it instead of reading the file at every call, as
// long as the path still names the same file unchanged (same file, size and
// modification time); a file written meanwhile is read again. A command
// holds one for its run, so that a large settings file is read once per
// command however many keys it reads. Scopes may nest.
class IniReadScope {
 public:
  IniReadScope();
  ~IniReadScope();
  IniReadScope(const IniReadScope&) = delete;
  IniReadScope& operator=(const IniReadScope&) = delete;
};
