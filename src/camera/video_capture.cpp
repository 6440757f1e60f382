// The capture back end on GStreamer.
#include "camera/video_capture.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <QFile>
#include <cstring>
#include <map>

namespace {

// How long Start waits for the pipeline to reach the playing state before it stops it and fails.
constexpr int kStartTimeoutMs = 1000;
// How long a recording may take to write its end after the stop.
constexpr int kFinishRecordingMs = 3000;

// The class keeps its pipeline as an untyped pointer; this casts it back.
GstElement* Pipeline(void* p) { return static_cast<GstElement*>(p); }

QString ToQString(const gchar* text) { return text ? QString::fromUtf8(text) : QString(); }

// The largest integer of a field that holds an integer, a list or a range.
int LargestInt(const GValue* value) {
  // A missing field, or any type but an integer, an integer range or a list, gives 0, which
  // FormatsOf treats as unusable.
  if (!value) return 0;
  if (G_VALUE_HOLDS_INT(value)) return g_value_get_int(value);
  if (GST_VALUE_HOLDS_INT_RANGE(value)) return gst_value_get_int_range_max(value);
  if (GST_VALUE_HOLDS_LIST(value)) {
    int largest = 0;
    for (guint i = 0; i < gst_value_list_get_size(value); ++i)
      largest = std::max(largest, LargestInt(gst_value_list_get_value(value, i)));
    return largest;
  }
  return 0;
}

struct Rate {
  int numerator = 0;
  int denominator = 0;
  // A zero or negative denominator gives 0 frames per second, so comparisons never divide by zero.
  double PerSecond() const { return denominator > 0 ? double(numerator) / denominator : 0.0; }
};

// The fastest rate of a field that holds a fraction, a list or a range.
Rate FastestRate(const GValue* value) {
  if (!value) return {};
  if (GST_VALUE_HOLDS_FRACTION(value))
    return {gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value)};
  // A range counts by its upper bound, which is itself a fraction and goes through the first case.
  if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) return FastestRate(gst_value_get_fraction_range_max(value));
  if (GST_VALUE_HOLDS_LIST(value)) {
    Rate fastest;
    for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
      const Rate rate = FastestRate(gst_value_list_get_value(value, i));
      // Compared as rates, not numerators: 60000/1001, about 59.94, beats 30/1.
      if (rate.PerSecond() > fastest.PerSecond()) fastest = rate;
    }
    return fastest;
  }
  // Anything else gives the zero rate, which leaves the format without a frame rate.
  return {};
}

std::vector<VideoFormatEntry> FormatsOf(const GstCaps* caps) {
  std::vector<VideoFormatEntry> formats;
  if (!caps) return formats;
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* s = gst_caps_get_structure(caps, i);
    VideoFormatEntry format;
    format.formatType = ToQString(gst_structure_get_name(s));
    format.width = LargestInt(gst_structure_get_value(s, "width"));
    format.height = LargestInt(gst_structure_get_value(s, "height"));
    // A structure without a positive width and height is left out, so the list may be shorter than
    // the caps.
    if (format.width <= 0 || format.height <= 0) continue;
    if (format.formatType == "video/x-raw") format.subtype = ToQString(gst_structure_get_string(s, "format"));
    int mpegVersion = 0;
    // Only MPEG caps carry this field; elsewhere it stays 0 and FourccName does not look at it.
    gst_structure_get_int(s, "mpegversion", &mpegVersion);
    const Rate rate = FastestRate(gst_structure_get_value(s, "framerate"));
    if (rate.numerator > 0) {
      format.rateNumerator = rate.numerator;
      format.rateDenominator = rate.denominator;
      // The frame time comes from the fastest rate: 30/1 gives 10000000 * 1 / 30 = 333333, and
      // 60000/1001 gives 166833.
      format.avgTimePerFrame = int64_t(10000000) * rate.denominator / rate.numerator;
    }
    format.fourcc = FourccName(format.formatType, format.subtype, mpegVersion);
    formats.push_back(format);
  }
  return formats;
}

