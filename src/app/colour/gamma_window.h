#pragma once

#include <QWidget>

#include "base/result_log.h"

class ImagePane;
class QLabel;
class QPushButton;
class QSlider;
class QSplitter;
class ScrollBox;

// The gamma comparison window "Form_gamma_side_by_side": the crop region
// unchanged on the left and through an adjustable gamma on the right, with a
// slider to pick the gamma by eye and two buttons that the owner connects to
// apply it to the main window's panes. Closing it only hides it.
class TForm_gamma_side_by_side : public QWidget {
  Q_OBJECT
 public:
  // |log| is the main window's result log, which the gamma pass reports to.
  TForm_gamma_side_by_side(QWidget* mainWindow, ResultLog& log);

  // The gamma in use: the slider position / 10 (0.1 .. 3.0).
  float Gamma() const;
  // Copies |crop| into both panes, fits them and recomputes the right one.
  void ShowCrop(const ImagePane& crop);

  void FormCreate();
  void Panel2Resize();
  void TrackBar1Change();

  // ---- controls (designer names)
  QWidget* Panel2 = nullptr;
  ScrollBox* ScrollBox1 = nullptr;
  ImagePane* Image1 = nullptr;  // the crop region unchanged
  QSplitter* Splitter2 = nullptr;
  ScrollBox* ScrollBox2 = nullptr;
  ImagePane* Image2 = nullptr;  // the crop region after gamma
  QSplitter* Splitter1 = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* Label2 = nullptr;
  QSlider* TrackBar1 = nullptr;  // gamma x 10
  QLabel* Label1 = nullptr;      // the gamma in use
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildPanel2();
  QWidget* BuildPanel1();

  ResultLog& log_;
};
