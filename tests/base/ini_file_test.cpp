/*
 * Exercises IniFile, the reader and writer of sectioned key=value settings files, against real
 * files in a temporary folder: how section and key names are matched, how integers, floats and
 * booleans are parsed, which bytes an edit may change, and what happens with missing, unwritable
 * or unrepresentable names. Each test makes its files through TempFolder and compares whole files
 * with ReadFileBytes, so every expectation is byte for byte, line ends included. The later tests
 * cover WriteStrings against key-by-key writes, IniSnapshot keeping what the file held when it was
 * taken, IniReadScope reusing one read while a scope lives, and the PathBytes/PathFromBytes round
 * trip.
 */
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>

#include "base/error.h"
#include "base/file_access.h"
#include "test_support.h"

namespace {

// Builds a QStringList from UTF-8 literals, so expected section and key lists can be written as
// brace lists.
QStringList List(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list.append(QString::fromUtf8(item));
  return list;
}

// The file does not exist at first; the first write creates it, and rewriting "b" must keep its
// place between "a" and "c".
TEST(IniFileTest, NewFileKeepsKeyOrderAndChangesValuesInPlace) {
  TempFolder folder;
  IniFile ini(folder.Path("new.ini"));
  ini.WriteString("Results", "a", "1");
  ini.WriteString("Results", "b", "2");
  ini.WriteString("Results", "c", "3");
  EXPECT_EQ(ini.ReadSection("Results"), List({"a", "b", "c"}));

  ini.WriteString("Results", "b", "two");
  EXPECT_EQ(ini.ReadSection("Results"), List({"a", "b", "c"}));
  EXPECT_EQ(ini.ReadString("Results", "b", "-"), "two");
  // New files use CR LF line ends.
  EXPECT_EQ(ReadFileBytes(ini.Path()), "[Results]\r\na=1\r\nb=two\r\nc=3\r\n");
}

TEST(IniFileTest, ReadsNamesAndValuesAsWrittenByOtherTools) {
  TempFolder folder;
  // One file mixes a byte-order mark, a key before any header, comment lines starting with ";" and
  // "#", a padded header, a key repeated in other case, a header repeated in upper case and a last
  // line without a line end.
  const QByteArray content =
      "\xEF\xBB\xBF"
      "orphan=0\r\n"
      "; comment=1\r\n"
      "  [ Camera ]  \r\n"
      "  Exposure  =  12.5  \r\n"
      "# note=2\r\n"
      "Name=Gr\xC3\xBC" "n = blau\r\n"
      "exposure=99\r\n"
      "Empty=\r\n"
      "\r\n"
      "[Empty Section]\n"
      "[b]\n"
      "k=1\n"
      "[CAMERA]\n"
      "Extra=yes";
  IniFile ini(folder.WriteFile("other.ini", content));

  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // "<default>" marks the cases where the lookup must fail and hand back the default passed in the
  // loop below.
  const Case cases[] = {
      {"camera", "EXPOSURE", "12.5"},      // names ignore case, blanks trimmed
      {"Camera", "Exposure", "12.5"},      // the first of two equal keys wins
      {" Camera ", " Exposure ", "12.5"},  // blanks around asked names too
      {"Camera", "name", "Gr\xC3\xBCn = blau"},  // UTF-8, "=" inside a value
      {"Camera", "Empty", ""},
      {"Camera", "Extra", "yes"},  // a repeated header continues the section
      {"b", "k", "1"},
      {"Camera", "comment", "<default>"},  // comment lines are no keys
      {"Camera", "# note", "<default>"},
      {"", "orphan", "<default>"},  // keys before any header belong nowhere
      {"b", "Exposure", "<default>"},
      {"missing", "k", "<default>"},
  };
  // SCOPED_TRACE labels a failure with section/key, since all cases share one EXPECT.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section),
                             QString::fromUtf8(c.key), "<default>"),
              QString::fromUtf8(c.expected));
  }

  // The repeated "[CAMERA]" header is not listed again; the section keeps its first spelling,
  // trimmed, and a header with no keys still counts as a section.
  EXPECT_EQ(ini.ReadSections(), List({"Camera", "Empty Section", "b"}));
  // The lower-case "exposure" duplicate is not listed a second time, and "Extra" from the repeated
  // header joins the end of the list.
  EXPECT_EQ(ini.ReadSection("CAMERA"),
            List({"Exposure", "Name", "Empty", "Extra"}));
  EXPECT_TRUE(ini.ReadSection("Empty Section").isEmpty());
  EXPECT_TRUE(ini.ReadSection("missing").isEmpty());
  EXPECT_TRUE(ini.SectionExists("empty section"));
  EXPECT_FALSE(ini.SectionExists("missing"));
}