// The caps with which the pipeline asks the device for one format.
QString CapsOfFormat(const VideoFormatEntry& format) {
  // A raw YUY2 640x480 format at 30/1 gives
  // "video/x-raw,width=640,height=480,format=YUY2,framerate=30/1".
  QString caps = QStringLiteral("%1,width=%2,height=%3").arg(format.formatType).arg(format.width).arg(format.height);
  if (!format.subtype.isEmpty()) caps += ",format=" + format.subtype;
  if (format.rateNumerator > 0)
    caps += QStringLiteral(",framerate=%1/%2").arg(format.rateNumerator).arg(format.rateDenominator);
  return caps;
}

// What turns the captured stream into raw video for the converter.
QString DecoderOf(const VideoFormatEntry& format) {
  // Raw video needs no decoder; JPEG gets its own decoder and every other type an automatic one.
  if (format.formatType == "video/x-raw") return {};
  if (format.formatType == "image/jpeg") return QStringLiteral("jpegdec ! ");
  return QStringLiteral("decodebin ! ");
}

// The part of the pipeline after the source: the device's format, then a
// branch that converts every frame to BGR, the byte order of a pixel buffer, for the grabber (only the newest
// frame is kept) and, when recording, a branch into the AVI file.
QString BranchesOf(const VideoFormatEntry& format, bool record) {
  // The tee hands each frame to every branch; the names format, split, grabber and file are how
  // Start finds the elements again.
  QString text = "capsfilter name=format caps=\"" + CapsOfFormat(format) + "\" ! tee name=split ";
  // The leaky queue drops old buffers when the grabber lags and the appsink keeps only one, so a
  // slow grabber loses preview frames instead of backing up the tee.
  text += "split. ! queue leaky=downstream max-size-buffers=2 ! " + DecoderOf(format) +
          "videoconvert ! video/x-raw,format=BGR ! appsink name=grabber max-buffers=1 drop=true sync=false "
          "emit-signals=false ";
  if (record) {
    // Compressed streams go into the multiplexer as they arrive; raw video passes a converter
    // first.
    const QString convert = format.formatType == "video/x-raw" ? QStringLiteral("videoconvert ! ") : QString();
    text += "split. ! queue ! " + convert + "avimux ! filesink name=file ";
  }
  return text;
}

