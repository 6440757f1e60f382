/*
 * A loopback HTTP server for tests. The constructor starts Run on its own thread and blocks until
 * Run reports the port it got, so Address is usable as soon as construction ends. Run serves one
 * connection at a time: it reads the head, records the target, looks up the answer by path without
 * the query (404 by default), waits any delay and then writes a sized body or streams one without
 * end. Serve and Requests share answers_ and requests_ with that thread under mutex_, and the
 * destructor sets stop_, which every wait loop polls.
 */
#include "fake_web_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <thread>
#include <memory>

FakeWebServer::FakeWebServer() {
  std::promise<quint16> listening;
  std::future<quint16> port = listening.get_future();
  // Capturing the promise by reference works only because the constructor waits on its future
  // below, before the promise goes out of scope.
  thread_.reset(QThread::create([this, &listening] { Run(&listening); }));
  thread_->start();
  port_ = port.get();
}

FakeWebServer::~FakeWebServer() {
  stop_ = true;
  thread_->wait();
}

void FakeWebServer::Serve(const QString& path, const Answer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = answer;
}

QString FakeWebServer::Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

QStringList FakeWebServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FakeWebServer::Run(std::promise<quint16>* listening) {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  listening->set_value(server.serverPort());
  while (!stop_) {
    if (!server.waitForNewConnection(20)) continue;
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    QByteArray head;
    while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(2000)) head += socket->readAll();
    // The target is the second word of the request line, for example "/a?b" in "GET /a?b
    // HTTP/1.1", and is empty if no head arrived.
    const QByteArray target = head.split(' ').value(1);
    const QString path = QString::fromLatin1(target.split('?').value(0));
    Answer answer{404, "not found"};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_ << QString::fromLatin1(target);
      answer = answers_.value(path, answer);
    }
    for (int waited = 0; waited < answer.delayMs && !stop_; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (answer.endless) {
      SendEndlessly(*socket, answer);
      continue;
    }
    socket->write(QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: %2\r\nConnection: close\r\n\r\n")
                      .arg(answer.status)
                      .arg(answer.body.size())
                      .toLatin1() +
                  answer.body);
    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(2000)) {
    }
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(1000);
  }
}

void FakeWebServer::SendEndlessly(QTcpSocket& socket, const Answer& answer) {
  socket.write(QStringLiteral("HTTP/1.1 %1 X\r\nConnection: close\r\n\r\n").arg(answer.status).toLatin1());
  // When trickling, one byte per write; otherwise the body is repeated past 64 KiB, so a body of
  // "[" gives 65537 bytes.
  const QByteArray piece = answer.trickleMs > 0 ? answer.body.left(1) : answer.body.repeated(1 + 65536 / answer.body.size());
  while (!stop_ && socket.state() == QAbstractSocket::ConnectedState) {
    socket.write(piece);
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState && !stop_)
      socket.waitForBytesWritten(20);
    if (answer.trickleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.trickleMs));
  }
  socket.abort();
}
