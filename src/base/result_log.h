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
