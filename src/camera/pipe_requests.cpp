/*
 * Builds the JSON requests for the webcam application's commands and turns its replies into
 * result-log lines and checks. Each builder starts from an empty ordered object, so members go out
 * in the order they are set here. The FileStamp pair is meant to be taken before a request and
 * compared after it, to tell whether the server wrote the file.
 */
#include "camera/pipe_requests.h"

#include <QFileInfo>

#include "base/error.h"

PipeJson BatchProcessRequest(const QString& savePath) {
  PipeJson request = PipeJson::object();
  request["command"] = "BATCH_PROCESS";
  request["Exposure"] = -5;
  request["Focus"] = 10;
  request["Brightness"] = 128;
  request["delay_seconds"] = 1;
  request["save_path"] = savePath.toStdString();
  request["save file"] = true;
  return request;
}

PipeJson SaveImageRequest(const QString& savePath) {
  PipeJson request = PipeJson::object();
  request["command"] = "BATCH_PROCESS";
  request["save_path"] = savePath.toStdString();
  request["save file"] = true;
  return request;
}

PipeJson ResolutionRequest(const QString& resolution) {
  PipeJson request = PipeJson::object();
  request["command"] = "BATCH_PROCESS";
  request["Resolution"] = resolution.toStdString();
  if (resolution == "1920x1080") request["delay_seconds"] = 5;
  return request;
}

PipeJson CopyRequest() {
  PipeJson request = PipeJson::object();
  request["command"] = "COPY";
  return request;
}

QString ReplyText(const PipeJson& reply) { return QString::fromStdString(PipeJsonText(reply)); }

bool IsOkReply(const std::optional<PipeJson>& reply) {
  if (!reply) return false;
  const std::optional<std::string> status = ReplyStatus(*reply);
  return status && IsOkStatus(*status);
}

QStringList CopyReplyLines(const PipeJson& reply) {
  const std::optional<std::string> status = ReplyStatus(reply);
  // A reply without a string "Status" raises instead of giving a shorter list, so a caller always
  // gets exactly two lines.
  if (!status) throw SnipviewError(QStringLiteral("The camera reply has no \"Status\" text."));
  return {ReplyText(reply), QString::fromStdString(*status)};
}

qint64 ServerDelayMs(const PipeJson& reply, qint64 sentAtMs) {
  const auto tick = reply.find("TickCount");
  if (tick == reply.end() || !tick->is_number_integer())
    throw SnipviewError(QStringLiteral("The camera reply has no integer \"TickCount\"."));
  // Both values count milliseconds on the monotonic clock: a TickCount of 10500 with sentAtMs
  // 10480 gives 20; a negative difference is returned as it is.
  return tick->get<qint64>() - sentAtMs;
}

FileStamp StampOfFile(const QString& path) {
  const QFileInfo info(path);
  // A missing path or a folder gives the default stamp: exists false, a null time and size -1.
  if (!info.isFile()) return {};
  return {true, info.lastModified(), info.size()};
}

bool WrittenSince(const FileStamp& before, const QString& path) {
  const FileStamp now = StampOfFile(path);
  if (!now.exists) return false;
  // A file with the same time and size as before counts as unwritten, so a rewrite that keeps both
  // is not seen.
  return !before.exists || now.modified != before.modified || now.size != before.size;
}
