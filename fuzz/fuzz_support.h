#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared pieces of the fuzz targets: a toolkit that works without a display,
// a scratch folder for parsers that read files, and inputs of several parts.

// Starts the toolkit once, on the offscreen platform, so that fonts, painting
// and the image plug-ins work as in the program.
void StartToolkit();

// StartToolkit, and pictures limited to 4 MP: a header may claim any size,
// and a refusal is as good a test as a decode, without gigabytes of pixels.
void StartToolkitForPictures();

// The input as bytes (a deep copy: the parsers may keep it).
QByteArray InputBytes(const uint8_t* data, size_t size);

// A folder of this process that holds nothing but the scratch files.
QString ScratchFolder();

// Writes |bytes| to the scratch file |name| (replacing it) and returns its
// path.
QString WriteScratchFile(const QString& name, const QByteArray& bytes);

// The parts of an input that holds several files: they are separated by a
// line "----". At most |most| parts; the last one keeps any further
// separators.
QList<QByteArray> SplitParts(const QByteArray& bytes, int most);

// A property every input must keep: stops the run as a finding otherwise.
void Require(bool holds, const char* what);
