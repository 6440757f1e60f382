#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/shell/main_window.h"
#include "test_support.h"

// Answers the main window's questions from a script and records what it
// asked and showed.
class ScriptedPrompts : public Prompts {
 public:
  std::deque<QString> openAnswers;   // file names, "" for cancel
  std::deque<QString> saveAnswers;   // file names, "" for cancel
  std::deque<bool> confirmAnswers;   // true for "Yes"
  QStringList questions;             // every question asked
  QStringList errors;                // every error shown
  QStringList informations;          // every information message shown

  QString OpenPictureFile(const QString& folder, const QString& defaultSuffix) override;
  QString SavePictureFile(const QString& filter, const QString& defaultSuffix,
                          const QString& fileName) override;
  bool ConfirmYesCancel(const QString& question) override;
  void ShowError(const QString& message) override;
  void ShowInformation(const QString& message) override;
};

// A main window whose settings and recent-files files live in a temporary
// folder, shown on the offscreen platform.
struct MainWindowFixture {
  explicit MainWindowFixture(const QStringList& arguments = {}, bool show = true);
  ~MainWindowFixture();
  MainWindowFixture(const MainWindowFixture&) = delete;

  // Writes a 24-bit PNG of the given size whose pixel (x, y) is
  // (x mod 256, y mod 256, 7) into the folder and returns its path.
  QString WriteImage(const QString& name, int width, int height) const;
  // Builds the window (again) on the same files.
  void Open(const QStringList& arguments = {}, bool show = true);

  TempFolder folder;
  QString settingsPath;
  QString recentFilesPath;
  ScriptedPrompts* prompts = nullptr;  // owned by the window
  std::unique_ptr<TForm_Main> window;
};

// Puts |picture| into the main image at zoom 1 with a blank mask over it,
// and empties the result log.
void ShowPicture(TForm_Main& window, const PixelBuffer& picture);

// Sets the crop area (x0, y0, w x h in main-image pixels) and commits it,
// as a move by (0, 0) does.
void CommitCropArea(TForm_Main& window, int x0, int y0, int w, int h);

// A picture whose pixel (x, y) is |pixel|(x, y).
PixelBuffer PictureOf(int width, int height, const std::function<PackedColor(int x, int y)>& pixel);

// Fills the rectangle of |image| at (x0, y0), |width| x |height|, with |colour|.
void FillRect(PixelBuffer& image, int x0, int y0, int width, int height, PackedColor colour);

PackedColor PixelAt(const PixelBuffer& buffer, int x, int y);

// The window's command set of type T (SharpnessCommands, ...).
template <class T>
T& CommandsOf(TForm_Main& window) {
  T* set = window.findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
  if (!set) throw std::logic_error("the window has no such command set");
  return *set;
}
