#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

// Blocking downloads through Qt Network, for a worker thread or the
// command-line tool: each call runs its own network manager and event loop
// on the calling thread.

// How long a download may go without receiving anything.
inline constexpr int kWebTransferTimeoutMs = 15000;
// The most bytes FetchUrl keeps: an index or a page, never a file.
inline constexpr qint64 kMostFetchedBytes = 16 * 1024;
// The most bytes a downloaded file may have, whatever size the server
// announces.
inline constexpr qint64 kMostDownloadBytes = qint64{1} << 30;

struct WebFetch {
  bool ok = false;
  QByteArray body;
  QString error;  // why it failed; empty on success
};

// Stops a running call when set; checked every few milliseconds.
using CancelFlag = std::atomic<bool>;
// Bytes received so far and the total (-1 when the server does not say).
using Progress = std::function<void(qint64 received, qint64 total)>;

// The body of |url| (http or https; a status other than 2xx fails). The
// body may hold at most kMostFetchedBytes, and the whole exchange may take
// at most twice |timeoutMs|: a server that sends without end, slowly or
// fast, fails the fetch, saying which limit it reached.
WebFetch FetchUrl(const QUrl& url, int timeoutMs = kWebTransferTimeoutMs, const CancelFlag* cancel = nullptr);

// Downloads |url| into |targetPath| through a temporary file in the same
// folder that replaces the target only when the whole body arrived; a
// failed or cancelled download leaves nothing behind. The target must be a
// regular file or a new path. The body may be no longer than the size the
// server announces, and at most |maxBytes|.
WebFetch DownloadToFile(const QUrl& url, const QString& targetPath, int timeoutMs = kWebTransferTimeoutMs,
                        const CancelFlag* cancel = nullptr, const Progress& progress = {},
                        qint64 maxBytes = kMostDownloadBytes);
