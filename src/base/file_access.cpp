/*
 * Converts between raw file-name bytes and QString so that any byte sequence survives the round
 * trip, and reads and replaces files through POSIX calls. Bytes that are not valid UTF-8 become
 * one code unit each in U+DC80..U+DCFF, and PathBytes turns those units back into the same bytes.
 * Reading opens the path without blocking and checks on the open descriptor that it is a regular
 * file. Writing puts each new content into a temporary file in the target's folder. The
 * temporaries are renamed over their targets only after every one is written and synced.
 */
#include "base/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The base of the code units that carry undecodable bytes. Bytes below 0x80 always decode, so only
// 0x80..0xFF are ever escaped.
constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at |i| (0 when it is not valid).
int Utf8SequenceLength(const QByteArray& bytes, qsizetype i, char32_t& codePoint) {
  const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  int length = 0;
  char32_t minimum = 0;
  // The lead byte sets the length, the least code point that length may encode, and its payload
  // bits. For "é" as C3 A9, the lead gives 0x03 and the continuation byte makes (0x03 << 6) | 0x29
  // = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the bytes is invalid, so its lead byte is escaped alone.
  if (i + length > bytes.size()) return 0;
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // Refuses overlong forms (C0 80 decodes to 0, which is below 0x80), values past U+10FFFF and
  // encoded surrogates. Every accepted sequence is therefore the only form of its code point.
  if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) return 0;
  return length;
}

// Encodes one code point as 1 to 4 UTF-8 bytes, by the usual bit layout for each range.
void AppendUtf8(QByteArray& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// lstat examines the link itself, not its target.
bool IsSymbolicLink(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A temporary name beside |path|, short enough for any file name the
// folder can hold: the folder part of the path and a name of 16 bytes.
QByteArray TemporaryTemplate(const QByteArray& path) {
  // With no slash, lastIndexOf gives -1 and the template lands in the current folder; mkstemp
  // later replaces the six X's.
  const qsizetype slash = path.lastIndexOf('/');
  return path.left(slash + 1) + ".snipview-XXXXXX";
}

mode_t NewFileMode(const QByteArray& path) {
  struct stat info {};
  // An existing file keeps its permission bits. A new one gets 0666 less the umask. The umask can
  // only be read by setting it, so it is set back at once.
  if (::stat(path.constData(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.constData() + written, bytes.size() - written);
    // A write cut short by a signal is retried. A zero count sets ENOSPC so the caller's reason
    // has a cause.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = ENOSPC;
      return false;
    }
    written += count;
  }
  return true;
}

}  // namespace

QString PathFromBytes(const QByteArray& bytes) {
  QString path;
  path.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    char32_t codePoint = 0;
    const int length = Utf8SequenceLength(bytes, i, codePoint);
    if (length == 0) {
      // A byte that starts no valid sequence is escaped alone, and decoding resumes at the next
      // byte. For example, a lone 0xFF becomes U+DCFF.
      path += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
      ++i;
      continue;
    }
    path += QString::fromUcs4(&codePoint, 1);
    i += length;
  }
  return path;
}

