// snipview-cli commands of the camera: the webcam application's control pipe.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/ini_file.h"
#include "base/settings_location.h"
#include "camera/pipe_requests.h"
#include "cli/cli.h"

namespace {

// The program's settings file (beside the executable, as the window's), or
// --settings FILE.
QString PipeSettingsFile(const CliRequest& request) {
  if (!request.settingsFile.isEmpty()) return request.settingsFile;
  return ProgramSettingsFiles(QDir(QCoreApplication::applicationDirPath()).filePath("snipview")).settingsPath;
}

int ReplyTimeoutMs(const CliRequest& request) {
  const QString path = PipeSettingsFile(request);
  if (!QFileInfo(path).isFile()) return kPipeReplyTimeoutMs;
  const int timeout = IniFile(path).ReadInteger("IPC pipe", "reply_timeout_ms", kPipeReplyTimeoutMs);
  return timeout > 0 ? timeout : kPipeReplyTimeoutMs;
}

PipeJson RequestOf(const CliRequest& request, const QString& savePath) {
  const QString what = request.arguments.at(0);
  const bool needsSize = what == "resolution";
  if (request.arguments.size() != (needsSize ? 2 : 1))
    throw CliUsageError("usage: snipview-cli pipe batch|save|resolution WxH|copy");
  if (what == "batch") return BatchProcessRequest(savePath);
  if (what == "save") return SaveImageRequest(savePath);
  if (what == "copy") return CopyRequest();
  if (needsSize) {
    static const QRegularExpression size(QStringLiteral("^[1-9]\\d{0,5}x[1-9]\\d{0,5}$"));
    if (!size.match(request.arguments.at(1)).hasMatch())
      throw CliUsageError("pipe resolution needs WxH, such as 1920x1080, got \"" + request.arguments.at(1) + "\"");
    return ResolutionRequest(request.arguments.at(1));
  }
  throw CliUsageError("pipe: unknown request \"" + what + "\" (batch, save, resolution WxH or copy)");
}

// The reply lines as the window logs them; a copy reply also gives the
// milliseconds from sending to the server's handling.
QStringList ReplyLines(const QString& what, const PipeJson& reply, qint64 sentAtMs) {
  if (what == "batch") return {"[Client] Result: " + ReplyText(reply)};
  if (what != "copy") return {ReplyText(reply)};
  QStringList lines = CopyReplyLines(reply);
  if (IsOkReply(reply)) lines << QString::number(ServerDelayMs(reply, sentAtMs));
  return lines;
}

CliResult RunPipe(const CliRequest& request) {
  const QString savePath = QDir(QCoreApplication::applicationDirPath()).filePath("image1.jpg");
  const PipeJson pipeRequest = RequestOf(request, savePath);
  const QString name = request.HasOption("--pipe") ? request.Option("--pipe") : kCameraPipeName;
  const QString what = request.arguments.at(0);

  CliResult result;
  result.values["request"] = pipeRequest;
  const FileStamp before = StampOfFile(savePath);
  const qint64 sentAtMs = UptimeMs();
  const std::optional<PipeJson> reply = CallCameraPipe(name, pipeRequest, ReplyTimeoutMs(request));
  if (!reply) {
    result.ok = false;
    result.failure = "no usable reply from \"" + name + "\" (the exchange failed or the reply is not a JSON object)";
    result.values["reply"] = nullptr;
    return result;
  }
  result.values["reply"] = *reply;
  result.lines = ReplyLines(what, *reply, sentAtMs);
  result.ok = IsOkReply(reply);
  if (!result.ok) result.failure = "the reply is not OK";
  if (result.ok && (what == "batch" || what == "save"))
    result.values["saved"] = WrittenSince(before, savePath) ? nlohmann::ordered_json(savePath.toStdString()) : nullptr;
  return result;
}

}  // namespace

std::vector<CliCommand> CameraCliCommands() {
  return {
      {"pipe", "batch|save|resolution WxH|copy",
       "send one request to the webcam application's pipe (--pipe NAME) and print its reply", 1, 2, {}, {"--pipe"},
       RunPipe},
  };
}
