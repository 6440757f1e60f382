#pragma once

#include <QMainWindow>

class ImagePane;
class ScrollBox;

// A plain window that shows one image file fitted into a scroll box.
class ImageWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit ImageWindow(QWidget* parent = nullptr);
  // Loads the file; false with a message box when it cannot be shown.
  bool OpenImage(const QString& fileName);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ScrollBox* box_;
  ImagePane* pane_;
};
