#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "imaging/pixel_buffer.h"

// One line of the device list: the device's name and which of the devices
// of that name it is (0 for the first, n for the n-th further one).
struct VideoDeviceEntry {
  QString name;
  int duplicateIndex = 0;
};

// One capture format of a device: the media type ("video/x-raw",
// "image/jpeg", ...), the frame size, the subtype (the raw format such as
// "YUY2"; empty for compressed types), the time per frame in 100-ns units
// (0 when the device gives no rate) and the FourCC name shown in the list.
struct VideoFormatEntry {
  QString formatType;
  int width = 0;
  int height = 0;
  QString subtype;
  int64_t avgTimePerFrame = 0;
  QString fourcc;
  int rateNumerator = 0;  // the frame rate as the device gives it (0/0: none)
  int rateDenominator = 0;
};

// The format's frames a second as the device gives them; 0 when it gives
// no rate.
double FramesPerSecond(const VideoFormatEntry& format);

// The format list's line of a format: "%4d×%4d(%s)".
QString FormatLine(const VideoFormatEntry& format);

// The FourCC name of a caps structure's media type and raw format:
// "YUY2", "MJPG", "NV12", "RGB24", "MPEG2", ...; a raw format outside the
// known names is named by itself.
QString FourccName(const QString& mediaType, const QString& rawFormat, int mpegVersion = 0);

// Every format that a caps description offers ("video/x-raw,format=YUY2,
// width=640,height=480,framerate=30/1; image/jpeg,..."), one entry per
// structure; a size or rate given as a list or range counts by its largest
// value (the fastest rate). Structures without a size are left out.
std::vector<VideoFormatEntry> FormatsOfCaps(const QString& caps);

// A frame as the grabber keeps it: rows from the top, |stride| bytes apart,
// of 24-bit pixels stored blue, green, red as in a pixel buffer.
struct CapturedFrame {
  int width = 0;
  int height = 0;
  int stride = 0;
  QByteArray bytes;
  uint64_t sequence = 0;  // counts the frames since the capture started
  // Keeps the grabber's memory that |bytes| may show without a copy.
  std::shared_ptr<const void> owner;
};

// How a grabbed frame is turned into the picture: upright, upright and
// mirrored left to right, or upside down.
enum class FrameOrientation { Normal = 0, Mirror = 1, Upsidedown = 2 };

// The frame as a 24-bit buffer in the given orientation; nothing when its
// bytes do not hold width x height pixels at its stride (a torn frame or a
// format that changed midway), so that such a frame is skipped.
std::optional<PixelBuffer> FrameToPixelBuffer(const CapturedFrame& frame, FrameOrientation orientation);

enum class GraphState { Stopped, Paused, Running };

// Stands in for the video devices in tests and demonstrations: a source
// element description (such as "videotestsrc is-live=true") that every
// listed device name opens, and the caps that the devices report.
struct CaptureStandIn {
  QString element;
  QStringList deviceNames;
  QString caps;
};

// The elements a stand-in description given from outside may use: the
// test source and filters that only reshape its frames (caps, conversion,
// scaling, boxing, cropping, flipping, frame rate). Nothing that reads or
// writes a file, a device or the network, and no branching.
inline const QStringList kStandInElements = {"videotestsrc", "capsfilter", "videoconvert", "videoscale",
                                             "videobox",     "videocrop",  "videoflip",    "videorate"};
// Why a stand-in description is refused: it cannot be made, or it holds an
// element outside kStandInElements (named). Empty when it may be used.
// GStreamer must be initialised.
QString StandInRefusal(const QString& element);

// The capture back end on GStreamer: devices from the device monitor
// (class "Video/Source"), their formats from the device caps, and one
// capture pipeline at a time that converts the frames to BGR for the
// grabber and, when recording, writes the captured stream through an AVI
// multiplexer to a file.
class VideoCapture {
 public:
  explicit VideoCapture(std::optional<CaptureStandIn> standIn = std::nullopt);
  ~VideoCapture();
  VideoCapture(const VideoCapture&) = delete;
  VideoCapture& operator=(const VideoCapture&) = delete;

  // Initialises GStreamer once per process; false (with the reason) when
  // the library cannot start.
  static bool Initialise(QString* reason = nullptr);

  // The names of all video input devices, in the monitor's order.
  QStringList EnumerateVideoInputs() const;
  // The formats of the device of that name and duplicate index; nothing
  // when there is no such device.
  std::optional<std::vector<VideoFormatEntry>> ListVideoFormats(const QString& name, int duplicateIndex) const;
  // The V4L2 device node of a device ("/dev/video0"); empty for a device
  // without one (the stand-in).
  QString DeviceNode(const QString& name, int duplicateIndex) const;

  // Builds and runs the capture pipeline for the device in the format; the
  // frames go to the grabber. False, with the reason in LastError(), when
  // the device is missing or the pipeline does not start.
  bool StartPreview(const VideoDeviceEntry& device, const VideoFormatEntry& format);
  // As StartPreview, and the captured stream is also written to |fileName|
  // as an AVI file.
  bool StartRecording(const VideoDeviceEntry& device, const VideoFormatEntry& format, const QString& fileName);
  // Stops the pipeline and releases it; a recording is finished first so
  // that its file is complete.
  void StopCapture();
  bool HasGraph() const { return pipeline_ != nullptr; }
  bool IsRecording() const { return pipeline_ != nullptr && recording_; }
  // The pipeline's state, waiting at most |timeoutMs| for a change to end.
  GraphState GetGraphState(int timeoutMs = 1000) const;
  // The last frame the grabber buffered, or nothing.
  std::optional<CapturedFrame> GetCurrentFrame() const;
  // The sequence number of the newest buffered frame (0: none yet).
  uint64_t FrameCount() const;
  // Waits until a frame newer than |sequence| arrived, at most |timeoutMs|.
  bool WaitForFrame(uint64_t sequence, int timeoutMs) const;
  // Called on the streaming thread after every new frame.
  void SetFrameListener(std::function<void()> listener);
  // The stand-in, when there is one; changing its device names is how
  // tests plug devices in and out.
  CaptureStandIn* StandIn() { return standIn_ ? &*standIn_ : nullptr; }
  // An error the pipeline reported since it started, or why it failed.
  QString LastError() const;

 private:
  struct Device;
  bool Start(const VideoDeviceEntry& device, const VideoFormatEntry& format, const QString& fileName);
  // The source element of the device; none (with the reason) when no device
  // has that name and index or its element cannot be made.
  std::optional<Device> FindDevice(const QString& name, int duplicateIndex, QString* reason = nullptr) const;
  std::optional<Device> FindStandIn(const QString& name, int duplicateIndex, QString* reason) const;
  std::optional<Device> FindCamera(const QString& name, int duplicateIndex) const;
  void StoreSample(void* sample);
  static int OnNewSample(void* sink, void* self);

  std::optional<CaptureStandIn> standIn_;
  void* pipeline_ = nullptr;  // GstElement*
  bool recording_ = false;
  mutable bool endOfStream_ = false;  // the stream ended by itself (a source with an end)
  mutable std::mutex mutex_;
  mutable std::condition_variable frameArrived_;
  std::shared_ptr<CapturedFrame> lastFrame_;
  std::function<void()> listener_;
  uint64_t frames_ = 0;
  mutable QString error_;
};
