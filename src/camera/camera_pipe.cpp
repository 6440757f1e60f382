#include "camera_pipe.h"

#include <cerrno>
#include <chrono>

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace {

// The error number of a failed connection, as the system reports it.
int ConnectErrno(QLocalSocket::LocalSocketError error) {
  switch (error) {
    case QLocalSocket::ServerNotFoundError: return ENOENT;
    case QLocalSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QLocalSocket::SocketAccessError: return EACCES;
    case QLocalSocket::SocketResourceError: return EAGAIN;
    case QLocalSocket::SocketTimeoutError: return ETIMEDOUT;
    default: return EIO;
  }
}

// True once |bytes| hold one whole JSON text (the reply may come in pieces).
bool IsWholeJson(const QByteArray& bytes) {
  return PipeJson::accept(bytes.constBegin(), bytes.constEnd());
}

QByteArray UpToZeroByte(const QByteArray& bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  return zero < 0 ? bytes : bytes.left(zero);
}

}  // namespace

std::string PipeJsonText(const PipeJson& value) {
  // The writer escapes non-ASCII characters as \uXXXX but writes some control
  // characters in their short forms (\n, \t, ...); those become \u escapes
  // too. Every backslash of the text starts an escape, so the pairs are
  // walked one by one.
  const std::string text = value.dump(-1, ' ', true, PipeJson::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    const char* control = nullptr;
    switch (next) {
      case 'b': control = "\\u0008"; break;
      case 'f': control = "\\u000C"; break;
      case 'n': control = "\\u000A"; break;
      case 'r': control = "\\u000D"; break;
      case 't': control = "\\u0009"; break;
      default: break;
    }
    if (control) {
      out += control;
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

PipeJson LocalFailureReply(const QString& reason, int errorNumber) {
  PipeJson reply = PipeJson::object();
  reply["Status"] = QStringLiteral("Fail,%1,Error code:%2").arg(reason).arg(errorNumber).toStdString();
  return reply;
}

std::optional<PipeJson> CallCameraPipe(const QString& name, const PipeJson& request, int timeoutMs) {
  QLocalSocket socket;  // closed on every path by its destructor
  socket.connectToServer(name, QIODevice::ReadWrite);
  if (!socket.waitForConnected(timeoutMs))
    return LocalFailureReply(QStringLiteral("PipeName not exist"), ConnectErrno(socket.error()));

  const std::string text = PipeJsonText(request);
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  if (socket.write(bytes) != bytes.size()) return std::nullopt;
  QDeadlineTimer deadline(timeoutMs);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return std::nullopt;

  // One reply of at most kPipeReplyMaxBytes; a stream socket may deliver it
  // in pieces, so reading goes on until it is whole, cut off, or the server
  // stops.
  QByteArray reply;
  while (reply.size() < kPipeReplyMaxBytes && !reply.contains('\0') && !IsWholeJson(reply)) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      if (socket.state() == QLocalSocket::ConnectedState && deadline.hasExpired())
        return LocalFailureReply(QStringLiteral("No reply in %1 ms").arg(timeoutMs), ETIMEDOUT);
      break;  // the server closed the connection
    }
    reply += socket.read(kPipeReplyMaxBytes - reply.size());
  }
  const PipeJson parsed = PipeJson::parse(UpToZeroByte(reply).toStdString(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::optional<std::string> ReplyStatus(const PipeJson& reply) {
  const auto status = reply.find("Status");
  if (status == reply.end() || !status->is_string()) return std::nullopt;
  return status->get<std::string>();
}

bool IsOkStatus(const std::string& status) { return status.rfind("OK", 0) == 0; }

qint64 UptimeMs() {
  const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count();
}
