// The about box with the background update check.
#include "app/misc/about_box.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/file_manager.h"
#include "app/shell/prompts.h"
#include "base/result_log.h"

namespace {

// The family list is tried in order, so a system without Consolas gets DejaVu Sans Mono, and then
// any font the platform calls monospace; the Monospace style hint lets Qt still choose a
// fixed-pitch font when none of the named families exists.
QFont ConsolasFont(bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setBold(bold);
  return font;
}

}  // namespace

// The options are copied into the box, while |prompts| is held by reference and must outlive it.
// FormCreate starts the update check, so the check begins when the box is constructed, not when it
// is first shown.
TAboutBox::TAboutBox(const Options& options, Prompts& prompts, ResultLog* log, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      options_(options),
      prompts_(prompts),
      log_(log) {
  setObjectName("AboutBox");
  setModal(true);
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  // Lines the file manager helper reports go to the result log through Log, which drops them when
  // no log was given.
  ShowFile = [this](const QString& path) { ShowInFileManager(path, this, [this](const QString& line) { Log(line); }); };
  BuildLayout();
  // FormCreate writes into the labels and buttons, so BuildLayout has to run first.
  FormCreate();
}

// The flag is raised before the wait because the check and the download are handed a pointer to
// cancel_. Joining the worker keeps that pointer valid for as long as the thread runs. A result
// posted meanwhile finds the QPointer cleared and is dropped.
TAboutBox::~TAboutBox() {
  cancel_ = true;
  if (worker_) worker_->wait();
}

void TAboutBox::BuildLayout() {
  setWindowTitle("About xxx");
  setAutoFillBackground(true);
  // The style sheet repeats the white background for the labels and tool buttons, which would
  // otherwise keep the palette's colour.
  setStyleSheet("TAboutBox, QLabel, QToolButton { background: white; }");
  setFont(ConsolasFont());
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(96, 96);
  Image1->setScaledContents(true);
  Label_application_short_name = new QLabel(this);
  Label_application_short_name->setObjectName("Label_application_short_name");
  Label_application_short_name->setFont(ConsolasFont(true));
  Label_application_short_name->setAlignment(Qt::AlignCenter);
  label_version_UpdateDate = new QLabel(this);
  label_version_UpdateDate->setObjectName("label_version_UpdateDate");
  SpeedButton_web = new QToolButton(this);
  SpeedButton_web->setObjectName("SpeedButton_web");
  SpeedButton_web->setAutoRaise(true);
  SpeedButton_web->setText("More Online information ");
  connect(SpeedButton_web, &QToolButton::clicked, this, &TAboutBox::SpeedButton_webClick);
  Action_check_for_update = new QAction("Check for Update", this);
  Action_check_for_update->setObjectName("Action_check_for_update");
  connect(Action_check_for_update, &QAction::triggered, this, &TAboutBox::Action_check_for_updateExecute);
  SpeedButton_download = new QToolButton(this);
  SpeedButton_download->setObjectName("SpeedButton_download");
  SpeedButton_download->setAutoRaise(true);
  SpeedButton_download->setText(Action_check_for_update->text());
  // The button has no slot of its own and only triggers the action. Enabling or disabling it
  // together with the action keeps both routes in step.
  connect(SpeedButton_download, &QToolButton::clicked, Action_check_for_update, &QAction::trigger);
  ProgressBar_download = new QProgressBar(this);
  ProgressBar_download->setObjectName("ProgressBar_download");
  ProgressBar_download->hide();
  Label_notice = new QLabel("Snipview inspects the image quality of camera modules.", this);
  Label_notice->setObjectName("Label_notice");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Image1, 0, Qt::AlignHCenter);
  for (QWidget* widget : std::initializer_list<QWidget*>{Label_application_short_name, label_version_UpdateDate,
                                                         SpeedButton_web, SpeedButton_download, ProgressBar_download,
                                                         Label_notice})
    layout->addWidget(widget, 0, Qt::AlignHCenter);
  // With SetFixedSize the dialog always takes the layout's size hint, so it cannot be resized and
  // grows or shrinks when a caption such as the download button's text changes.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::FormCreate() {
  // DownloadFileName starts as the executable's own file name and stays so until an update index
  // names a published file.
  ProgramNameText = ProgramName(options_.executablePath);
  DownloadFileName = QFileInfo(options_.executablePath).fileName();
  BaseAddress = UpdateBaseAddress(options_.settings.webFolder, ProgramNameText);
  LocalVersionText = LocalVersion();
  setWindowTitle(QStringLiteral("About %1").arg(ProgramNameText));
  // The 128-pixel icon is scaled into the 96×96 label by setScaledContents.
  Image1->setPixmap(QApplication::windowIcon().pixmap(128, 128));
  Label_application_short_name->setToolTip(options_.executablePath);
  Label_application_short_name->setText(ProgramNameText);
  label_version_UpdateDate->setText("Ver: " + LocalVersionText + ", Released on " +
                                    BuildDate().toString(QStringLiteral("yyyy/MM/dd")));
  // The download stays disabled until a check returns an index.
  SetDownloadEnabled(false);
  if (BaseAddress.isEmpty()) {
    // Nothing to check: the deployment names no web folder.
    UpdateHint = kNoUpdateLocation;
    SpeedButton_download->setText(kNoUpdateLocation);
    // No worker is started on this path, so Busy stays false and checkFinished is never emitted.
    return;
  }
  SpeedButton_download->setText("Checking for updates...");
  get_onlin_info();
}

