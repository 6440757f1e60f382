#include "update/web_fetch.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <memory>

namespace {

// Runs one GET to its end; |chunk| receives the body as it arrives and may
// refuse it (a write error), which stops the transfer.
WebFetch Transfer(const QUrl& url, int timeoutMs, const CancelFlag* cancel,
                  const std::function<bool(const QByteArray&)>& chunk, const Progress& progress) {
  WebFetch result;
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
    result.error = QStringLiteral("not a web address: %1").arg(url.toString());
    return result;
  }
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QEventLoop loop;
  QString writeError;
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    if (!chunk(reply->readAll())) {
      writeError = QStringLiteral("cannot write the file");
      reply->abort();
    }
  });
  if (progress) QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, progress);
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer cancelPoll;
  QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
    if (cancel && *cancel) reply->abort();
  });
  cancelPoll.start(20);
  if (!reply->isFinished()) loop.exec();
  if (reply->bytesAvailable() > 0 && writeError.isEmpty() && !chunk(reply->readAll()))
    writeError = QStringLiteral("cannot write the file");

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!writeError.isEmpty()) {
    result.error = writeError;
  } else if (cancel && *cancel) {
    result.error = QStringLiteral("cancelled");
  } else if (reply->error() != QNetworkReply::NoError) {
    result.error = reply->errorString();
  } else if (status < 200 || status > 299) {
    result.error = QStringLiteral("HTTP status %1").arg(status);
  } else {
    result.ok = true;
  }
  return result;
}

}  // namespace

WebFetch FetchUrl(const QUrl& url, int timeoutMs, const CancelFlag* cancel) {
  QByteArray body;
  WebFetch result = Transfer(url, timeoutMs, cancel, [&body](const QByteArray& bytes) {
    body += bytes;
    return true;
  }, {});
  if (result.ok) result.body = body;
  return result;
}

WebFetch DownloadToFile(const QUrl& url, const QString& targetPath, int timeoutMs, const CancelFlag* cancel,
                        const Progress& progress) {
  const QFileInfo target(targetPath);
  if (target.exists() && !target.isFile()) return {false, {}, QStringLiteral("not a regular file: %1").arg(targetPath)};
  if (target.isSymLink()) return {false, {}, QStringLiteral("a link is not replaced: %1").arg(targetPath)};
  QSaveFile file(targetPath);
  if (!file.open(QIODevice::WriteOnly)) return {false, {}, file.errorString()};
  WebFetch result = Transfer(url, timeoutMs, cancel, [&file](const QByteArray& bytes) {
    return file.write(bytes) == bytes.size();
  }, progress);
  if (!result.ok) {
    file.cancelWriting();
    return result;
  }
  if (!file.commit()) return {false, {}, file.errorString()};
  return result;
}
