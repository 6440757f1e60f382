/*
 * Test helpers around the main window. ScriptedPrompts stands in for the window's dialogs: it pops
 * prepared answers in order and records every question and message. MainWindowFixture builds a
 * TForm_Main whose settings and recent-files paths lie in its own temporary folder. It hands the
 * window a fresh ScriptedPrompts and keeps only a raw pointer to it. The free functions build,
 * fill and read pixel buffers, and put a picture or a crop area into the window the way its
 * commands would.
 */
#include "app_test_support.h"

#include <QApplication>

#include "imaging/image_file.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// Takes the oldest scripted answer. An exhausted script gives |otherwise|, an empty name (cancel)
// or false, so a test that scripts too few answers sees cancels.
template <typename T>
T Next(std::deque<T>& answers, T otherwise) {
  if (answers.empty()) return otherwise;
  T answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

QString ScriptedPrompts::OpenPictureFile(const QString&, const QString&) {
  return Next(openAnswers, QString());
}

QString ScriptedPrompts::SavePictureFile(const QString&, const QString&, const QString&) {
  return Next(saveAnswers, QString());
}

bool ScriptedPrompts::ConfirmYesCancel(const QString& question) {
  // The question is recorded before it is answered, so it is kept even when no answer was
  // scripted.
  questions << question;
  return Next(confirmAnswers, false);
}

void ScriptedPrompts::ShowError(const QString& message) { errors << message; }

void ScriptedPrompts::ShowInformation(const QString& message) { informations << message; }

MainWindowFixture::MainWindowFixture(const QStringList& arguments, bool show)
    : settingsPath(folder.Path("snipview.ini")), recentFilesPath(folder.Path("snipview.ReOpen")) {
  Open(arguments, show);
}

MainWindowFixture::~MainWindowFixture() {
  if (window) window->close();
}

void MainWindowFixture::Open(const QStringList& arguments, bool show) {
  // The old window is closed and destroyed before the new one is built, so two windows never share
  // the settings files at once.
  if (window) window->close();
  window.reset();
  auto scripted = std::make_unique<ScriptedPrompts>();
  // The pointer is taken before ownership moves into the window; it goes stale when that window is
  // destroyed, so Open replaces it each time.
  prompts = scripted.get();
  TForm_Main::Options options;
  options.settingsPath = settingsPath;
  options.recentFilesPath = recentFilesPath;
  options.arguments = arguments;
  window = std::make_unique<TForm_Main>(options, std::move(scripted));
  if (show) {
    window->show();
    // Lets the events queued by show() run before the test goes on.
    QApplication::processEvents();
  }
}

QString MainWindowFixture::WriteImage(const QString& name, int width, int height) const {
  PixelBuffer image = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row(image, y)[x] = UnpackTriple(PackColor(x % 256, y % 256, 7));
  const QString path = folder.Path(name);
  WritePixelBuffer(path, image, 95);
  return path;
}

void ShowPicture(TForm_Main& window, const PixelBuffer& picture) {
  window.Image1->SetBuffer(picture);
  ShowActualSize(*window.Image1);
  ResetMaskPane(*window.Image1, *window.Image2);
  window.Clear();
}

void CommitCropArea(TForm_Main& window, int x0, int y0, int w, int h) {
  window.CropOrigin = QPoint(x0, y0);
  window.CropWidth = w;
  window.CropHeight = h;
  window.Action_crap_moveExecute(0, 0);
}

PixelBuffer PictureOf(int width, int height, const std::function<PackedColor(int x, int y)>& pixel) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row(buffer, y)[x] = UnpackTriple(pixel(x, y));
  return buffer;
}

void FillRect(PixelBuffer& image, int x0, int y0, int width, int height, PackedColor colour) {
  // No clipping is done, so the rectangle must lie inside the image.
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) Row(image, y)[x] = UnpackTriple(colour);
}

PackedColor PixelAt(const PixelBuffer& buffer, int x, int y) { return PackTriple(Row(buffer, y)[x]); }