void TAboutBox::showEvent(QShowEvent* event) {
  // Centred on the screen once its size is known.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(event);
}

template <class Result>
void TAboutBox::RunInBackground(std::function<Result()> work, std::function<void(const Result&)> done) {
  // Waiting for the previous worker keeps at most one running, and reset frees the finished
  // thread. The wait blocks the user-interface thread until that worker ends.
  if (worker_) worker_->wait();
  busy_ = true;
  QPointer<TAboutBox> box(this);
  // The worker captures only the callables and the QPointer. The result is copied into the queued
  // call, which runs on qApp's thread, the user-interface thread.
  worker_.reset(QThread::create([work = std::move(work), done = std::move(done), box] {
    const Result result = work();
    // The box is looked at on the user-interface thread only, where it is
    // freed: a box freed meanwhile gets nothing.
    QMetaObject::invokeMethod(
        qApp,
        [box, done, result] {
          // When the box is gone, busy_ is left alone and |done| is never called.
          if (!box) return;
          box->busy_ = false;
          done(result);
        },
        Qt::QueuedConnection);
  }));
  worker_->start();
}

void TAboutBox::get_onlin_info() {
  // Clearing the hint first means a failed check can never leave the previous check's hint behind.
  UpdateHint.clear();
  const QString base = BaseAddress;
  const QString local = LocalVersionText;
  const int timeoutMs = options_.timeoutMs;
  std::atomic<bool>* cancel = &cancel_;  // outlives the worker: the box joins it
  // The worker lambda captures copies of the members rather than |this|. Only the completion
  // callback touches the box, and it runs only while the box exists.
  RunInBackground<UpdateCheck>([base, local, timeoutMs, cancel] { return CheckForUpdate(base, local, timeoutMs, cancel); },
                               [this](const UpdateCheck& check) { ShowCheckResult(check); });
}

void TAboutBox::ShowCheckResult(const UpdateCheck& check) {
  UpdateHint = check.hint;
  // Only a check that returned an index replaces the file name, version and web site and enables
  // the download. Otherwise the reason goes to the log. The caption and checkFinished follow in
  // both cases.
  if (check.index) {
    DownloadFileName = check.index->fileName;
    OnlineVersion = check.index->version;
    WebSite = check.index->website;
    SpeedButton_download->setToolTip(UpdateHint);
    SpeedButton_web->setText(WebSite);
    SetDownloadEnabled(true);
  } else {
    Log(check.problem);
    SetDownloadEnabled(false);
  }
  SpeedButton_download->setText(check.caption);
  emit checkFinished();
}

