#include "update/web_fetch.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// What one transfer may take: the most bytes of its body and the time of
// the whole exchange (0: no deadline beyond the silence timeout).
struct TransferLimits {
  qint64 maxBytes = 0;
  int deadlineMs = 0;
};

// Why a transfer was stopped before its end; empty while it runs.
struct StopReason {
  QString text;
  bool Stopped() const { return !text.isEmpty(); }
};

QString ByteCount(qint64 bytes) { return QStringLiteral("%1 bytes").arg(bytes); }

// The body's limit: the size the server announces, when it announces one
// within the limit; a larger announced size is refused at once.
qint64 BodyLimit(const QNetworkReply& reply, qint64 maxBytes, StopReason& stop) {
  const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
  if (!announced.isValid()) return maxBytes;
  const qint64 size = announced.toLongLong();
  if (size > maxBytes)
    stop.text = QStringLiteral("the server announces %1, more than the %2 allowed").arg(ByteCount(size), ByteCount(maxBytes));
  return std::min(size, maxBytes);
}

// Runs one GET to its end; |chunk| receives the body as it arrives and may
// refuse it (a write error), which stops the transfer, as does a body
// beyond the limit or the deadline.
WebFetch Transfer(const QUrl& url, int timeoutMs, const CancelFlag* cancel, const TransferLimits& limits,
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
  StopReason stop;
  qint64 received = 0;
  const auto stopWith = [&](const QString& why) {
    if (!stop.Stopped()) stop.text = why;
    reply->abort();
  };
  const auto take = [&] {
    const qint64 limit = BodyLimit(*reply, limits.maxBytes, stop);
    if (stop.Stopped()) return stopWith(stop.text);
    const QByteArray bytes = reply->read(std::min(reply->bytesAvailable(), limit - received + 1));
    received += bytes.size();
    if (received > limit) return stopWith(QStringLiteral("the answer is longer than %1").arg(ByteCount(limit)));
    if (!chunk(bytes)) stopWith(QStringLiteral("cannot write the file"));
  };
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
  if (progress) QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, progress);
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer cancelPoll;
  QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
    if (cancel && *cancel) reply->abort();
  });
  cancelPoll.start(20);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    stopWith(QStringLiteral("no complete answer within %1 ms").arg(limits.deadlineMs));
  });
  if (limits.deadlineMs > 0) deadline.start(limits.deadlineMs);
  if (!reply->isFinished()) loop.exec();
  if (reply->bytesAvailable() > 0 && !stop.Stopped()) take();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (stop.Stopped()) {
    result.error = stop.text;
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
  const TransferLimits limits{kMostFetchedBytes, 2 * timeoutMs};
  WebFetch result = Transfer(url, timeoutMs, cancel, limits, [&body](const QByteArray& bytes) {
    body += bytes;
    return true;
  }, {});
  if (result.ok) result.body = body;
  return result;
}

WebFetch DownloadToFile(const QUrl& url, const QString& targetPath, int timeoutMs, const CancelFlag* cancel,
                        const Progress& progress, qint64 maxBytes) {
  const QFileInfo target(targetPath);
  if (target.exists() && !target.isFile()) return {false, {}, QStringLiteral("not a regular file: %1").arg(targetPath)};
  if (target.isSymLink()) return {false, {}, QStringLiteral("a link is not replaced: %1").arg(targetPath)};
  QSaveFile file(targetPath);
  if (!file.open(QIODevice::WriteOnly)) return {false, {}, file.errorString()};
  WebFetch result = Transfer(url, timeoutMs, cancel, {maxBytes, 0}, [&file](const QByteArray& bytes) {
    return file.write(bytes) == bytes.size();
  }, progress);
  if (!result.ok) {
    file.cancelWriting();
    return result;
  }
  if (!file.commit()) return {false, {}, file.errorString()};
  return result;
}
