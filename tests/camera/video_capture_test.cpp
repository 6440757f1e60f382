/*
 * Tests the video side of the camera code. The caps parsing is checked for the format entries it
 * makes and their display lines, and FrameToPixelBuffer for how it turns rows and checks sizes.
 * VideoCapture is run over the test cameras of camera_stand_in.h for device listing, preview,
 * start failures and a recording read back through a gstreamer pipeline. Finally, the
 * recording-file helpers are checked for reserving a file name, moving a recording into place and
 * clamping a crop rectangle to the frame.
 */
#include "camera/video_capture.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "camera/recording_file.h"
#include "camera_stand_in.h"
#include "test_support.h"

namespace {

constexpr int kWaitMs = 5000;  // the longest any test waits for a frame or a state

TEST(VideoFormatTest, FormatsComeFromTheCapsWithTheirFourccNames) {
  struct Case {
    const char* caps;
    const char* line;
    const char* type;
    int64_t timePerFrame;
  };
  // avgTimePerFrame is the frame period in units of 100 ns: 10,000,000 / 30 truncates to 333333, /
  // 60 to 166666, and / 25 gives 400000. A rate list such as {15/1, 30/1} yields the 30 fps
  // period, and caps with no rate give 0.
  const Case cases[] = {
      {"video/x-raw,format=YUY2,width=640,height=480,framerate=30/1", " 640\u00d7 480(YUY2)", "video/x-raw", 333333},
      {"image/jpeg,width=1920,height=1080,framerate={ 15/1, 30/1 }", "1920\u00d71080(MJPG)", "image/jpeg", 333333},
      {"video/x-raw,format=NV12,width=1280,height=720,framerate=60/1", "1280\u00d7 720(NV12)", "video/x-raw", 166666},
      {"video/x-raw,format=I420,width=[ 16, 320 ],height=[ 16, 240 ]", " 320\u00d7 240(IYUV)", "video/x-raw", 0},
      {"video/mpeg,mpegversion=1,width=352,height=288,framerate=25/1", " 352\u00d7 288(MPEG1)", "video/mpeg", 400000},
      {"video/mpeg,mpegversion=2,width=720,height=576,framerate=25/1", " 720\u00d7 576(MPEG2)", "video/mpeg", 400000},
      {"video/x-raw,format=BGR,width=4,height=2", "   4\u00d7   2(RGB24)", "video/x-raw", 0},
      {"video/x-raw,format=GRAY8,width=8,height=8", "   8\u00d7   8(GRAY8)", "video/x-raw", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps);
    const std::vector<VideoFormatEntry> formats = FormatsOfCaps(c.caps);
    ASSERT_EQ(formats.size(), 1u);
    // The line pads width and height to four characters around the × sign; a size range gives its
    // upper bound (320 × 240), and the names are mapped (BGR to RGB24, I420 to IYUV, image/jpeg to
    // MJPG).
    EXPECT_EQ(FormatLine(formats[0]), QString::fromUtf8(c.line));
    EXPECT_EQ(formats[0].formatType, c.type);
    EXPECT_EQ(formats[0].avgTimePerFrame, c.timePerFrame);
  }
}

TEST(VideoFormatTest, EveryStructureIsOneFormatAndSizelessOnesAreLeftOut) {
  const std::vector<VideoFormatEntry> formats =
      FormatsOfCaps("video/x-raw,format=YUY2,width=320,height=240; video/x-raw,format=YUY2; "
                    "image/jpeg,width=640,height=480");
  // Each caps structure gives at most one entry; the middle YUY2 structure has no size and is
  // dropped.
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].subtype, "YUY2");
  EXPECT_EQ(formats[1].fourcc, "MJPG");
  // Caps that do not parse give an empty list rather than an error.
  EXPECT_TRUE(FormatsOfCaps("not caps at all ((").empty());
}

// A frame of 3 x 2 pixels: (x, y) has red 10x+y+1, green 100, blue 200.
CapturedFrame SmallFrame(int stride) {
  CapturedFrame frame;
  frame.width = 3;
  frame.height = 2;
  frame.stride = stride;
  // The 0x55 fill stays in any padding bytes past 3 x width, so a conversion that read padding as
  // pixels would show it.
  frame.bytes = QByteArray(stride * 2, char(0x55));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      char* p = frame.bytes.data() + y * stride + 3 * x;
      // The bytes of each pixel run blue, green, red; red encodes position, so (2, 1) has red 22.
      p[0] = char(200);  // blue, green, red
      p[1] = char(100);
      p[2] = char(10 * x + y + 1);
    }
  return frame;
}

