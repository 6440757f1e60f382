#pragma once

#include <QString>

class QWidget;

// The picture save dialog's filter: description and patterns in turn,
// separated by "|"; the patterns of one entry separated by ";".
QString SavePictureFilter();

// The questions the main window asks the user. The window uses the dialog
// implementation; tests give scripted answers.
class Prompts {
 public:
  virtual ~Prompts() = default;
  // The chosen file, or empty when cancelled.
  virtual QString OpenPictureFile(const QString& folder, const QString& defaultSuffix) = 0;
  virtual QString SavePictureFile(const QString& filter, const QString& defaultSuffix,
                                  const QString& fileName) = 0;
  // True only for "Yes".
  virtual bool ConfirmYesCancel(const QString& question) = 0;
  virtual void ShowError(const QString& message) = 0;
  virtual void ShowInformation(const QString& message) = 0;
};

// Asks through the toolkit's dialogs and message boxes.
class DialogPrompts : public Prompts {
 public:
  explicit DialogPrompts(QWidget* parent) : parent_(parent) {}
  QString OpenPictureFile(const QString& folder, const QString& defaultSuffix) override;
  QString SavePictureFile(const QString& filter, const QString& defaultSuffix,
                          const QString& fileName) override;
  bool ConfirmYesCancel(const QString& question) override;
  void ShowError(const QString& message) override;
  void ShowInformation(const QString& message) override;

 private:
  QWidget* parent_;
};
