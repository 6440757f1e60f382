// The INI reader: every section and key the file lists reads the same
// through IniFile and IniSnapshot, and a value written into the file reads
// back.
#include "base/error.h"
#include "base/ini_file.h"
#include "fuzz_support.h"

namespace {

void ReadEverything(const IniFile& ini, const IniSnapshot& snapshot) {
  for (const QString& section : ini.ReadSections()) {
    Require(snapshot.SectionExists(section), "a listed section exists in the snapshot");
    for (const QString& key : ini.ReadSection(section)) {
      const QString value = ini.ReadString(section, key, QString());
      Require(snapshot.ReadString(section, key, QStringLiteral("\x01")) == value,
              "the snapshot reads a key as the file does");
      ini.ReadInteger(section, key, 0);  // ReadBool reads the same way
      ini.ReadFloat(section, key, 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = WriteScratchFile("settings.ini", InputBytes(data, size));
  IniFile ini(path);
  ReadEverything(ini, IniSnapshot(path));
  try {
    ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("written"), QStringLiteral(" a value "));
  } catch (const SnipviewError&) {
    Require(false, "a key of plain names can be written into any regular file");
  }
  Require(ini.ReadString(QStringLiteral("fuzz"), QStringLiteral("WRITTEN"), QString()) == "a value",
          "a written value reads back, blanks around it dropped");
  return 0;
}
