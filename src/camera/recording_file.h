#pragma once

#include <QRect>
#include <QString>

// A new, unique file name for a recording in |folder| ("tmp_XXXXXX.avi"),
// reserved by creating the empty file; empty with the reason when the
// folder cannot take it. A recording in progress is never overwritten by
// the next one.
QString ReserveRecordingFile(const QString& folder, QString* reason);

// Moves a finished recording to |target|, replacing a regular file of that
// name only once the recording has arrived beside it (across file systems
// it is copied first). On failure the recording stays where it was, an old
// target stays intact, and the reason is given.
bool MoveRecording(const QString& recording, const QString& target, QString* reason);

// The crop area (origin and signed size, as dragged) as a rectangle with
// positive sides inside a frame of |width| x |height|; empty when nothing of
// it lies inside.
QRect CropAreaInFrame(QPoint origin, int cropWidth, int cropHeight, int width, int height);
