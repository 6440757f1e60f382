#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

#include "update/update_check.h"

class Prompts;
class QLabel;
class QProgressBar;
class QToolButton;
class QAction;
class ResultLog;

// The about box: the program's name, icon, version and build date, and the
// background check of the update index with the download of the published
// file. The check and the download run on a worker thread that never
// touches the box: their results reach it on the user-interface thread,
// and only while it exists. Freeing the box cancels a running check or
// download and waits for the worker, so a caller may create and free one
// box per use.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  struct Options {
    QString executablePath;
    UpdateSettings settings;
    int timeoutMs = kWebTransferTimeoutMs;
  };
  // |log| receives the lines that say why a check or a download failed
  // (may be null); |prompts| asks and shows the messages.
  TAboutBox(const Options& options, Prompts& prompts, ResultLog* log, QWidget* parent = nullptr);
  ~TAboutBox() override;

  void Action_check_for_updateExecute();
  void SpeedButton_webClick();
  // True while a check or a download is running.
  bool Busy() const { return busy_; }

  // ---- controls (designer names)
  QLabel* Image1;
  QLabel* Label_application_short_name;
  QLabel* label_version_UpdateDate;
  QToolButton* SpeedButton_web;
  QToolButton* SpeedButton_download;  // triggers Action_check_for_update
  QAction* Action_check_for_update;
  QProgressBar* ProgressBar_download;
  QLabel* Label_notice;

  // ---- values of the check
  QString ProgramNameText;
  QString LocalVersionText;
  QString BaseAddress;       // empty: no update location configured
  QString DownloadFileName;  // the executable's name until the index names one
  QString OnlineVersion;
  QString WebSite;
  QString UpdateHint;
  QString DownloadedFile;  // the path of the last finished download

  // Opens a web address; tests record it instead.
  std::function<bool(const QUrl&)> OpenUrl;
  // Shows a saved file in the file manager; tests record it instead.
  std::function<void(const QString&)> ShowFile;

 signals:
  void checkFinished();
  void downloadFinished(bool ok);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void BuildLayout();
  void get_onlin_info();
  void ShowCheckResult(const UpdateCheck& check);
  void FinishDownload(const WebFetch& result, const QString& target);
  QString DownloadFolder() const;
  void SetDownloadEnabled(bool enabled);
  void Log(const QString& line);
  // Runs |work| on the worker thread; |done| gets its result on the
  // user-interface thread if the box still exists.
  template <class Result>
  void RunInBackground(std::function<Result()> work, std::function<void(const Result&)> done);

  Options options_;
  Prompts& prompts_;
  ResultLog* log_;
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  std::unique_ptr<QThread> worker_;
};
