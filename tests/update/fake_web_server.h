#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <future>
#include <mutex>
#include <QThread>
#include <memory>

class QTcpSocket;

// A loopback HTTP server on a thread of its own that serves fixed answers
// by path (the query is ignored) and 404 for everything else.
class FakeWebServer {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    int delayMs = 0;  // before the answer is sent
    // The body repeats without end and without an announced size (until
    // the client hangs up), one byte every |trickleMs| when that is set.
    bool endless = false;
    int trickleMs = 0;
  };

  FakeWebServer();
  ~FakeWebServer();
  FakeWebServer(const FakeWebServer&) = delete;
  FakeWebServer& operator=(const FakeWebServer&) = delete;

  void Serve(const QString& path, const Answer& answer);
  // "http://127.0.0.1:<port>"
  QString Address() const;
  // The request targets received, query included.
  QStringList Requests() const;

 private:
  void Run(std::promise<quint16>* listening);
  void SendEndlessly(QTcpSocket& socket, const Answer& answer);

  std::atomic<bool> stop_{false};
  quint16 port_ = 0;
  mutable std::mutex mutex_;
  QMap<QString, Answer> answers_;
  QStringList requests_;
  std::unique_ptr<QThread> thread_;
};