// Empties the pipeline's bus (nothing else reads it, so it would grow for
// as long as the capture runs); gives the first error message and notes an
// end of stream.
QString DrainBus(GstElement* pipeline, bool& endOfStream) {
  GstBus* bus = gst_element_get_bus(pipeline);
  QString text;
  // Pops without waiting, so it returns as soon as the bus is empty; every message is released,
  // and only the first error's text is kept.
  while (GstMessage* message = gst_bus_pop(bus)) {
    // |endOfStream| is only ever set here, never cleared; Start resets it.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) endOfStream = true;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && text.isEmpty()) {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      text = ToQString(error ? error->message : "unknown error");
      if (error) g_error_free(error);
      g_free(debug);
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  return text;
}

struct MonitoredDevice {
  QString name;
  GstDevice* device = nullptr;  // owned
};

// The video sources the device monitor finds, in its order.
std::vector<MonitoredDevice> MonitoredDevices() {
  std::vector<MonitoredDevice> devices;
  // The monitor runs only for the duration of one listing.
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  if (gst_device_monitor_start(monitor)) {
    GList* list = gst_device_monitor_get_devices(monitor);
    for (GList* item = list; item; item = item->next) {
      auto* device = GST_DEVICE(item->data);
      gchar* name = gst_device_get_display_name(device);
      // The reference each list item carries moves into |devices|; Release must be called to drop
      // them.
      devices.push_back({ToQString(name), device});
      g_free(name);
    }
    g_list_free(list);  // the devices' references now belong to |devices|
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return devices;
}

void Release(std::vector<MonitoredDevice>& devices) {
  for (MonitoredDevice& device : devices) gst_object_unref(device.device);
  devices.clear();
}

// The position of the |duplicateIndex|-th name equal to |name| (case
// insensitive), or -1.
int IndexOfDuplicate(const QStringList& names, const QString& name, int duplicateIndex) {
  // With the names Cam, cam and Other, the name "CAM" and duplicateIndex 1 give 1: the first match
  // is number 0, the second number 1.
  int seen = 0;
  for (int i = 0; i < names.size(); ++i) {
    if (names[i].compare(name, Qt::CaseInsensitive) != 0) continue;
    if (seen++ == duplicateIndex) return i;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- formats

double FramesPerSecond(const VideoFormatEntry& format) {
  // Both parts must be positive: 30/1 gives 30.0, 0/0 gives 0.0.
  return format.rateNumerator > 0 && format.rateDenominator > 0 ? double(format.rateNumerator) / format.rateDenominator
                                                                 : 0.0;
}

QString FormatLine(const VideoFormatEntry& format) {
  // Width and height are padded to four characters, so 640 by 480 MJPG reads " 640× 480(MJPG)".
  return QString::asprintf("%4d\u00d7%4d(%s)", format.width, format.height, format.fourcc.toUtf8().constData());
}

QString FourccName(const QString& mediaType, const QString& rawFormat, int mpegVersion) {
  // Fixed names for JPEG, MPEG versions 1 and 2 and DV; any other MPEG version falls through to
  // the media subtype, giving "mpeg".
  if (mediaType == "image/jpeg") return QStringLiteral("MJPG");
  if (mediaType == "video/mpeg" && (mpegVersion == 1 || mpegVersion == 2)) return QStringLiteral("MPEG%1").arg(mpegVersion);
  if (mediaType == "video/x-dv") return QStringLiteral("DVSD");
  // Raw pixel formats mapped to their four-character names; a raw format not in the table is shown
  // under its own name.
  static const std::map<QString, QString> kRawNames = {
      {"YUY2", "YUY2"},   {"I420", "IYUV"},     {"YV12", "YV12"},   {"NV12", "NV12"},     {"UYVY", "UYVY"},
      {"YVYU", "YVYU"},   {"YVU9", "YVU9"},     {"Y41B", "Y41P"},   {"IYU1", "Y411"},     {"BGR", "RGB24"},
      {"BGRx", "RGB32"},  {"BGRA", "ARGB32"},   {"RGB16", "RGB565"}, {"RGB15", "RGB555"}, {"AYUV", "AYUV"},
  };
  if (mediaType == "video/x-raw") {
    const auto known = kRawNames.find(rawFormat);
    return known != kRawNames.end() ? known->second : rawFormat;
  }
  // Any other media type gives the part after the slash: "video/x-h264" gives "x-h264".
  return mediaType.section('/', 1);
}

std::vector<VideoFormatEntry> FormatsOfCaps(const QString& caps) {
  // Nothing is parsed when the library cannot start; caps that do not parse give null, which
  // FormatsOf turns into an empty list.
  if (!VideoCapture::Initialise()) return {};
  GstCaps* parsed = gst_caps_from_string(caps.toUtf8().constData());
  std::vector<VideoFormatEntry> formats = FormatsOf(parsed);
  if (parsed) gst_caps_unref(parsed);
  return formats;
}

std::optional<PixelBuffer> FrameToPixelBuffer(const CapturedFrame& frame, FrameOrientation orientation) {
  // The grabber delivers BGR, three bytes a pixel; rows may carry padding, so each row is read at
  // |stride|.
  const qint64 rowBytes = qint64(frame.width) * 3;
  if (frame.width <= 0 || frame.height <= 0 || frame.stride < rowBytes) return std::nullopt;
  // The last row needs only its pixels, not a whole stride: 2x2 pixels with a stride of 8 need 8 +
  // 6 = 14 bytes.
  if (frame.bytes.size() < qint64(frame.stride) * (frame.height - 1) + rowBytes) return std::nullopt;
  PixelBuffer picture = NewPixelBuffer(frame.width, frame.height);
  const bool upsideDown = orientation == FrameOrientation::Upsidedown;
  for (int y = 0; y < frame.height; ++y) {
    const auto* from = reinterpret_cast<const RGBTriple*>(frame.bytes.constData() + qint64(frame.stride) * y);
    // Upside-down writes source row y to row height-1-y; Mirror reverses the pixels within each
    // row, and every other orientation copies the row as it is.
    RGBTriple* to = Row(picture, upsideDown ? frame.height - 1 - y : y);
    if (orientation == FrameOrientation::Mirror) {
      std::reverse_copy(from, from + frame.width, to);
    } else {
      std::memcpy(to, from, size_t(rowBytes));
    }
  }
  return picture;
}

// ---------------------------------------------------------------- capture

struct VideoCapture::Device {
  // Adding it to a bin sinks the floating reference; a Device that is dropped instead must be sunk
  // and unreffed, as DeviceNode and Start do.
  GstElement* source = nullptr;  // a new, floating source element
  QString node;
};

// The result of starting GStreamer is ignored here; Initialise gives the reason to any caller that
// asks.
VideoCapture::VideoCapture(std::optional<CaptureStandIn> standIn) : standIn_(std::move(standIn)) { Initialise(); }

// Stopping here ends a recording's stream before the object goes, so its file is finished.
VideoCapture::~VideoCapture() { StopCapture(); }

bool VideoCapture::Initialise(QString* reason) {
  // The function-local static runs gst_init_check only on the first call, thread-safe under C++11;
  // later calls get the same text.
  static const QString failure = [] {
    GError* error = nullptr;
    if (gst_init_check(nullptr, nullptr, &error)) return QString();
    const QString text = ToQString(error ? error->message : "GStreamer cannot start");
    if (error) g_error_free(error);
    return text;
  }();
  if (reason) *reason = failure;
  return failure.isEmpty();
}

QStringList VideoCapture::EnumerateVideoInputs() const {
  if (standIn_) return standIn_->deviceNames;
  std::vector<MonitoredDevice> devices = MonitoredDevices();
  QStringList names;
  for (const MonitoredDevice& device : devices) names << device.name;
  Release(devices);
  return names;
}

std::optional<std::vector<VideoFormatEntry>> VideoCapture::ListVideoFormats(const QString& name,
                                                                             int duplicateIndex) const {
  if (standIn_) {
    if (IndexOfDuplicate(standIn_->deviceNames, name, duplicateIndex) < 0) return std::nullopt;
    return FormatsOfCaps(standIn_->caps);
  }
  std::vector<MonitoredDevice> devices = MonitoredDevices();
  QStringList names;
  for (const MonitoredDevice& device : devices) names << device.name;
  const int index = IndexOfDuplicate(names, name, duplicateIndex);
  std::optional<std::vector<VideoFormatEntry>> formats;
  // An unknown name or index gives none, which differs from a known device with no usable formats,
  // an empty list.
  if (index >= 0) {
    GstCaps* caps = gst_device_get_caps(devices[index].device);
    formats = FormatsOf(caps);
    if (caps) gst_caps_unref(caps);
  }
  Release(devices);
  return formats;
}

std::optional<VideoCapture::Device> VideoCapture::FindDevice(const QString& name, int duplicateIndex,
                                                             QString* reason) const {
  std::optional<Device> found = standIn_ ? FindStandIn(name, duplicateIndex, reason) : FindCamera(name, duplicateIndex);
  // Only an empty reason is filled in, so a more precise one from FindStandIn survives.
  if (!found && reason && reason->isEmpty())
    *reason = "no video device \"" + name + "\" (" + QString::number(duplicateIndex) + ")";
  return found;
}

std::optional<VideoCapture::Device> VideoCapture::FindStandIn(const QString& name, int duplicateIndex,
                                                              QString* reason) const {
  if (IndexOfDuplicate(standIn_->deviceNames, name, duplicateIndex) < 0) return std::nullopt;
  GError* error = nullptr;
  // TRUE exposes the description's unlinked pads as ghost pads of the bin, so a chain of several
  // elements acts as one source.
  GstElement* source = gst_parse_bin_from_description(standIn_->element.toUtf8().constData(), TRUE, &error);
  // A parse error may still come with an element; its message is recorded and the element is used.
  if (error) {
    if (reason) *reason = "the source \"" + standIn_->element + "\" cannot be made: " + ToQString(error->message);
    g_error_free(error);
  }
  if (!source) return std::nullopt;
  return Device{source, QString()};
}

namespace {

// The factory names of the elements of a bin, nested bins included.
QStringList ElementNames(GstBin* bin) {
  QStringList names;
  // Recursive iteration also visits the elements of nested bins; the item is reset after each
  // element to drop its reference.
  GstIterator* elements = gst_bin_iterate_recurse(bin);
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
    names << (factory ? ToQString(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) : QString("(unnamed)"));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(elements);
  return names;
}

}  // namespace

QString StandInRefusal(const QString& element) {
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(element.toUtf8().constData(), TRUE, &error);
  QString refusal;
  if (error) {
    refusal = "the source \"" + element + "\" cannot be made: " + ToQString(error->message);
    g_error_free(error);
  }
  // No bin and no error message still give a refusal.
  if (!bin) return refusal.isEmpty() ? "the source \"" + element + "\" cannot be made" : refusal;
  QStringList refused;
  for (const QString& name : ElementNames(GST_BIN(bin)))
    if (!kStandInElements.contains(name)) refused << name;
  // The parsed bin is floating; sinking and then unreffing frees it.
  gst_object_unref(gst_object_ref_sink(bin));
  // Without duplicates and sorted, so the same description always gives the same message and an
  // element used twice is named once.
  refused.removeDuplicates();
  refused.sort();
  // A parse error's message wins over the list of refused elements.
  if (refusal.isEmpty() && !refused.isEmpty())
    refusal = "the source \"" + element + "\" uses \"" + refused.join("\", \"") + "\"; a stand-in may only use " +
              kStandInElements.join(", ");
  return refusal;
}

std::optional<VideoCapture::Device> VideoCapture::FindCamera(const QString& name, int duplicateIndex) const {
  std::vector<MonitoredDevice> devices = MonitoredDevices();
  QStringList names;
  for (const MonitoredDevice& device : devices) names << device.name;
  const int index = IndexOfDuplicate(names, name, duplicateIndex);
  std::optional<Device> found;
  if (index >= 0) {
    Device device;
    // The element is made fresh on each call; the node path comes from api.v4l2.path first, then
    // device.path.
    device.source = gst_device_create_element(devices[index].device, nullptr);
    if (GstStructure* properties = gst_device_get_properties(devices[index].device)) {
      device.node = ToQString(gst_structure_get_string(properties, "api.v4l2.path"));
      if (device.node.isEmpty()) device.node = ToQString(gst_structure_get_string(properties, "device.path"));
      gst_structure_free(properties);
    }
    // A device whose element cannot be made counts as not found, even when its node is known.
    if (device.source) found = device;
  }
  Release(devices);
  return found;
}

QString VideoCapture::DeviceNode(const QString& name, int duplicateIndex) const {
  std::optional<Device> device = FindDevice(name, duplicateIndex);
  if (!device) return {};
  // Only the node is wanted, so the new source element is freed at once.
  gst_object_unref(gst_object_ref_sink(device->source));
  return device->node;
}

bool VideoCapture::StartPreview(const VideoDeviceEntry& device, const VideoFormatEntry& format) {
  return Start(device, format, QString());
}

bool VideoCapture::StartRecording(const VideoDeviceEntry& device, const VideoFormatEntry& format,
                                  const QString& fileName) {
  return Start(device, format, fileName);
}

bool VideoCapture::Start(const VideoDeviceEntry& device, const VideoFormatEntry& format, const QString& fileName) {
  // A running capture is stopped first, finishing its recording, so one object drives one pipeline
  // at a time.
  StopCapture();
  error_.clear();
  std::optional<Device> source = FindDevice(device.name, device.duplicateIndex, &error_);
  if (!source) return false;
  GError* parseError = nullptr;
  GstElement* branches =
      gst_parse_bin_from_description(BranchesOf(format, !fileName.isEmpty()).toUtf8().constData(), TRUE, &parseError);
  if (!branches) {
    error_ = ToQString(parseError ? parseError->message : "the capture pipeline cannot be built");
    if (parseError) g_error_free(parseError);
    // The source has not joined a pipeline, so its floating reference is sunk and dropped here.
    gst_object_unref(gst_object_ref_sink(source->source));
    return false;
  }
  if (parseError) g_error_free(parseError);
  GstElement* pipeline = gst_pipeline_new("capture");
  // From here the pipeline owns both the source and the branches.
  gst_bin_add_many(GST_BIN(pipeline), source->source, branches, nullptr);
  gst_element_link(source->source, branches);

  // The file sink exists only when recording; its location is set in the file system's encoding
  // before the pipeline plays.
  if (GstElement* file = gst_bin_get_by_name(GST_BIN(branches), "file")) {
    g_object_set(file, "location", QFile::encodeName(fileName).constData(), nullptr);
    gst_object_unref(file);
  }
  GstElement* grabber = gst_bin_get_by_name(GST_BIN(branches), "grabber");
  GstAppSinkCallbacks callbacks{};
  // The appsink calls this on its streaming thread, not the caller's; StoreSample therefore takes
  // |mutex_| before it touches the shared frame state.
  callbacks.new_sample = [](GstAppSink* sink, gpointer self) -> GstFlowReturn {
    return static_cast<GstFlowReturn>(OnNewSample(sink, self));
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(grabber), &callbacks, this, nullptr);
  gst_object_unref(grabber);

  {
    // Frame and count restart for each pipeline, so sequence numbers begin again at 1.
    std::lock_guard<std::mutex> lock(mutex_);
    lastFrame_.reset();
    frames_ = 0;
  }
  pipeline_ = pipeline;
  // StopCapture reads these to decide whether a recording needs its end of stream.
  recording_ = !fileName.isEmpty();
  endOfStream_ = false;
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  // Waits up to kStartTimeoutMs for the state change; an error on the bus also counts as not
  // running.
  if (GetGraphState(kStartTimeoutMs) != GraphState::Running) {
    // Without a bus error a generic reason is given; the pipeline is torn down before false is
    // returned.
    const QString reason = error_.isEmpty() ? QStringLiteral("the capture pipeline does not start") : error_;
    StopCapture();
    error_ = reason;
    return false;
  }
  return true;
}

void VideoCapture::StopCapture() {
  if (!pipeline_) return;
  GstElement* pipeline = Pipeline(pipeline_);
  // The bus is drained first, so an end of stream already posted is seen and not sent a second
  // time.
  DrainBus(pipeline, endOfStream_);
  if (recording_ && !endOfStream_) {
    // The multiplexer writes the file's index at the end of the stream.
    gst_element_send_event(pipeline, gst_event_new_eos());
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits up to kFinishRecordingMs for the end of stream or an error; after that the pipeline is
    // stopped whether or not either came.
    if (GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GstClockTime(kFinishRecordingMs) * GST_MSECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
      gst_message_unref(message);
    gst_object_unref(bus);
  }
  // The NULL state releases the device and closes the file before the pipeline is freed.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  pipeline_ = nullptr;
  recording_ = false;
}

GraphState VideoCapture::GetGraphState(int timeoutMs) const {
  if (!pipeline_) return GraphState::Stopped;
  GstElement* pipeline = Pipeline(pipeline_);
  // A bus error sticks: once error_ is set, every later call reports Stopped until Start clears
  // it.
  const QString error = DrainBus(pipeline, endOfStream_);
  if (!error.isEmpty()) error_ = error;
  if (!error_.isEmpty()) return GraphState::Stopped;
  GstState state = GST_STATE_NULL;
  // A negative timeout becomes 0, a query that does not wait.
  const GstStateChangeReturn result =
      gst_element_get_state(pipeline, &state, nullptr, GstClockTime(std::max(timeoutMs, 0)) * GST_MSECOND);
  // While a change is still under way the state reached so far is reported; only a failed change
  // gives Stopped outright.
  if (result == GST_STATE_CHANGE_FAILURE) return GraphState::Stopped;
  if (state == GST_STATE_PLAYING) return GraphState::Running;
  if (state == GST_STATE_PAUSED) return GraphState::Paused;
  return GraphState::Stopped;
}

std::optional<CapturedFrame> VideoCapture::GetCurrentFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!lastFrame_) return std::nullopt;
  // The copy shares the frame's owner, so its pixels stay mapped as long as the copy lives.
  return *lastFrame_;
}

uint64_t VideoCapture::FrameCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

// True once a frame newer than |sequence| is stored, false after |timeoutMs|; passing a
// FrameCount() taken earlier waits for the next frame.
bool VideoCapture::WaitForFrame(uint64_t sequence, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate rules out spurious wakeups and returns at once when such a frame is already
  // there.
  return frameArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return lastFrame_ && lastFrame_->sequence > sequence; });
}

void VideoCapture::SetFrameListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaced under the lock, so StoreSample uses either the old listener or the new one, never a
  // half-set one.
  listener_ = std::move(listener);
}

