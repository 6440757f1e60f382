#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "camera/camera_pipe.h"

// The commands of "MISC > IPC pipe control (Vidorra)": requests to the
// webcam application beside the program, whose saved frame or clipboard
// picture becomes the main image.
class PipeCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit PipeCommands(Workspace& workspace);

  void Send_IPC_CallClick();
  void SaveImagetoFile1Click();
  void SetResolution1920Click();
  void SetResolution3840x21601Click();
  void CopyImagetoClipboard1Click();

  // ---- state
  QString PipeName;  // the server's name
  QString SavePath;  // where the webcam application saves a frame ("image1.jpg")
  // The millisecond tick count, the clock of the reply's "TickCount".
  std::function<qint64()> TickCount = UptimeMs;

 private:
  std::vector<MenuCommand> MenuTable();
  // The reply time-out of the settings file ("IPC pipe", "reply_timeout_ms").
  int ReplyTimeoutMs() const;
  // Sends a request that saves a frame to SavePath, logs the reply (after
  // |prefix|) and loads the frame when the reply is OK and the file was
  // written after the request.
  void SaveAndLoad(const PipeJson& request, const QString& prefix);
  void SendAndLog(const PipeJson& request);
};
