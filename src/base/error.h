#pragma once

#include <QString>
#include <stdexcept>

// A failure that stops the command in progress. The message is the text shown
// to the user (message box in the window, stderr in the command-line tool).
class SnipviewError : public std::runtime_error {
 public:
  explicit SnipviewError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};