QByteArray PathBytes(const QString& path) {
  QByteArray bytes;
  bytes.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t unit = path[i].unicode();
    // A surrogate pair is one code point and is written as four bytes. An escape unit becomes its
    // single raw byte. Any other unit is written as UTF-8.
    if (QChar::isHighSurrogate(unit) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
      AppendUtf8(bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      bytes += static_cast<char>(unit - kEscapeBase);
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

QStringList ArgumentsFromBytes(int argc, char** argv) {
  QStringList arguments;
  // Starts at 1 to skip the program's own name.
  for (int i = 1; i < argc; ++i) arguments << PathFromBytes(QByteArray(argv[i]));
  return arguments;
}

FileKind KindOfFile(const QString& path) {
  struct stat info {};
  // stat follows symbolic links, so a link reports its target's kind. An empty path is Missing
  // without any system call.
  if (path.isEmpty() || ::stat(PathBytes(path).constData(), &info) != 0) return FileKind::Missing;
  if (S_ISREG(info.st_mode)) return FileKind::Regular;
  if (S_ISDIR(info.st_mode)) return FileKind::Directory;
  if (S_ISFIFO(info.st_mode)) return FileKind::Fifo;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return FileKind::Device;
  if (S_ISSOCK(info.st_mode)) return FileKind::Socket;
  return FileKind::Other;
}

QString NotRegularFileReason(FileKind kind) {
  switch (kind) {
    case FileKind::Regular: return {};
    case FileKind::Missing: return QStringLiteral("file not found");
    case FileKind::Directory: return QStringLiteral("it is a folder, not a file");
    case FileKind::Fifo: return QStringLiteral("it is a FIFO (named pipe), not a regular file");
    case FileKind::Device: return QStringLiteral("it is a device, not a regular file");
    case FileKind::Socket: return QStringLiteral("it is a socket, not a regular file");
    case FileKind::Other: break;
  }
  return QStringLiteral("it is not a regular file");
}

bool OpenRegularFileForReading(const QString& path, QFile& file, QString& reason) {
  // Opened without blocking, so that a FIFO without a writer cannot hang the
  // program, and checked on the open descriptor, so that nothing can swap
  // the file in between.
  const int fd = ::open(PathBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT gets the plain not-found text; other failures carry the system's message.
    reason = errno == ENOENT ? NotRegularFileReason(FileKind::Missing) : SystemError();
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    // The reason comes from a fresh stat of the path, which names the kind of thing found there.
    reason = NotRegularFileReason(KindOfFile(path));
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Blocking mode was restored just above so that reads wait normally. On success QFile owns the
  // descriptor and closes it; on failure it is closed here.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    reason = file.errorString();
    return false;
  }
  return true;
}

bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& reason) {
  QFile file;
  if (!OpenRegularFileForReading(path, file, reason)) return false;
  // The size is checked before reading, so a file over the limit is never loaded.
  if (file.size() > maxBytes) {
    reason = QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
    return false;
  }
  bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    reason = file.errorString();
    return false;
  }
  return true;
}

namespace {

// Writes |bytes| to a new temporary file beside the path's target and
// returns its name, or an empty name with the reason.
QByteArray WriteTemporary(const QString& path, const QByteArray& bytes, QString& reason) {
  const FileKind kind = KindOfFile(path);
  // A missing target will be created; an existing one must be a regular file.
  if (kind != FileKind::Missing && kind != FileKind::Regular) {
    reason = NotRegularFileReason(kind);
    return {};
  }
  const QByteArray target = PathBytes(path);
  if (target.isEmpty()) {
    reason = QStringLiteral("no file name given");
    return {};
  }
  if (IsSymbolicLink(target)) {
    reason = QStringLiteral("it is a symbolic link; files are never written through a link");
    return {};
  }
  QByteArray temporary = TemporaryTemplate(target);
  // mkstemp creates the file under a unique name and opens it, filling in the template in place.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    reason = SystemError();
    return {};
  }
  // The mode is set before any content is written, so the final file gets the target's
  // permissions. fsync makes the bytes durable before the rename that publishes them. The steps
  // stop at the first failure, and its errno becomes the reason.
  bool ok = ::fchmod(fd, NewFileMode(target)) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) reason = SystemError();
  // A close failure counts only when every step before it succeeded, so the first reason is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = SystemError();
  }
  if (!ok) {
    ::unlink(temporary.constData());
    return {};
  }
  return temporary;
}

}  // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& reason) {
  // A single file goes through the same write-then-rename path as a set of files.
  return WriteWholeFiles({{path, bytes}}, reason);
}

bool WriteWholeFiles(const std::vector<std::pair<QString, QByteArray>>& files, QString& reason) {
  std::vector<QByteArray> temporaries;
  const auto dropTemporaries = [&] {
    for (const QByteArray& t : temporaries) ::unlink(t.constData());
  };
  // Every file is written before any rename, so a failure in this loop leaves all targets
  // untouched.
  for (const auto& [path, bytes] : files) {
    const QByteArray temporary = WriteTemporary(path, bytes, reason);
    if (temporary.isEmpty()) {
      dropTemporaries();
      return false;
    }
    temporaries.push_back(temporary);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (::rename(temporaries[i].constData(), PathBytes(files[i].first).constData()) != 0) {
      // The reason is taken before unlinking so that the rename's errno is not overwritten.
      // Temporaries already renamed no longer exist under their own names and are dropped from the
      // list. The targets they replaced stay replaced.
      reason = SystemError();
      temporaries.erase(temporaries.begin(), temporaries.begin() + i);
      dropTemporaries();
      return false;
    }
  }
  return true;
}