// Anything but a whole number in 32-bit range gives the default 42: trailing text, an empty value,
// 2147483648 (one past the largest int), a fraction or a word; blanks around the digits are
// accepted.
TEST(IniFileTest, ReadIntegerAcceptsOnlyWhole32BitIntegers) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"-5", -5},          {"  7 ", 7},        {"2147483647", 2147483647},
      {"12abc", 42},       {"", 42},           {"2147483648", 42},
      {"1.5", 42},         {"x", 42},
  };
  TempFolder folder;
  IniFile ini(folder.Path("int.ini"));
  // The one key is rewritten on each round, so each read sees only that case's text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ini.WriteString("s", "k", c.text);
    EXPECT_EQ(ini.ReadInteger("s", "k", 42), c.expected);
  }
  EXPECT_EQ(ini.ReadInteger("s", "missing", 42), 42);
}

TEST(IniFileTest, ReadBoolIsTrueForNonZeroIntegers) {
  struct Case {
    const char* text;
    bool givesDefault;
    bool expected;
  };
  const Case cases[] = {
      {"1", false, true},  {"-3", false, true},  {" 0 ", false, false},
      {"0", false, false}, {"yes", true, false}, {"true", true, false},
      {"", true, false},
  };
  TempFolder folder;
  IniFile ini(folder.Path("bool.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ini.WriteString("s", "k", c.text);
    // Each value is read with both defaults: a case that falls back shows as a result following
    // defaultValue, while a parsed case must ignore it.
    for (const bool defaultValue : {false, true}) {
      EXPECT_EQ(ini.ReadBool("s", "k", defaultValue),
                c.givesDefault ? defaultValue : c.expected);
    }
  }
  EXPECT_TRUE(ini.ReadBool("s", "missing", true));
  EXPECT_FALSE(ini.ReadBool("s", "missing", false));

  // WriteBool stores "1" and "0", which ReadBool reads back as non-zero and zero integers.
  ini.WriteBool("s", "on", true);
  ini.WriteBool("s", "off", false);
  EXPECT_EQ(ini.ReadString("s", "on", ""), "1");
  EXPECT_EQ(ini.ReadString("s", "off", ""), "0");
}

TEST(IniFileTest, NumbersUseAPointWhateverTheLocale) {
  const GermanNumberLocale german;
  // Skips rather than fails where the German locale cannot be set.
  if (!german.Active()) GTEST_SKIP() << kNoGermanLocale;
  TempFolder folder;
  IniFile ini(folder.WriteFile("float.ini",
                               "[s]\nf=3.25\ncomma=3,25\nneg= -0.5 \nword=abc\n"
                               "empty=\n"));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "f", 0), 3.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "neg", 0), -0.5);
  // "3,25" is refused even though the active locale writes decimals with a comma.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "comma", 7), 7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "word", 7), 7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "empty", 7), 7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "missing", 7), 7);

  // Writes format with a point too, so the file reads back the same under any locale.
  ini.WriteFloat("s", "half", 0.5);
  ini.WriteInteger("s", "int", -1234567);
  EXPECT_EQ(ini.ReadString("s", "half", ""), "0.5");
  EXPECT_EQ(ini.ReadString("s", "int", ""), "-1234567");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "half", 0), 0.5);
  EXPECT_EQ(ini.ReadInteger("s", "int", 0), -1234567);
}

