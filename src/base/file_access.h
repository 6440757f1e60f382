#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// File names on this system are bytes, not necessarily UTF-8. A path held in
// a QString keeps every byte that is not part of valid UTF-8 as the lone
// surrogate U+DC00 + byte, so that PathBytes(PathFromBytes(b)) == b for any
// bytes b. Every file the program opens is opened through these bytes.
QString PathFromBytes(const QByteArray& bytes);
QByteArray PathBytes(const QString& path);
// The program's arguments, argv[1..argc-1], as paths that keep their bytes.
QStringList ArgumentsFromBytes(int argc, char** argv);

enum class FileKind { Missing, Regular, Directory, Fifo, Device, Socket, Other };

// What the path names, following symbolic links.
FileKind KindOfFile(const QString& path);
inline bool IsRegularFile(const QString& path) { return KindOfFile(path) == FileKind::Regular; }
// "file not found", "it is a folder", "it is a FIFO", ... for anything that
// is not a regular file (empty for a regular file).
QString NotRegularFileReason(FileKind kind);

// Opens a regular file for reading. Anything else (missing, folder, FIFO,
// device, socket) is refused without being opened for reading in a way that
// could block: false, with the reason in |reason|.
bool OpenRegularFileForReading(const QString& path, QFile& file, QString& reason);

// Reads a whole regular file of at most |maxBytes| bytes. False, with the
// reason, when it is not a regular file, cannot be read or is larger.
bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& reason);

// Replaces the file with |bytes| only once they are all written and flushed:
// a temporary file in the same folder (".snipview-" and six letters, so
// that a name the folder can hold always leaves room for it) is written and
// renamed over the path. The path must name a regular file or nothing (a
// folder, FIFO, device or socket is refused, never replaced); a symbolic
// link is refused too, whatever it points to, so that nothing is written
// through a link to a file elsewhere. On failure the old file stays intact,
// no temporary file is left behind, and false is returned with the reason.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& reason);

// Replaces several files that belong together: every temporary file is
// written completely before the first is renamed over its path, so a failed
// write replaces none of them.
bool WriteWholeFiles(const std::vector<std::pair<QString, QByteArray>>& files, QString& reason);
