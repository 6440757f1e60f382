#pragma once

#include <QString>
#include <QStringList>

// The sink through which algorithms report result lines. The main window's
// result log implements it; the command-line tool and the tests collect the
// lines in a StringListLog.
class ResultLog {
 public:
  virtual ~ResultLog() = default;
  virtual void Append(const QString& line) = 0;
  // Selects the last line so that the log scrolls to it.
  virtual void SelectLast() = 0;
  virtual void Clear() = 0;
};

class StringListLog : public ResultLog {
 public:
  void Append(const QString& line) override { lines_.append(line); }
  void SelectLast() override {}
  void Clear() override { lines_.clear(); }
  const QStringList& Lines() const { return lines_; }

 private:
  QStringList lines_;
};

// Passes every line on to another log and keeps the last one, such as the
// message of a routine that stopped.
class LastLineLog : public ResultLog {
 public:
  explicit LastLineLog(ResultLog& target) : target_(target) {}
  void Append(const QString& line) override {
    last_ = line;
    target_.Append(line);
  }
  void SelectLast() override { target_.SelectLast(); }
  void Clear() override { target_.Clear(); }
  const QString& LastLine() const { return last_; }

 private:
  ResultLog& target_;
  QString last_;
};