// Everything a write does not change stays byte for byte, including the
// byte-order mark, comments, blank lines and the file's line-end style.
TEST(IniFileTest, WriteChangesOnlyTheAffectedLines) {
  struct Case {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
  };
  const Case cases[] = {
      {"existing key keeps its spelling and spacing",
       "; head\r\n[A]\r\n  Key = old value \r\n\r\n[b]\r\nkey=1\r\n", "a", "KEY",
       "new",
       "; head\r\n[A]\r\n  Key = new\r\n\r\n[b]\r\nkey=1\r\n"},
      {"first of two equal keys changes", "[a]\nk=1\nk=2\n", "a", "k", "3",
       "[a]\nk=3\nk=2\n"},
      {"new key after the last key, before comments and blank lines",
       "[a]\nx=1\n; note\n\n[b]\ny=2\n", "a", "z", "3",
       "[a]\nx=1\nz=3\n; note\n\n[b]\ny=2\n"},
      {"new key in a section without keys goes under its header",
       "[a]\n\n[b]\n", "a", "k", "v", "[a]\nk=v\n\n[b]\n"},
      {"new key at the end of the last section of a LF file",
       "[a]\nx=1\n[b]\ny=2\n", "b", "z", "3", "[a]\nx=1\n[b]\ny=2\nz=3\n"},
      {"new section after the existing ones", "[a]\r\nx=1\r\n\r\n; end\r\n",
       "c", "k", "v", "[a]\r\nx=1\r\n\r\n; end\r\n[c]\r\nk=v\r\n"},
      {"last line without line end gets one", "[a]\nx=1", "b", "k", "v",
       "[a]\nx=1\n[b]\nk=v\n"},
      {"byte-order mark and keys before any header stay",
       "\xEF\xBB\xBFtop=1\n[a]\nx=1\n", "a", "x", "2",
       "\xEF\xBB\xBFtop=1\n[a]\nx=2\n"},
      {"key before any header is not the section's key", "k=1\n[a]\n", "a", "k",
       "2", "k=1\n[a]\nk=2\n"},
      {"empty file becomes CR LF", "", "a", "k", "v", "[a]\r\nk=v\r\n"},
      {"line break in a value becomes a blank", "[a]\n", "a", "k",
       "one\r\ntwo\nthree", "[a]\nk=one two three\n"},
      {"lone CR line ends are line ends and are kept", "[a]\rx=1\r[b]\ry=2\r", "a", "x", "5",
       "[a]\rx=5\r[b]\ry=2\r"},
  };
  // Each case gets its own folder and file, so no edit carries over into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    IniFile ini(folder.WriteFile("edit.ini", c.before));
    ini.WriteString(c.section, c.key, QString::fromUtf8(c.value));
    EXPECT_EQ(ReadFileBytes(ini.Path()), c.after);
  }
}

// An absent file, a file in an absent folder, and a path that is a directory must all read as
// empty, giving every default.
TEST(IniFileTest, MissingFileReadsDefaultsAndIsNotCreated) {
  TempFolder folder;
  for (const QString& path :
       {folder.Path("absent.ini"), folder.Path("no/such/folder.ini"),
        QDir::tempPath()}) {
    SCOPED_TRACE(path.toStdString());
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("s", "k", 5), 5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "k", 2.5), 2.5);
    EXPECT_TRUE(ini.ReadBool("s", "k", true));
    EXPECT_FALSE(ini.SectionExists("s"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_TRUE(ini.ReadSection("s").isEmpty());
  }
  // Reading must not create the absent file.
  EXPECT_FALSE(QFileInfo::exists(folder.Path("absent.ini")));
}