int RedAt(const PixelBuffer& picture, int x, int y) { return Row(picture, y)[x].red; }

TEST(FrameToPixelBufferTest, OrientationsTurnTheRowsAsNamed) {
  struct Case {
    FrameOrientation orientation;
    int topLeftRed;  // red of the picture's top-left pixel: frame pixel (x, y) has 10x+y+1
    int topRightRed;
  };
  // Mirror swaps the ends of a row (21 now at the left); Upsidedown takes row 1 as the top row, so
  // the top row's reds are 2 and 22.
  const Case cases[] = {
      {FrameOrientation::Normal, 1, 21},
      {FrameOrientation::Mirror, 21, 1},
      {FrameOrientation::Upsidedown, 2, 22},
  };
  // Stride 9 is exactly 3 pixels x 3 bytes; stride 12 adds 3 bytes of padding to each row.
  for (const int stride : {9, 12}) {  // rows packed, and padded to four bytes
    for (const Case& c : cases) {
      SCOPED_TRACE(QString("stride %1, orientation %2").arg(stride).arg(int(c.orientation)).toStdString());
      const std::optional<PixelBuffer> picture = FrameToPixelBuffer(SmallFrame(stride), c.orientation);
      ASSERT_TRUE(picture);
      EXPECT_EQ(picture->size(), QSize(3, 2));
      EXPECT_EQ(RedAt(*picture, 0, 0), c.topLeftRed);
      EXPECT_EQ(RedAt(*picture, 2, 0), c.topRightRed);
      EXPECT_EQ(Row(*picture, 0)[0].green, 100);
      EXPECT_EQ(Row(*picture, 0)[0].blue, 200);
    }
  }
}

TEST(FrameToPixelBufferTest, AFrameWhoseBytesDoNotHoldItsSizeIsSkipped) {
  CapturedFrame shortFrame = SmallFrame(9);
  shortFrame.bytes.chop(1);
  CapturedFrame narrowStride = SmallFrame(9);
  narrowStride.stride = 8;
  CapturedFrame grown = SmallFrame(9);  // the size changed, the bytes did not
  grown.width = 4;
  CapturedFrame empty;
  // Each of these is refused: 17 bytes where 9 x 2 are needed, a stride of 8 below the row's 9
  // bytes, a width of 4 needing 12 bytes per row within a stride of 9, and no bytes at all.
  for (const CapturedFrame& frame : {shortFrame, narrowStride, grown, empty})
    EXPECT_FALSE(FrameToPixelBuffer(frame, FrameOrientation::Normal));
}

// Waits for a frame after the capture started.
std::optional<CapturedFrame> FirstFrame(VideoCapture& capture) {
  // Gives nullopt when no frame arrives within kWaitMs, so the tests fail with a message rather
  // than hanging.
  if (!capture.WaitForFrame(0, kWaitMs)) return std::nullopt;
  return capture.GetCurrentFrame();
}

TEST(VideoCaptureTest, TheStandInListsItsDevicesAndFormats) {
  VideoCapture capture(TwoSizeCamera());
  EXPECT_EQ(capture.EnumerateVideoInputs(), QStringList{"Test Camera"});
  // The device name matches without regard to case.
  const auto formats = capture.ListVideoFormats("test camera", 0);
  ASSERT_TRUE(formats);
  EXPECT_EQ(formats->size(), 2u);
  // The second argument is the index among devices of the same name, and this camera lists only
  // one.
  EXPECT_FALSE(capture.ListVideoFormats("Test Camera", 1)) << "no second device of that name";
  EXPECT_FALSE(capture.ListVideoFormats("Other", 0));
  // The test camera has no device node.
  EXPECT_TRUE(capture.DeviceNode("Test Camera", 0).isEmpty());
}

// The demonstration program's camera runs on a machine set up by the
// install step (its time overlay comes from gstreamer1.0-x).
TEST(VideoCaptureTest, TheDemonstrationCameraDeliversFrames) {
  VideoCapture capture(DemoCamera());
  // at(0) is reached without a check; the test relies on the listing succeeding.
  const VideoFormatEntry format = capture.ListVideoFormats("Test Camera", 0)->at(0);
  ASSERT_TRUE(capture.StartPreview({"Test Camera", 0}, format)) << capture.LastError().toStdString();
  const std::optional<CapturedFrame> frame = FirstFrame(capture);
  ASSERT_TRUE(frame) << capture.LastError().toStdString();
  EXPECT_EQ(frame->width, 640);
  EXPECT_EQ(frame->height, 480);
}