QString VideoCapture::LastError() const { return error_; }

int VideoCapture::OnNewSample(void* sink, void* self) {
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  // No sample means the sink reached the end of the stream, which is passed back to the pipeline.
  if (!sample) return GST_FLOW_EOS;
  static_cast<VideoCapture*>(self)->StoreSample(sample);
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// The grabber's sample, mapped for reading as long as a frame shows it.
struct MappedSample {
  // Takes its own reference to the sample, so the buffer stays valid after OnNewSample drops its
  // own.
  explicit MappedSample(GstSample* s) : sample(gst_sample_ref(s)), buffer(gst_sample_get_buffer(s)) {
    mapped = buffer && gst_buffer_map(buffer, &map, GST_MAP_READ);
  }
  ~MappedSample() {
    if (mapped) gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
  }
  MappedSample(const MappedSample&) = delete;
  MappedSample& operator=(const MappedSample&) = delete;
  GstSample* sample;
  GstBuffer* buffer;
  GstMapInfo map{};
  bool mapped = false;
};

// Keeps the frame without copying its pixels; a sample whose caps are not
// BGR is dropped.
void VideoCapture::StoreSample(void* data) {
  auto* sample = static_cast<GstSample*>(data);
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
      GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGR)
    return;
  auto mapped = std::make_shared<MappedSample>(sample);
  if (!mapped->mapped) return;
  auto frame = std::make_shared<CapturedFrame>();
  frame->width = GST_VIDEO_INFO_WIDTH(&info);
  frame->height = GST_VIDEO_INFO_HEIGHT(&info);
  // Rows may be padded; FrameToPixelBuffer reads them at this stride.
  frame->stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  // fromRawData does not copy: the bytes point into the mapped buffer, which |owner| keeps mapped
  // for as long as the frame lives.
  frame->bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped->map.data), qsizetype(mapped->map.size));
  frame->owner = std::move(mapped);
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbering starts at 1 after each Start, so WaitForFrame(0) waits for the first frame.
    frame->sequence = ++frames_;
    lastFrame_ = std::move(frame);
    listener = listener_;
  }
  // Waiters are woken after the lock is released, and the listener runs outside it on the
  // streaming thread, so it may call GetCurrentFrame without deadlock.
  frameArrived_.notify_all();
  if (listener) listener();
}