TEST(IniFileTest, UnwritablePathsThrowAndNameThePath) {
  TempFolder folder;
  // A directory named like a settings file makes the write fail at the spot where the file would
  // go.
  ASSERT_TRUE(QDir(folder.Path("")).mkdir("folder.ini"));
  struct Case {
    QString path;
    const char* reason;
  };
  const Case cases[] = {
      {folder.Path("missing/settings.ini"), "No such file or directory"},
      {folder.Path("folder.ini"), "folder"},
  };
  // Each failed write must throw SnipviewError whose message holds the path in native separators
  // and the system's reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    IniFile ini(c.path);
    try {
      ini.WriteString("s", "k", "v");
      ADD_FAILURE() << "no error";
    } catch (const SnipviewError& e) {
      EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(c.path)))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(c.reason)) << e.Message().toStdString();
    }
  }
  // A failed write must create no missing parent folder, leave the directory empty, and leave no
  // other file in the folder.
  EXPECT_FALSE(QFileInfo::exists(folder.Path("missing")));
  EXPECT_TRUE(QFileInfo(folder.Path("folder.ini")).isDir());
  EXPECT_TRUE(QDir(folder.Path("folder.ini")).isEmpty());
  EXPECT_EQ(QDir(folder.Path("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            List({"folder.ini"}));
}

TEST(IniFileTest, RefusesNamesTheFileCannotHold) {
  TempFolder folder;
  const QByteArray before = "[a]\nk=1\n";
  IniFile ini(folder.WriteFile("names.ini", before));
  // Refused keys: empty or blank ones, ones holding "=", ones starting with ";" or "#", a
  // bracketed one and one with a line break, each of which the file could not hold as a single key
  // line.
  const char* badKeys[] = {"", "  ", "a=b", "; c", "# c", "[x]", "two\nlines"};
  for (const char* key : badKeys) {
    SCOPED_TRACE(key);
    EXPECT_THROW(ini.WriteString("a", key, "v"), SnipviewError);
  }
  EXPECT_THROW(ini.WriteString("two\nlines", "k", "v"), SnipviewError);
  // Every refused write must leave the file exactly as it was.
  EXPECT_EQ(ReadFileBytes(ini.Path()), before);
}

TEST(IniFileTest, FailedWriteLeavesTheOldFileUntouched) {
  TempFolder folder;
  const QByteArray before = "[a]\r\nk=1\r\n; keep me\r\n";
  IniFile ini(folder.WriteFile("keep.ini", before));
  // Nothing may be printed while the limit holds: it applies to a log file
  // that the test output is redirected to as well.
  bool limited = false;
  QString message;
  {
    // Caps file size at the old file's length, so writing the longer content must fail partway;
    // Active() reports whether the cap could be set.
    FileSizeLimit limit(before.size());
    limited = limit.Active();
    try {
      // Writes only under a working cap, so the test never changes the file when the cap is
      // absent.
      if (limited) ini.WriteString("a", "long", QString(200, u'x'));
    } catch (const SnipviewError& e) {
      message = e.Message();
    }
  }
  // Asserted after the scope closes, since a failed assertion prints and nothing may be printed
  // while the cap holds.
  ASSERT_TRUE(limited);
  EXPECT_TRUE(message.contains(QDir::toNativeSeparators(ini.Path())))
      << message.toStdString();
  EXPECT_TRUE(message.endsWith(FileSizeLimit::Reason())) << message.toStdString();
  // The old bytes must survive and no leftover file may remain beside keep.ini.
  EXPECT_EQ(ReadFileBytes(ini.Path()), before);
  EXPECT_EQ(QDir(folder.Path("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            List({"keep.ini"}));
}

}  // namespace

// Many keys written at once leave exactly what writing them one by one
// leaves, new sections and keys in a file that has others included.
TEST(IniFileBatchTest, WriteStringsEqualsWritingKeyByKey) {
  TempFolder folder;
  const QByteArray start = "; kept\n[B]\nold=1\n\n[A]\nx=2\n";
  // The entries create section C, change an existing key in B, and write "Y" under "a", which must
  // land as "y" under "A" by case-insensitive matching; keys with brackets and blanks and a value
  // with a comma are included too.
  const std::vector<IniEntry> entries = {
      {"A", "y", "3"}, {"C", "k( 1)", "4, 5"}, {"B", "old", "6"}, {"C", "k( 2)", "7"}, {"a", "Y", "8"}};
  const QString one = folder.WriteFile("one.ini", start);
  const QString all = folder.WriteFile("all.ini", start);
  // A fresh IniFile per entry, so each write starts from the file on disk.
  for (const IniEntry& e : entries) IniFile(one).WriteString(e.section, e.key, e.value);
  IniFile(all).WriteStrings(entries);
  EXPECT_EQ(ReadFileBytes(all), ReadFileBytes(one));
}

TEST(IniSnapshotTest, ReadsAsTheFileReadsWhenTaken) {
  TempFolder folder;
  // Lone CR line ends, a key before any header, a padded value, a repeated key in other case and a
  // repeated header in upper case.
  const QString path = folder.WriteFile(
      "snap.ini", "top=0\r[Color Info]\rCIE_Lab_1 = 1 ,2 ,3 \rcie_lab_1=dup\r[other]\rk=v\r[COLOR INFO]\rlate=9\r");
  const IniSnapshot snapshot(path);
  const IniFile ini(path);
  // Pairs cover name case, a key under the repeated header, a key that sits before any header
  // asked under "other", and a missing section.
  for (const auto& [section, key] : {std::pair{"color info", "CIE_LAB_1"}, std::pair{"Color Info", "late"},
                                     std::pair{"other", "k"}, std::pair{"other", "top"},
                                     std::pair{"none", "k"}}) {
    EXPECT_EQ(snapshot.ReadString(section, key, "-"), ini.ReadString(section, key, "-")) << section << key;
  }
  // Blanks around the value are trimmed; those inside it stay.
  EXPECT_EQ(snapshot.ReadString("Color Info", "CIE_Lab_1", "-"), "1 ,2 ,3");
  folder.WriteFile("snap.ini", "[x]\r");
  // After the file is overwritten the snapshot still gives the value it held when taken.
  EXPECT_EQ(snapshot.ReadString("other", "k", "-"), "v");
  EXPECT_TRUE(snapshot.SectionExists("OTHER"));
  EXPECT_FALSE(IniSnapshot(folder.Path("missing.ini")).SectionExists("other"));
}

// Rewrites a file in place, keeping its size and its modification time: to
// a reader that compares those, the same file as before.
void EditKeepingSizeAndTime(const QString& path, const QByteArray& bytes) {
  // The size must match, since the point is that size and time give no sign of the edit.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
  ASSERT_EQ(bytes.size(), before.st_size);
  QFile file(path);
  // ExistingOnly keeps the helper from creating a file it was meant to edit.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  // utimensat takes access time first, then modification time; restoring both makes the write
  // leave the old times.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// While a scope lives the file is read once: an edit that keeps the file,
// its size and its time goes unseen, which shows that nothing was read
// again; a write through IniFile is seen at once, and after the scope every
// read reads the file again.
TEST(IniReadScopeTest, AFileIsReadOnceWhileItStaysTheSame) {
  TempFolder folder;
  const QString path = folder.WriteFile("s.ini", "[s]\nk=1\n");
  IniFile ini(path);
  {
    // The first read inside the scope reads the file; later reads in the scope reuse it.
    const IniReadScope run;
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    EditKeepingSizeAndTime(path, "[s]\nk=2\n");
    {
      const IniReadScope nested;
      // A nested scope does not force a second read: the hidden edit to k=2 stays unseen.
      EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    }
    // Upper-case names still find the key in the reused contents.
    EXPECT_EQ(ini.ReadString("S", "K", ""), "1");
    EXPECT_EQ(ini.ReadSection("s"), List({"k"}));
    // The write goes through the file on disk, so afterwards the hidden edit k=2 shows as well as
    // the new key.
    ini.WriteString("s", "j", "3");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "2");
    EXPECT_EQ(ini.ReadSection("s"), List({"k", "j"}));
    // "[t]\nk=4\nj=3\n" has the same 12 bytes as the file after the write, so this edit too goes
    // unseen inside the scope.
    EditKeepingSizeAndTime(path, "[t]\nk=4\nj=3\n");
    EXPECT_FALSE(ini.SectionExists("t"));
  }
  // Once the scope ends the file is read again and the edit shows.
  EXPECT_TRUE(ini.SectionExists("t"));
  EXPECT_EQ(ini.ReadString("t", "k", ""), "4");
}

TEST(PathBytesTest, EveryByteSequenceSurvivesTheRoundTrip) {
  // Byte sequences, some not valid UTF-8, must come back unchanged from PathFromBytes and
  // PathBytes.
  const QByteArray cases[] = {
      "plain.png", "b\xc3\xa4r.png", "bad\xff\xfename.png", "\xc3", "\xe2\x82", "\xed\xa0\x80",  // a surrogate
      "\xf4\x90\x80\x80", "\xc0\xaf", "\xf0\x9f\x98\x80.png"};
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    EXPECT_EQ(PathBytes(PathFromBytes(bytes)), bytes);
  }
  // Valid UTF-8 decodes to the same QString as fromUtf8.
  EXPECT_EQ(PathFromBytes("b\xc3\xa4r"), QString::fromUtf8("b\xc3\xa4r"));
}
