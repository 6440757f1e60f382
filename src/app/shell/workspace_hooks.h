#pragma once

#include <QString>

#include "imaging/pixel_buffer.h"
#include <QMouseEvent>
#include <QObject>
#include <QStringList>
#include <Qt>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The measurements that the workspace re-runs after a crop commit or
// refreshes after a new main image: the last one run is remembered.
enum class MeasurementId { None, Sfr, ESfr, Mtf, Snr, BandPass, ChromaticAberration };

// The places where the measurements and secondary windows plug into the
// workspace. The workspace calls them without knowing who registered.
struct WorkspaceHooks {
  // What a measurement does when the workspace changes under it.
  struct Measurement {
    // Re-runs the measurement on the new crop pane after a crop commit.
    std::function<void()> rerunAfterCrop;
    // Refreshes the measurement's view after a new main image was dropped.
    std::function<void()> refreshAfterLoad;
  };

  // Keyed by the measurement, as LastMeasurement holds it.
  std::map<MeasurementId, Measurement> measurements;

  // Windows that follow every crop commit (each checks its own visibility);
  // called with the keyboard modifiers held at the commit.
  std::vector<std::function<void(Qt::KeyboardModifiers)>> cropCommitted;

  // State of other subsystems that the workspace reset (middle click)
  // empties, such as the polygon lists.
  std::vector<std::function<void()>> workspaceReset;

  // Runs after every pointer move over the main or crop pane, once the
  // position readouts are written (the cursor colour readout).
  std::vector<std::function<void()>> pointerMoved;

  // Runs after the key P added the pointed pixel (CurrentPoint) to the
  // point list.
  std::vector<std::function<void()>> pointAdded;

  // Mouse presses, moves and releases on the mask pane and the crop pane,
  // offered before the workspace handles them (mouse strokes); a hook that
  // returns true has used the event.
  std::vector<std::function<bool(QObject* pane, const QMouseEvent& event)>> paneMouse;

  // Runs when Escape is released (closes the colour picker and stops the
  // cursor colour readout).
  std::vector<std::function<void()>> escapeReleased;

  // Shows the colour picker window and starts its timer (a double click on
  // the colour swatch Shape1).
  std::function<void()> showColourPicker;

  // The camera window's picture when |source| is that picture and the
  // camera is ready; nothing otherwise.
  std::function<std::optional<PixelBuffer>(const QObject* source)> cameraPicture;

  // The reference comparison job started by an ".ini" argument or drop.
  std::function<void(const QString& jobFile)> startReferenceJob;

  // The statistics over three or more dropped ".inf" result files.
  std::function<void(const QStringList& resultFiles)> analyseResultFiles;
};