TEST(VideoCaptureTest, APreviewBuffersRgbFramesOfTheFormatsSize) {
  VideoCapture capture(HalfRedCamera());
  EXPECT_EQ(capture.GetGraphState(), GraphState::Stopped);
  const VideoFormatEntry format = capture.ListVideoFormats("Test Camera", 0)->at(0);
  ASSERT_TRUE(capture.StartPreview({"Test Camera", 0}, format)) << capture.LastError().toStdString();
  // The capture is Stopped until it is started and Running once the preview plays; the argument
  // lets the state settle, here for 1000.
  EXPECT_EQ(capture.GetGraphState(1000), GraphState::Running);
  const std::optional<CapturedFrame> frame = FirstFrame(capture);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 160);
  EXPECT_EQ(frame->height, 60);
  const std::optional<PixelBuffer> picture = FrameToPixelBuffer(*frame, FrameOrientation::Normal);
  ASSERT_TRUE(picture);
  // The frame is 160 wide, red up to x = 80 and blue after it, so x = 10 falls in the red half and
  // x = 150 in the blue half.
  EXPECT_GT(Row(*picture, 30)[10].red, 200);
  EXPECT_LT(Row(*picture, 30)[150].red, 50);
  EXPECT_GT(Row(*picture, 30)[150].blue, 200);
  capture.StopCapture();
  // StopCapture drops the graph altogether, not just pauses it.
  EXPECT_FALSE(capture.HasGraph());
  EXPECT_EQ(capture.GetGraphState(), GraphState::Stopped);
}

TEST(VideoCaptureTest, AMissingDeviceOrAFormatTheSourceCannotGiveStartsNothing) {
  VideoCapture capture(HalfRedCamera());
  const VideoFormatEntry format = capture.ListVideoFormats("Test Camera", 0)->at(0);
  // There is no second "Test Camera", so the start fails before any graph is built and the error
  // names the device and its index.
  EXPECT_FALSE(capture.StartPreview({"Test Camera", 1}, format));
  EXPECT_FALSE(capture.HasGraph());
  EXPECT_EQ(capture.LastError(), "no video device \"Test Camera\" (1)");

  CaptureStandIn unknownElement = HalfRedCamera();
  // A source element that gstreamer cannot create also fails at the start, with the element's name
  // in the error.
  unknownElement.element = "nosuchelement";
  VideoCapture broken(unknownElement);
  EXPECT_FALSE(broken.StartPreview({"Test Camera", 0}, format));
  EXPECT_TRUE(broken.LastError().startsWith("the source \"nosuchelement\" cannot be made"))
      << broken.LastError().toStdString();

  VideoFormatEntry wrongSize = format;
  wrongSize.width = 640;  // the stand-in makes 160 pixels wide frames only
  // A 640-wide format cannot be negotiated with a source fixed at 160 pixels, so the start may
  // succeed or fail.
  const bool started = capture.StartPreview({"Test Camera", 0}, wrongSize);
  // Negotiation fails at once or on the first frame; either way no frame
  // arrives and the graph does not count as running.
  EXPECT_FALSE(started && capture.WaitForFrame(0, 1000));
  if (started) {
    EXPECT_EQ(capture.GetGraphState(1000), GraphState::Stopped);
  }
  // This capture never received a frame, so there is no current frame to give.
  EXPECT_FALSE(capture.GetCurrentFrame());
}

// The frames and the frame size of an AVI file, read back by demultiplexing.
struct AviContents {
  int frames = 0;
  int width = 0;
  int height = 0;
};

// Returns zeros when nothing can be read, since the frame count starts at 0 and the size stays
// unset.
AviContents ReadAvi(const QString& path) {
  AviContents contents;
  // sync=false lets appsink hand out samples as fast as avidemux produces them instead of at the
  // playback rate.
  GstElement* pipeline = gst_parse_launch("filesrc name=file ! avidemux ! appsink name=sink sync=false", nullptr);
  GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
  g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
  gst_object_unref(file);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstSample* sample = nullptr;
  // try-pull-sample gives null at the end of the stream or after kWaitMs with no sample, which
  // ends the loop below.
  g_signal_emit_by_name(sink, "try-pull-sample", GstClockTime(kWaitMs) * GST_MSECOND, &sample);
  while (sample) {
    ++contents.frames;
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    // Every sample overwrites the size, so the size reported is that of the last frame.
    gst_structure_get_int(s, "width", &contents.width);
    gst_structure_get_int(s, "height", &contents.height);
    // Each pulled sample is released here, after its caps are read.
    gst_sample_unref(sample);
    sample = nullptr;
    g_signal_emit_by_name(sink, "try-pull-sample", GstClockTime(kWaitMs) * GST_MSECOND, &sample);
  }
  gst_object_unref(sink);
  // The pipeline is set to NULL before the last unref so that it stops all its work first.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return contents;
}

