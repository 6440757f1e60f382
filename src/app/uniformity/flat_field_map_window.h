#pragma once

#include <QImage>
#include <QWidget>

#include "uniformity/flat_field.h"

class QLabel;

// The picture of a flat-field run: the luminance relative to the centre box
// in false colour (blue lowest, red highest) over the whole frame, the grid
// of colour-shading zones with each zone's R/G and B/G, and the optical
// centre. |size| is the picture's size; the frame is stretched to it.
QImage FlatFieldMapPicture(const FlatFieldResult& result, QSize size);

// The window "Form_flat_field_map" that shows the map of the last flat-field
// run; closing it only hides it.
class TForm_flat_field_map : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_flat_field_map(QWidget* mainWindow);

  // Shows the map of |result| (a measured one).
  void ShowResult(const FlatFieldResult& result);

  // ---- controls (designer names)
  QLabel* Image1 = nullptr;  // the map
  QLabel* Label1 = nullptr;  // the colour scale
};
