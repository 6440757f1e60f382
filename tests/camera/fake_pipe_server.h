#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <future>
#include <QThread>
#include <memory>

// A stand-in for the webcam application: a local server on a name of its
// own, answering on a thread of its own (the client blocks the test's
// thread while it waits for the reply).
class FakePipeServer {
 public:
  // Maps the request's bytes to the reply's bytes; none: never answer (the
  // connection stays open until the server goes).
  using Answer = std::function<std::optional<QByteArray>(const QByteArray& request)>;

  // |splitAt| > 0: the reply is written in two parts, the second after a
  // pause, as a stream may deliver it.
  explicit FakePipeServer(Answer answer, int splitAt = 0);
  ~FakePipeServer();
  FakePipeServer(const FakePipeServer&) = delete;
  FakePipeServer& operator=(const FakePipeServer&) = delete;

  QString Name() const { return name_; }
  // The last request received.
  QByteArray Request() const;
  int Requests() const { return requests_; }

  // {"Status":"OK","TickCount":<now + delayMs>}.
  static QByteArray OkReply(qint64 delayMs = 0);

 private:
  void Serve(std::promise<void>* listening);

  Answer answer_;
  int splitAt_;
  QString name_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  QByteArray request_;
  std::unique_ptr<QThread> thread_;
};