TEST(VideoCaptureTest, ARecordingOfTwoSecondsReadsBackWithItsSizeAndFrames) {
  TempFolder folder;
  // Sixty frames at 30 a second, then the stream ends.
  VideoCapture capture(CaptureStandIn{"videotestsrc is-live=true num-buffers=60", {"Test Camera"},
                                      "video/x-raw,format=YUY2,width=320,height=240,framerate=30/1"});
  const VideoFormatEntry format = capture.ListVideoFormats("Test Camera", 0)->at(0);
  const QString file = folder.Path("recording.avi");
  ASSERT_TRUE(capture.StartRecording({"Test Camera", 0}, format, file)) << capture.LastError().toStdString();
  EXPECT_TRUE(capture.IsRecording());
  // The grabber sees the frames while they are recorded.
  for (int waited = 0; capture.FrameCount() < 60 && waited < kWaitMs; waited += 50) capture.WaitForFrame(60, 50);
  // The grabber may miss a few frames, so 50 is enough here, while the file itself must hold all
  // 60.
  EXPECT_GE(capture.FrameCount(), 50u);
  // The capture is stopped before reading, so the AVI is finished and closed by the time ReadAvi
  // opens it.
  capture.StopCapture();
  const AviContents avi = ReadAvi(file);
  EXPECT_EQ(avi.frames, 60);
  EXPECT_EQ(avi.width, 320);
  EXPECT_EQ(avi.height, 240);
}

TEST(RecordingFileTest, EveryRecordingGetsANameOfItsOwn) {
  TempFolder folder;
  QString reason;
  // Each call reserves a file of its own, so two calls in a row give different names.
  const QString first = ReserveRecordingFile(folder.Path(""), &reason);
  const QString second = ReserveRecordingFile(folder.Path(""), &reason);
  ASSERT_FALSE(first.isEmpty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.endsWith(".avi"));
  const QString ordinary = folder.WriteFile("ordinary.avi", "");
  // A freshly made ordinary file is the yardstick for the permissions the reserved file should
  // carry.
  EXPECT_EQ(QFileInfo(first).permissions(), QFileInfo(ordinary).permissions()) << "an ordinary file, not a private one";
  // A folder that does not exist gives an empty name and sets a reason.
  EXPECT_TRUE(ReserveRecordingFile(folder.Path("missing/folder"), &reason).isEmpty());
  EXPECT_FALSE(reason.isEmpty());
}

TEST(RecordingFileTest, AMoveReplacesTheTargetOnlyWhenItSucceeds) {
  TempFolder folder;
  const QString recording = folder.WriteFile("tmp_1.avi", "new video");
  const QString target = folder.WriteFile("kept.avi", "old video");
  QString reason;
  // Into a folder that does not exist: nothing moves, nothing is lost.
  EXPECT_FALSE(MoveRecording(recording, folder.Path("missing/video.avi"), &reason));
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(ReadFileBytes(recording), "new video");
  // Onto a folder: refused.
  QDir(folder.Path("")).mkdir("adir");
  // A folder as the target is refused, even though it exists.
  EXPECT_FALSE(MoveRecording(recording, folder.Path("adir"), &reason));
  EXPECT_EQ(ReadFileBytes(recording), "new video");
  // Over an existing file: replaced.
  ASSERT_TRUE(MoveRecording(recording, target, &reason)) << reason.toStdString();
  EXPECT_EQ(ReadFileBytes(target), "new video");
  EXPECT_FALSE(QFile::exists(recording));
}

TEST(RecordingFileTest, TheCropAreaIsKeptInsideTheFrame) {
  struct Case {
    QPoint origin;
    int w, h;
    QRect expected;
  };
  const Case cases[] = {
      {{10, 10}, 50, 40, QRect(10, 10, 50, 40)},   // inside
      {{300, 200}, 100, 100, QRect(300, 200, 20, 40)},  // reaches past a 320 x 240 frame
      {{50, 50}, -20, -30, QRect(30, 20, 20, 30)},  // dragged up and left
      {{400, 300}, 10, 10, QRect()},                // outside altogether
  };
  for (const Case& c : cases) {
    const QRect area = CropAreaInFrame(c.origin, c.w, c.h, 320, 240);
    // Empty results are compared only for their emptiness, since two empty QRects need not be
    // equal.
    EXPECT_EQ(area.isEmpty(), c.expected.isEmpty());
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(area, c.expected);
    }
  }
}

}  // namespace
