// snipview-cli commands of the camera: the webcam application's control
// pipe, and the USB cameras' devices, formats and single frames.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "base/ini_file.h"
#include "base/settings_location.h"
#include "camera/pipe_requests.h"
#include "camera/video_capture.h"
#include "cli/cli.h"
#include "imaging/image_file.h"

namespace {

// The program's settings file (beside the executable, as the window's), or
// --settings FILE.
QString PipeSettingsFile(const CliRequest& request) {
  // --settings wins even when that file does not exist; otherwise the path comes from
  // ProgramSettingsFiles for "snipview" in the executable's folder.
  if (!request.settingsFile.isEmpty()) return request.settingsFile;
  return ProgramSettingsFiles(QDir(QCoreApplication::applicationDirPath()).filePath("snipview")).settingsPath;
}

// Reads reply_timeout_ms from the [IPC pipe] section. A path that is not a regular file, a missing
// key (the default is passed to ReadInteger) or a value of zero or below all give
// kPipeReplyTimeoutMs. For example, 2500 gives 2500 and 0 gives the default.
int ReplyTimeoutMs(const CliRequest& request) {
  const QString path = PipeSettingsFile(request);
  if (!QFileInfo(path).isFile()) return kPipeReplyTimeoutMs;
  const int timeout = IniFile(path).ReadInteger("IPC pipe", "reply_timeout_ms", kPipeReplyTimeoutMs);
  return timeout > 0 ? timeout : kPipeReplyTimeoutMs;
}

// The argument count is checked before the word itself: resolution needs exactly two arguments and
// every other word exactly one. So "save 640x480" gets the usage message, and an unknown single
// word reaches the last throw.
PipeJson RequestOf(const CliRequest& request, const QString& savePath) {
  const QString what = request.arguments.at(0);
  const bool needsSize = what == "resolution";
  if (request.arguments.size() != (needsSize ? 2 : 1))
    throw CliUsageError("usage: snipview-cli pipe batch|save|resolution WxH|copy");
  if (what == "batch") return BatchProcessRequest(savePath);
  if (what == "save") return SaveImageRequest(savePath);
  if (what == "copy") return CopyRequest();
  if (needsSize) {
    // Each side has one to six digits and no leading zero, so "1920x1080" passes while "0x480",
    // "1920X1080" and "1920x1080x" fail; the static pattern is compiled once.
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
  // A batch reply is prefixed as in the window's log, save and resolution replies print their text
  // alone, and a copy reply gives its lines plus the delay only when it is OK.
  if (what == "batch") return {"[Client] Result: " + ReplyText(reply)};
  if (what != "copy") return {ReplyText(reply)};
  QStringList lines = CopyReplyLines(reply);
  if (IsOkReply(reply)) lines << QString::number(ServerDelayMs(reply, sentAtMs));
  return lines;
}

CliResult RunPipe(const CliRequest& request) {
  // The path is fixed as image1.jpg beside the executable; the batch and save requests carry it,
  // and the "saved" value below checks it.
  const QString savePath = QDir(QCoreApplication::applicationDirPath()).filePath("image1.jpg");
  const PipeJson pipeRequest = RequestOf(request, savePath);
  const QString name = request.HasOption("--pipe") ? request.Option("--pipe") : kCameraPipeName;
  const QString what = request.arguments.at(0);

  CliResult result;
  result.values["request"] = pipeRequest;
  // The stamp is taken before sending, so a file left by an earlier run is not reported as saved
  // unless it changes during this exchange.
  const FileStamp before = StampOfFile(savePath);
  // Taken just before the call; only a copy reply uses it, to work out the server's delay.
  const qint64 sentAtMs = UptimeMs();
  const std::optional<PipeJson> reply = CallCameraPipe(name, pipeRequest, ReplyTimeoutMs(request));
  // Without a reply the run fails, and "reply" is null while "request" still shows what was sent.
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
  // "saved" holds the path only when the file was written since the stamp; an OK reply with an
  // unchanged file gives null.
  if (result.ok && (what == "batch" || what == "save"))
    result.values["saved"] = WrittenSince(before, savePath) ? nlohmann::ordered_json(savePath.toStdString()) : nullptr;
  return result;
}

// ---------------------------------------------------------------- cameras

// How long a snapshot waits for the camera's first frame.
constexpr int kFirstFrameTimeoutMs = 5000;

// The formats a --source stand-in offers.
const char* const kStandInCaps =
    "video/x-raw,format=I420,width=320,height=240,framerate=30/1; "
    "video/x-raw,format=I420,width=640,height=480,framerate=30/1; "
    "video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1";

// The system's cameras, or the --source element standing in for one.
std::unique_ptr<VideoCapture> CaptureOf(const CliRequest& request) {
  // GStreamer must be initialised before any VideoCapture is made; a failure becomes a usage error
  // with the library's reason.
  QString reason;
  if (!VideoCapture::Initialise(&reason)) throw CliUsageError("GStreamer cannot start: " + reason);
  if (!request.HasOption("--source")) return std::make_unique<VideoCapture>();
  // An empty refusal means the --source element is accepted; any text is the reason it is not.
  if (const QString refusal = StandInRefusal(request.Option("--source")); !refusal.isEmpty())
    throw CliUsageError("--source: " + refusal);
  // The --source element replaces the system's cameras: it appears as one device, "Test Source",
  // offering the three formats of kStandInCaps.
  return std::make_unique<VideoCapture>(CaptureStandIn{request.Option("--source"), {"Test Source"}, kStandInCaps});
}

// The devices as the camera window lists them: a repeated name carries its
// number.
std::vector<std::pair<VideoDeviceEntry, QString>> DeviceLines(const VideoCapture& capture) {
  // Each name is numbered by how many earlier entries share it, ignoring case. For example, "USB
  // Cam" then "usb cam" give the lines "USB Cam" and "usb cam(1)", with duplicate indexes 0 and 1.
  // That index is passed back when formats are listed, to tell the two devices apart.
  std::vector<std::pair<VideoDeviceEntry, QString>> devices;
  for (const QString& name : capture.EnumerateVideoInputs()) {
    const int n = int(std::count_if(devices.begin(), devices.end(),
                                    [&](const auto& d) { return d.first.name.compare(name, Qt::CaseInsensitive) == 0; }));
    devices.push_back({{name, n}, n == 0 ? name : name + QString::asprintf("(%d)", n)});
  }
  return devices;
}

// The formats of a device as the window lists them, each line once.
std::vector<VideoFormatEntry> DistinctFormats(const VideoCapture& capture, const VideoDeviceEntry& device) {
  // A listing that fails yields no formats. Duplicates are judged by their FormatLine text, so
  // only the first entry with a given line is kept, and the device's order is preserved.
  std::vector<VideoFormatEntry> formats;
  QStringList lines;
  for (const VideoFormatEntry& format : capture.ListVideoFormats(device.name, device.duplicateIndex).value_or(
           std::vector<VideoFormatEntry>{})) {
    if (lines.contains(FormatLine(format))) continue;
    lines << FormatLine(format);
    formats.push_back(format);
  }
  return formats;
}

// Each device line is followed by its formats, indented by two spaces, and the JSON mirrors this.
// fps is null when FramesPerSecond is zero or below.
CliResult RunCameraList(const CliRequest& request) {
  const std::unique_ptr<VideoCapture> capture = CaptureOf(request);
  CliResult result;
  result.values["devices"] = nlohmann::ordered_json::array();
  for (const auto& [device, line] : DeviceLines(*capture)) {
    result.lines << line;
    nlohmann::ordered_json formats = nlohmann::ordered_json::array();
    for (const VideoFormatEntry& format : DistinctFormats(*capture, device)) {
      result.lines << "  " + FormatLine(format);
      formats.push_back({{"line", FormatLine(format).toStdString()},
                         {"type", format.formatType.toStdString()},
                         {"fourcc", format.fourcc.toStdString()},
                         {"width", format.width},
                         {"height", format.height},
                         {"fps", NumberOrNull(FramesPerSecond(format) > 0 ? std::optional<double>(FramesPerSecond(format))
                                                                          : std::nullopt)}});
    }
    result.values["devices"].push_back(
        {{"name", device.name.toStdString()}, {"line", line.toStdString()}, {"formats", formats}});
  }
  // Lines are empty only when there is no device at all; a device without formats still counts as
  // found.
  if (result.lines.isEmpty()) {
    result.ok = false;
    result.failure = "no video capture device found";
  }
  return result;
}

// The size a snapshot must match exactly; the fourcc, when given, is compared ignoring case.
struct FormatWish {
  int width = 0;
  int height = 0;
  QString fourcc;  // empty: any
};

// "640x480@YUY2" gives 640, 480, "YUY2"; "640x480" leaves the unmatched third group as an empty
// fourcc. Without --format there is no wish, and any format is acceptable.
std::optional<FormatWish> FormatWishOf(const CliRequest& request) {
  if (!request.HasOption("--format")) return std::nullopt;
  static const QRegularExpression pattern(QStringLiteral("^([1-9]\\d{0,5})x([1-9]\\d{0,5})(?:@([A-Za-z0-9]+))?$"));
  const QRegularExpressionMatch match = pattern.match(request.Option("--format"));
  if (!match.hasMatch())
    throw CliUsageError("--format needs WxH or WxH@FOURCC, such as 640x480@YUY2, got \"" + request.Option("--format") + "\"");
  return FormatWish{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3)};
}

// Without a wish the first format wins; with one, the first format of the same size and matching
// fourcc wins. With the --source formats, "640x480@yuy2" finds nothing, because 640x480 is offered
// only as I420. An empty list always gives nullopt.
std::optional<VideoFormatEntry> ChooseFormat(const std::vector<VideoFormatEntry>& formats,
                                             const std::optional<FormatWish>& wish) {
  for (const VideoFormatEntry& format : formats) {
    if (!wish) return format;
    if (format.width == wish->width && format.height == wish->height &&
        (wish->fourcc.isEmpty() || format.fourcc.compare(wish->fourcc, Qt::CaseInsensitive) == 0))
      return format;
  }
  return std::nullopt;
}

CliResult Failed(const QString& why) {
  CliResult result;
  result.ok = false;
  result.failure = why;
  return result;
}

// One frame of a camera, upright, written in the format the extension names.
CliResult RunCameraSnap(const CliRequest& request) {
  const QString output = request.arguments.at(1);
  // The output path is checked before any camera is opened.
  RequireOutputFile(output);
  const std::optional<FormatWish> wish = FormatWishOf(request);
  const int index = request.HasOption("--device") ? request.Option("--device").toInt() : 0;
  // toInt turns "abc" into 0, so the number is printed back and compared with the text: "0" and
  // "3" pass, while "01", "+1", "-1" and "abc" are refused.
  if (request.HasOption("--device") && (index < 0 || QString::number(index) != request.Option("--device")))
    throw CliUsageError("--device needs the number of a device in the list (0, 1, ...)");
  const std::unique_ptr<VideoCapture> capture = CaptureOf(request);
  const auto devices = DeviceLines(*capture);
  // A number beyond the list fails the run rather than the usage, such as "no video device 2 (1
  // found)".
  if (index >= int(devices.size()))
    return Failed(QString("no video device %1 (%2 found)").arg(index).arg(devices.size()));
  const VideoDeviceEntry device = devices[index].first;
  const std::optional<VideoFormatEntry> format = ChooseFormat(DistinctFormats(*capture, device), wish);
  if (!format) return Failed("\"" + devices[index].second + "\" offers no format " + request.Option("--format"));
  // Once StartPreview has succeeded, StopCapture runs before any later return, whether or not a
  // frame arrived.
  if (!capture->StartPreview(device, *format)) return Failed("the capture does not start: " + capture->LastError());
  std::optional<PixelBuffer> picture;
  // A picture is made only when the wait succeeds and a current frame is available; otherwise
  // picture stays empty, and the run fails after the capture stops.
  if (capture->WaitForFrame(0, kFirstFrameTimeoutMs)) {
    if (const std::optional<CapturedFrame> frame = capture->GetCurrentFrame())
      picture = FrameToPixelBuffer(*frame, FrameOrientation::Normal);
  }
  capture->StopCapture();
  if (!picture) return Failed(QString("no usable frame within %1 ms").arg(kFirstFrameTimeoutMs));
  CliResult result;
  result.report << WriteOutputImage(output, *picture, -1);
  // For a 640x480 frame the line reads "W:640 H:480".
  result.lines << QString::asprintf("W:%d H:%d", int(picture->width()), int(picture->height()));
  result.values = {{"device", devices[index].second.toStdString()},
                   {"format", FormatLine(*format).toStdString()},
                   {"width", picture->width()},
                   {"height", picture->height()},
                   {"file", output.toStdString()}};
  return result;
}

// The argument counts must match exactly: "camera snap" without OUT, or "camera list x", gets the
// usage message.
CliResult RunCamera(const CliRequest& request) {
  const QString what = request.arguments.at(0);
  if (what == "list" && request.arguments.size() == 1) return RunCameraList(request);
  if (what == "snap" && request.arguments.size() == 2) return RunCameraSnap(request);
  throw CliUsageError("usage: snipview-cli camera list | camera snap [--device N] [--format WxH[@FOURCC]] OUT");
}

}  // namespace

// In each entry the two numbers bound the argument count, the first set lists flags without a
// value and the second lists options that take one.
std::vector<CliCommand> CameraCliCommands() {
  return {
      {"pipe", "batch|save|resolution WxH|copy",
       "send one request to the webcam application's pipe (--pipe NAME) and print its reply", 1, 2, {}, {"--pipe"},
       RunPipe},
      {"camera", "list | snap OUT",
       "list the video devices and their formats, or write one frame to OUT (--device N, --format "
       "WxH[@FOURCC]; --source ELEMENT stands in for the cameras)",
       1, 2, {}, {"--device", "--format", "--source"}, RunCamera},
  };
}
