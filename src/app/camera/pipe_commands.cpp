// The webcam application's pipe commands.
#include "app/camera/pipe_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "app/shell/workspace.h"
#include "base/ini_file.h"
#include "camera/pipe_requests.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

// All five items share one submenu; each calls its handler on this set. Two items only log the
// reply, while the save and batch items also load the saved frame, and the copy item pastes the
// clipboard.
std::vector<MenuCommand> PipeCommands::MenuTable() {
  const QString menu = "MISC > IPC pipe control (Vidorra)";
  return {
      {menu, "Batch_Process", "Send_IPC_Call", Call(this, &PipeCommands::Send_IPC_CallClick), {},
       "Ask webcam app send image to clipboard"},
      {menu, "Save Image to File", "SaveImagetoFile1", Call(this, &PipeCommands::SaveImagetoFile1Click)},
      {menu, "Set Resolution(1920x1080)", "SetResolution1920", Call(this, &PipeCommands::SetResolution1920Click)},
      {menu, "Set Resolution(3840x2160)", "SetResolution3840x21601",
       Call(this, &PipeCommands::SetResolution3840x21601Click)},
      {menu, "Copy Image to Clipboard", "CopyImagetoClipboard1", Call(this, &PipeCommands::CopyImagetoClipboard1Click)},
  };
}

// SavePath lies beside the program's executable, where the webcam application is asked to save its
// frame; the commands are added to the workspace's menus once, here.
PipeCommands::PipeCommands(Workspace& workspace)
    : CommandSet(workspace, "PipeCommands"),
      PipeName(kCameraPipeName),
      SavePath(QDir(QCoreApplication::applicationDirPath()).filePath("image1.jpg")) {
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
}

// The default kPipeReplyTimeoutMs holds when there is no settings file, the path is not a regular
// file, or the value is zero or negative; for example reply_timeout_ms=0 or -5 both give the
// default.
int PipeCommands::ReplyTimeoutMs() const {
  if (w_.SettingsPath.isEmpty() || !QFileInfo(w_.SettingsPath).isFile()) return kPipeReplyTimeoutMs;
  const int timeout = IniFile(w_.SettingsPath).ReadInteger("IPC pipe", "reply_timeout_ms", kPipeReplyTimeoutMs);
  return timeout > 0 ? timeout : kPipeReplyTimeoutMs;
}

// The file's stamp is taken before the request, so that WrittenSince can tell a frame saved for
// this request from an older image1.jpg. The reply is logged even when it is not OK.
void PipeCommands::SaveAndLoad(const PipeJson& request, const QString& prefix) {
  const FileStamp before = StampOfFile(SavePath);
  const std::optional<PipeJson> reply = CallCameraPipe(PipeName, request, ReplyTimeoutMs());
  if (reply) w_.Append(prefix + ReplyText(*reply));
  QThread::msleep(100);
  // Only a frame saved for this request is loaded: a failed request leaves
  // an older file as it is.
  if (!IsOkReply(reply)) return;
  // A successful reply with an unchanged file is logged and the main image is left alone.
  if (!WrittenSince(before, SavePath)) {
    w_.Append("No new picture: " + SavePath + " was not written after the request.");
    return;
  }
  // The loaded frame is brought to 24 bits, shown at actual size, and the mask pane is reset to
  // the new picture.
  LoadImageFile(SavePath, *w_.Image1);
  NormalizeTo24Bit(*w_.Image1);
  w_.ShowImageSize();
  ShowActualSize(*w_.Image1);
  ResetMaskPane(*w_.Image1, *w_.Image2);
}

void PipeCommands::SendAndLog(const PipeJson& request) {
  const std::optional<PipeJson> reply = CallCameraPipe(PipeName, request, ReplyTimeoutMs());
  if (reply) w_.Append(ReplyText(*reply));
}

void PipeCommands::Send_IPC_CallClick() { SaveAndLoad(BatchProcessRequest(SavePath), "[Client] Result: "); }

void PipeCommands::SaveImagetoFile1Click() { SaveAndLoad(SaveImageRequest(SavePath), QString()); }

void PipeCommands::SetResolution1920Click() { SendAndLog(ResolutionRequest("1920x1080")); }

void PipeCommands::SetResolution3840x21601Click() { SendAndLog(ResolutionRequest("3840x2160")); }

// The tick is read before the request, as the reference that ServerDelayMs compares with the
// reply's time. The reply's lines are logged whatever they say; only an OK reply pastes the
// clipboard into the main image and then logs the delay in milliseconds.
void PipeCommands::CopyImagetoClipboard1Click() {
  const qint64 sentAtMs = TickCount();
  const std::optional<PipeJson> reply = CallCameraPipe(PipeName, CopyRequest(), ReplyTimeoutMs());
  if (!reply) return;
  for (const QString& line : CopyReplyLines(*reply)) w_.Append(line);
  if (!IsOkReply(reply)) return;
  QThread::msleep(10);
  w_.PasteClipboardToMainImage();
  w_.Append(QString::number(ServerDelayMs(*reply, sentAtMs)));
}