QString TAboutBox::DownloadFolder() const {
  // Folder order: the configured one, then the platform's downloads location, then the home
  // directory when that location is empty.
  if (!options_.settings.downloadFolder.isEmpty()) return options_.settings.downloadFolder;
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return downloads.isEmpty() ? QDir::homePath() : downloads;
}

void TAboutBox::Action_check_for_updateExecute() {
  // This guard stops a click during a running check or download from starting a second worker,
  // which would also block on the wait in RunInBackground.
  if (busy_) return;
  const QString question =
      "File: " + DownloadFileName + "\r\nVersion: " + OnlineVersion + "\r\ndownload online?";
  if (!prompts_.ConfirmYesCancel(question)) return;
  if (DownloadFileName.trimmed().isEmpty()) return;
  // The target path is built only from the name SafeDownloadName accepts, inside the download
  // folder.
  const std::optional<QString> name = SafeDownloadName(DownloadFileName);
  if (!name) {
    Log("The published file name \"" + DownloadFileName + "\" is not a plain file name; nothing was downloaded.");
    prompts_.ShowError("Error while downloading " + DownloadFileName);
    return;
  }
  const QUrl address = PublishedFileUrl(BaseAddress, *name);
  const QString target = QDir(DownloadFolder()).filePath(*name);
  const int timeoutMs = options_.timeoutMs;
  std::atomic<bool>* cancel = &cancel_;
  QPointer<TAboutBox> box(this);
  // The callback runs on the worker thread and only posts to the user-interface thread. The range
  // 0..1000 gives tenth-of-a-percent steps: 512 of 2048 bytes gives 512×1000/2048 = 250. The
  // product is formed in qint64 before the division. An unknown total (zero or less) sets the
  // range 0..0, which shows a busy bar.
  const Progress progress = [box](qint64 received, qint64 total) {
    QMetaObject::invokeMethod(qApp, [box, received, total] {
      if (!box) return;
      box->ProgressBar_download->setRange(0, total > 0 ? 1000 : 0);
      if (total > 0) box->ProgressBar_download->setValue(static_cast<int>(received * 1000 / total));
    }, Qt::QueuedConnection);
  };
  // The bar starts as a busy indicator until the first report brings a total.
  ProgressBar_download->setRange(0, 0);
  ProgressBar_download->show();
  SetDownloadEnabled(false);
  RunInBackground<WebFetch>(
      [address, target, timeoutMs, cancel, progress] { return DownloadToFile(address, target, timeoutMs, cancel, progress); },
      [this, target](const WebFetch& result) { FinishDownload(result, target); });
}

void TAboutBox::FinishDownload(const WebFetch& result, const QString& target) {
  ProgressBar_download->hide();
  // The download is enabled again even after a failure, so the user can retry.
  SetDownloadEnabled(true);
  if (result.ok) {
    // The file is saved and shown, never run or opened.
    DownloadedFile = target;
    Log("Downloaded " + target);
    ShowFile(target);
  } else {
    Log("The download of " + DownloadFileName + " failed: " + result.error);
    prompts_.ShowError("Error while downloading " + DownloadFileName);
  }
  emit downloadFinished(result.ok);
}

void TAboutBox::SpeedButton_webClick() {
  // A web site named by the index takes precedence over the configured default page.
  const QString address = WebSite.isEmpty() ? options_.settings.defaultPage : WebSite;
  if (address.isEmpty()) {
    Log("No web page configured.");
    return;
  }
  // A rejected or missing address only goes to the log; no message box is shown.
  if (!IsWebAddress(address)) {
    Log("Not opened, not a web address: " + address);
    return;
  }
  OpenUrl(QUrl(address));
}

void TAboutBox::SetDownloadEnabled(bool enabled) {
  Action_check_for_update->setEnabled(enabled);
  SpeedButton_download->setEnabled(enabled);
}

void TAboutBox::Log(const QString& line) {
  if (log_) log_->Append(line);
}
