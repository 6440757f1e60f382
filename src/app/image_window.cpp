/*
 * Shows one image file in a window: the constructor sets a single pane inside a scroll box as the
 * central widget, OpenImage loads a file into that pane and reports failures in a message box, and
 * each resize fits the pane to the box again.
 */
#include "app/image_window.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

#include "base/error.h"
#include "base/numbers.h"
#include "imaging/pane_ops.h"

ImageWindow::ImageWindow(QWidget* parent)
    : QMainWindow(parent), box_(new ScrollBox(this)), pane_(new ImagePane) {
  setWindowTitle("Snipview");
  box_->AddPane(pane_);
  setCentralWidget(box_);
  resize(1280, 800);
}

bool ImageWindow::OpenImage(const QString& fileName) {
  try {
    // A false return means the file was missing, while a SnipviewError means it could not be
    // loaded; both leave the window title unchanged.
    if (!LoadImageFile(fileName, *pane_)) {
      QMessageBox::warning(this, "Snipview", "File not found: " + fileName);
      return false;
    }
  } catch (const SnipviewError& error) {
    QMessageBox::warning(this, "Snipview", error.Message());
    return false;
  }
  setWindowTitle("Snipview - " + QFileInfo(fileName).fileName());
  FitPaneInBox(*pane_);
  // The width and height are padded to four places.
  statusBar()->showMessage(Fmt("Size: %4d*%4d", pane_->BufferWidth(), pane_->BufferHeight()));
  return true;
}

void ImageWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitPaneInBox(*pane_);
}
