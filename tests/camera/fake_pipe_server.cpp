/*
 * Runs the fake pipe server for the tests. The constructor picks a unique name, starts a QThread
 * running Serve and blocks until the server listens, so a client that connects right after
 * construction finds it. Serve handles one connection at a time: it reads a whole JSON request,
 * stores it under the mutex, asks the Answer for a reply, writes that reply in one or two parts
 * and disconnects. The destructor sets stop_ and joins the thread.
 */
#include "fake_pipe_server.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <thread>
#include <QLocalServer>
#include <QLocalSocket>
#include <nlohmann/json.hpp>

#include "camera/camera_pipe.h"

namespace {

QString UniqueName() {
  static std::atomic<int> counter{0};
  // The process id and a counter keep names apart across test processes running side by side and
  // across servers made one after another.
  return QStringLiteral("snipview_test_pipe_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Reads until the request is one whole JSON text (or the client stops).
QByteArray ReadRequest(QLocalSocket& socket) {
  QByteArray request;
  // An empty buffer is not accepted JSON, so at least one read happens; the loop ends once the
  // bytes parse or 2000 ms pass without data.
  while (!nlohmann::json::accept(request.constBegin(), request.constEnd())) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(2000)) break;
    request += socket.readAll();
  }
  return request;
}

}  // namespace

FakePipeServer::FakePipeServer(Answer answer, int splitAt)
    : answer_(std::move(answer)), splitAt_(splitAt), name_(UniqueName()) {
  std::promise<void> listening;
  std::future<void> ready = listening.get_future();
  // |listening| lives on the constructor's stack; the constructor waits on its future below, so
  // set_value in Serve happens before the promise goes away.
  thread_.reset(QThread::create([this, &listening] { Serve(&listening); }));
  thread_->start();
  ready.wait();
}

FakePipeServer::~FakePipeServer() {
  stop_ = true;
  thread_->wait();
}

QByteArray FakePipeServer::Request() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_;
}

QByteArray FakePipeServer::OkReply(qint64 delayMs) {
  return QStringLiteral(R"({"Status":"OK","TickCount":%1})").arg(UptimeMs() + delayMs).toUtf8();
}

void FakePipeServer::Serve(std::promise<void>* listening) {
  QLocalServer server;
  // This clears any socket left under the same name, which would otherwise make listen fail.
  QLocalServer::removeServer(name_);
  server.listen(name_);
  listening->set_value();
  while (!stop_) {
    // The short 20 ms wait lets the loop see stop_ soon after the destructor sets it.
    if (!server.waitForNewConnection(20)) continue;
    std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
    const QByteArray request = ReadRequest(*socket);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      request_ = request;
    }
    ++requests_;
    const std::optional<QByteArray> reply = answer_(request);
    if (!reply) {
      while (!stop_ && socket->state() == QLocalSocket::ConnectedState) socket->waitForDisconnected(20);
      continue;
    }
    // first is the length of the first part; for example, splitAt 700 with a 1500-byte reply gives
    // parts of 700 and 800. With splitAt 0 the second part is empty and is skipped.
    const qsizetype first = splitAt_ > 0 ? std::min<qsizetype>(splitAt_, reply->size()) : reply->size();
    for (const QByteArray& part : {reply->left(first), reply->mid(first)}) {
      if (part.isEmpty()) continue;
      socket->write(part);
      while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(2000)) {
      }
      // The pause comes only when the reply really is split, so a whole reply leaves without
      // delay.
      if (first < reply->size()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    socket->disconnectFromServer();
    if (socket->state() != QLocalSocket::UnconnectedState) socket->waitForDisconnected(2000);
  }
}
