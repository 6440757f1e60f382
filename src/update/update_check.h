#pragma once

#include <QDate>
#include <QString>
#include <QUrl>
#include <optional>

#include "update/web_fetch.h"

// The program's version: the project version "a.b.c[.d]" as "aa.bb.cc.dd"
// (each number at least two digits, missing ones 0).
QString LocalVersion();
// The day the program was built.
QDate BuildDate();
// "a.b.c[.d]" as "aa.bb.cc.dd"; "?.?.?.?" when it is not such a version.
QString PaddedVersion(const QString& version);

// Compares two versions number by number ("01.02.99.00" before
// "01.02.100.00"); parts that are not both numbers compare as text, and a
// missing part counts as empty. Negative, 0 or positive.
int CompareVersions(const QString& a, const QString& b);
// The download button's caption: "Up-to-date (v)", "Newer v" when the
// online version v is later than the local one, "Older v" otherwise.
QString UpdateCaption(const QString& localVersion, const QString& onlineVersion);

// The program's name: the executable's file name without its extension
// (only when it has one).
QString ProgramName(const QString& executablePath);
// The web folder that holds the index: |webFolder| + "NAS_file_Share/" +
// program name + "/"; empty when no web folder is configured.
QString UpdateBaseAddress(const QString& webFolder, const QString& programName);

// Where the update check looks, from the settings file (section "Update"):
// "web_folder", "default_page", "documentation_page", "download_folder".
// Empty values mean "not configured".
struct UpdateSettings {
  QString webFolder;
  QString defaultPage;
  QString documentationPage;
  QString downloadFolder;
};
UpdateSettings ReadUpdateSettings(const QString& settingsPath);

inline const QString kIndexFileName = QStringLiteral("index.json");
inline const QString kUpdateNotAvailable = QStringLiteral("Web site upgrade not available.");
inline const QString kNoUpdateLocation = QStringLiteral("No update location configured.");

// The index of the published version.
struct UpdateIndex {
  QString fileName;
  QString version;
  QString website;
};
// The index from the bytes of "index.json", or why it is unusable (not
// JSON, not an object, a member missing or not a string).
struct IndexParse {
  std::optional<UpdateIndex> index;
  QString problem;
};
IndexParse ParseUpdateIndex(const QByteArray& bytes);

// The name under which a published file may be saved: the name itself when
// it is a plain file name; none for a name with a folder part ("/" or "\"),
// one that starts with a dot, is blank, or holds control characters.
std::optional<QString> SafeDownloadName(const QString& fileName);
// True for an http or https address with a host, the only addresses opened.
bool IsWebAddress(const QString& address);
// The address of a published file in the web folder |baseAddress|.
QUrl PublishedFileUrl(const QString& baseAddress, const QString& fileName);

// The outcome of one check of the index.
struct UpdateCheck {
  std::optional<UpdateIndex> index;  // set when the index was read
  QString problem;                   // why not, for the result log
  QString hint;                      // the update hint
  QString caption;                   // the download button's caption
};
// Downloads "index.json" of |baseAddress| (with a "?cb=" time stamp so
// that no cache answers) and judges it against |localVersion|. Blocks.
UpdateCheck CheckForUpdate(const QString& baseAddress, const QString& localVersion,
                           int timeoutMs = kWebTransferTimeoutMs, const CancelFlag* cancel = nullptr);
// The result-log lines of a check (as the command-line tool prints them).
QStringList UpdateCheckLines(const UpdateCheck& check);
