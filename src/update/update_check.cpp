/*
 * Builds the update check from small pure steps: the local version is padded to four numbers of at
 * least two digits, the settings file gives the web folder, and that folder plus the program name
 * gives the base address. CheckForUpdate fetches the index from that address and parses it into
 * three required text members. It then compares the online version with the local one to make the
 * hint and the download button's caption. A failed fetch or parse leaves the index empty and the
 * caption at the "not available" text, with the reason in problem; UpdateCheckLines turns either
 * outcome into log lines.
 */
#include "update/update_check.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "base/ini_file.h"

// SNIPVIEW_VERSION comes from the build; a value that is not in dotted-number form comes back as
// "?.?.?.?".
QString LocalVersion() { return PaddedVersion(QStringLiteral(SNIPVIEW_VERSION)); }

// simplified() collapses the padding space before a one-digit day, so the single "d" in the format
// matches; the C locale keeps the month abbreviations readable whatever the system locale is.
QDate BuildDate() {
  // __DATE__ reads "Mmm dd yyyy", the day padded with a space.
  return QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
}

QString PaddedVersion(const QString& version) {
  // One to four dot-separated runs of digits and nothing else, so signs, blanks and empty parts
  // such as "1..2" fail the match.
  static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d+){0,3}$"));
  if (!form.match(version).hasMatch()) return QStringLiteral("?.?.?.?");
  QStringList parts = version.split('.');
  while (parts.size() < 4) parts << QStringLiteral("0");
  for (QString& part : parts) part = QStringLiteral("%1").arg(part.toULongLong(), 2, 10, QChar('0'));
  return parts.join('.');
}

int CompareVersions(const QString& a, const QString& b) {
  const QStringList left = a.split('.');
  const QStringList right = b.split('.');
  // Runs to the longer list; a missing part is an empty string. An empty string fails toULongLong
  // and so compares as text, which puts "1.2" before "1.2.0". Numeric parts ignore leading zeros,
  // so "01.02" equals "1.2".
  for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
    const QString x = i < left.size() ? left[i] : QString();
    const QString y = i < right.size() ? right[i] : QString();
    bool xNumber = false, yNumber = false;
    const qulonglong xValue = x.toULongLong(&xNumber);
    const qulonglong yValue = y.toULongLong(&yNumber);
    if (xNumber && yNumber) {
      if (xValue != yValue) return xValue < yValue ? -1 : 1;
    } else if (const int order = x.compare(y); order != 0) {
      return order;
    }
  }
  return 0;
}

QString UpdateCaption(const QString& localVersion, const QString& onlineVersion) {
  const int order = CompareVersions(localVersion, onlineVersion);
  if (order == 0) return "Up-to-date (" + onlineVersion + ")";
  // A negative order means the local version is the lower one, so the online one is newer.
  return (order < 0 ? "Newer " : "Older ") + onlineVersion;
}

QString ProgramName(const QString& executablePath) {
  const QFileInfo file(executablePath);
  // completeBaseName drops only the last suffix: "a.b.exe" gives "a.b", while "snipview" without a
  // suffix keeps its whole name.
  return file.suffix().isEmpty() ? file.fileName() : file.completeBaseName();
}

QString UpdateBaseAddress(const QString& webFolder, const QString& programName) {
  if (webFolder.trimmed().isEmpty()) return {};
  QString folder = webFolder.trimmed();
  if (!folder.endsWith('/')) folder += '/';
  return folder + "NAS_file_Share/" + programName + "/";
}

UpdateSettings ReadUpdateSettings(const QString& settingsPath) {
  // A missing path, or one that names a folder, gives all-empty settings without opening the ini
  // file.
  if (settingsPath.isEmpty() || !QFileInfo(settingsPath).isFile()) return {};
  IniFile ini(settingsPath);
  const QString section = QStringLiteral("Update");
  return {ini.ReadString(section, "web_folder", {}).trimmed(), ini.ReadString(section, "default_page", {}).trimmed(),
          ini.ReadString(section, "documentation_page", {}).trimmed(),
          ini.ReadString(section, "download_folder", {}).trimmed()};
}

IndexParse ParseUpdateIndex(const QByteArray& bytes) {
  // With exceptions off, malformed input yields a discarded value instead of throwing.
  const nlohmann::json index = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (index.is_discarded()) return {std::nullopt, kIndexFileName + " is not JSON"};
  if (!index.is_object()) return {std::nullopt, kIndexFileName + " is not a JSON object"};
  UpdateIndex result;
  // Each pair ties a JSON key to the field it fills. The first key that is missing or not a string
  // ends the parse and is named in the problem; members beyond these three are ignored.
  for (auto [key, target] : {std::pair{"file_name", &result.fileName}, std::pair{"version", &result.version},
                             std::pair{"website", &result.website}}) {
    const auto member = index.find(key);
    if (member == index.end() || !member->is_string())
      return {std::nullopt, QStringLiteral("%1 has no text \"%2\"").arg(kIndexFileName, key)};
    *target = QString::fromStdString(member->get<std::string>());
  }
  return {result, {}};
}

std::optional<QString> SafeDownloadName(const QString& fileName) {
  const QString name = fileName.trimmed();
  // Trimming comes first, so " a.zip " is returned as "a.zip". A leading dot also rules out "."
  // and "..".
  if (name.isEmpty() || name.startsWith('.') || name.contains('/') || name.contains('\\')) return std::nullopt;
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control) return std::nullopt;
  return name;
}

bool IsWebAddress(const QString& address) {
  // StrictMode makes malformed addresses fail isValid instead of being repaired. Other schemes,
  // and addresses without a host, return false.
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

QUrl PublishedFileUrl(const QString& baseAddress, const QString& fileName) {
  // The whole name is percent-encoded, so a space, "#" or "?" stays part of the file name instead
  // of starting a fragment or query. The base is used as given and must end with "/", as
  // UpdateBaseAddress makes it.
  return QUrl(baseAddress + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}

UpdateCheck CheckForUpdate(const QString& baseAddress, const QString& localVersion, int timeoutMs,
                           const CancelFlag* cancel) {
  UpdateCheck check;
  // Both start at the "not available" text, so each early return shows it.
  check.hint = check.caption = kUpdateNotAvailable;
  // The seconds counter changes from call to call, so a cache keyed on the full address cannot
  // answer with an older index.
  const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
  const QUrl address(baseAddress + kIndexFileName + "?cb=" + stamp);
  const WebFetch fetched = FetchUrl(address, timeoutMs, cancel);
  if (!fetched.ok) {
    check.problem = QStringLiteral("The update index %1 could not be read: %2").arg(address.toString(), fetched.error);
    return check;
  }
  const IndexParse parsed = ParseUpdateIndex(fetched.body);
  if (!parsed.index) {
    check.problem = QStringLiteral("The update index %1 is unusable: %2").arg(address.toString(), parsed.problem);
    return check;
  }
  check.index = parsed.index;
  // "\r\n" splits the hint over two lines.
  check.hint = "Version: " + parsed.index->version + "\r\navailable online";
  check.caption = UpdateCaption(localVersion, parsed.index->version);
  return check;
}

QStringList UpdateCheckLines(const UpdateCheck& check) {
  // Without an index there are two lines, the problem and the caption; with one there are five
  // lines, and the problem is left out.
  if (!check.index) return {check.problem, check.caption};
  return {"File: " + check.index->fileName, "Version: " + check.index->version, "available online",
          "Website: " + check.index->website, check.caption};
}
