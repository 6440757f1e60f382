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

// A settings value the command cannot work with (out of its range), or a
// settings file that cannot be read. The message names the file or the
// section, key and value. The command-line tool treats it as unusable input.
class SettingsError : public SnipviewError {
 public:
  using SnipviewError::SnipviewError;
};
