#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "camera/camera_pipe.h"

// The requests of the webcam application's commands and the result-log
// lines of their replies, shared by the window and the command-line tool.

// Camera controls, then a frame saved to |savePath|.
PipeJson BatchProcessRequest(const QString& savePath);
// A frame saved to |savePath|.
PipeJson SaveImageRequest(const QString& savePath);
// A capture resolution "WxH"; "1920x1080" is asked with a delay of 5 s, as
// its menu entry does.
PipeJson ResolutionRequest(const QString& resolution);
// A frame put on the clipboard.
PipeJson CopyRequest();

// The reply as its JSON text.
QString ReplyText(const PipeJson& reply);

// True when a reply came and its "Status" is a success.
bool IsOkReply(const std::optional<PipeJson>& reply);

// The lines of a copy reply: its JSON text and its "Status" text.
// SnipviewError when the reply has no "Status" text.
QStringList CopyReplyLines(const PipeJson& reply);

// Milliseconds from |sentAtMs| (UptimeMs before sending) to the server's
// handling ("TickCount"). SnipviewError when "TickCount" is not an integer.
qint64 ServerDelayMs(const PipeJson& reply, qint64 sentAtMs);

// What is known of a file at one moment, to tell whether it was written
// since.
struct FileStamp {
  bool exists = false;
  QDateTime modified;
  qint64 size = -1;
};
FileStamp StampOfFile(const QString& path);
// True when |path| exists now and did not exist, or has changed, since
// |before| was taken.
bool WrittenSince(const FileStamp& before, const QString& path);
