/*
 * Runs the private profile (INI) calls against small files written to a scratch folder that each
 * test makes for itself. WriteText puts down exact bytes, so byte order mark, CRLF and stray
 * blanks are part of the input. Results are read back through the calls, or through ReadText where
 * the bytes left on disk matter. Reads fall back to the caller's default, while writes and deletes
 * rewrite the text around the changed line and refuse names that could not be read back.
 */
#include <gtest/gtest.h>

#include "platform/win/file.h"
#include "tests/platform/win/testutil/winsys.h"

using winsys_test::ReadText;
using winsys_test::ScratchDir;
using winsys_test::WriteText;

namespace {
std::string Get(const char* s, const char* k, const char* def, const std::string& file) {
  // The string is built from the returned length, which leaves out the terminator, so a wrong
  // count shows up as a wrong value.
  char buf[256];
  DWORD n = GetPrivateProfileString(s, k, def, buf, sizeof buf, file.c_str());
  return std::string(buf, n);
}
}  // namespace

TEST(Profile, ReadsTrimmedValuesIgnoringCaseBomAndComments) {
  ScratchDir d;
  std::string f = d / "config/setting.ini";
  WriteText(f,
            "\xEF\xBB\xBF[Server]\r\n"
            "; host=commented\r\n"
            "  Host = example.test  \r\n"
            "Port=8080\r\n"
            "Quoted=\"  a b  \"\r\n"
            "Empty=\r\n"
            "[Other]\r\n"
            "Host=other\r\n");
  // "Empty=" is a present key and gives "", not the default; a null default reads as "". The
  // quotes around "  a b  " are dropped but the blanks inside them stay.
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* want;
  } cases[] = {
      {"Server", "Host", "d", "example.test"},
      {"SERVER", "host", "d", "example.test"},
      {"Server", "Quoted", "d", "  a b  "},
      {"Server", "Empty", "d", ""},
      {"Server", "Missing", "d", "d"},
      {"Missing", "Host", "d", "d"},
      {"Server", "Missing", nullptr, ""},
      {"Other", "Host", "d", "other"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.section, c.key, c.def, f), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileStdString(c.section, c.key, c.def, f.c_str()), c.want);
  }
  // The file may be named in another case and with backslashes.
  EXPECT_EQ(Get("Server", "Port", "", d.path() + "\\Config\\Setting.INI"), "8080");
  EXPECT_EQ(GetPrivateProfileInt("server", "port", 1, f.c_str()), 8080u);
  // The default passes through as unsigned, so -1 comes back as the largest UINT.
  EXPECT_EQ(GetPrivateProfileInt("server", "missing", -1, f.c_str()), static_cast<UINT>(-1));
  // A value that is present but has no digits gives 0; the default 7 is for a missing key.
  EXPECT_EQ(GetPrivateProfileInt("server", "host", 7, f.c_str()), 0u);  // not a number
  EXPECT_EQ(Get("Server", "Host", "dflt", d / "missing.ini"), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("Server", "Port", 5, (d / "missing.ini").c_str()), 5u);
}

TEST(Profile, ListsSectionsAndKeysAndTruncates) {
  ScratchDir d;
  std::string f = d / "a.ini";
  WriteText(f, "[A]\nx=1\ny=2\n[B]\n");
  char buf[64];
  // A null section lists section names and a null key lists a section's keys. Each name is
  // followed by a NUL that is counted: "A\0B\0" gives 4.
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, f.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("A\0B\0", 4));
  n = GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, f.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("x\0y\0", 4));
  char small[4];
  WriteText(f, "[A]\nx=abcdef\n");
  // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc" and 3 is
  // returned.
  EXPECT_EQ(GetPrivateProfileString("A", "x", "", small, sizeof small, f.c_str()), 3u);
  EXPECT_STREQ(small, "abc");
}

TEST(Profile, WriteRoundTripKeepsCommentsOrderAndLineEnds) {
  ScratchDir d;
  std::string f = d / "app.ini";
  WriteText(f, "\xEF\xBB\xBF; settings\r\n[Main]\r\nA=1\r\n\r\n[Last]\r\nZ=9\r\n");
  // The match ignores case, but the line is rewritten with the caller's spelling: "A=1" becomes
  // "a=2".
  ASSERT_TRUE(WritePrivateProfileString("main", "a", "2", f.c_str()));
  // A new key goes after the section's last entry, before the blank line that parts it from
  // [Last].
  ASSERT_TRUE(WritePrivateProfileString("Main", "B", "new value", f.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Added", "K", "v", f.c_str()));
  EXPECT_EQ(ReadText(f),
            "\xEF\xBB\xBF; settings\r\n[Main]\r\na=2\r\nB=new value\r\n\r\n[Last]\r\nZ=9\r\n[Added]\r\nK=v\r\n");
  EXPECT_EQ(Get("Main", "b", "", f), "new value");

  ASSERT_TRUE(WritePrivateProfileString("Main", "A", nullptr, f.c_str()));  // delete a key
  EXPECT_EQ(Get("Main", "A", "gone", f), "gone");
  ASSERT_TRUE(WritePrivateProfileString("Last", nullptr, nullptr, f.c_str()));  // delete a section
  EXPECT_EQ(Get("Last", "Z", "gone", f), "gone");
  EXPECT_EQ(Get("Added", "K", "", f), "v");
}

TEST(Profile, WriteCreatesFileButNotFolder) {
  ScratchDir d;
  std::string f = d / "new.ini";
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", f.c_str()));
  // A file made from nothing gets plain "\n" line ends; CRLF is kept where the file already has
  // it.
  EXPECT_EQ(ReadText(f), "[S]\nk=v\n");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (d / "no/such.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Profile, RefusesTextThatWouldBreakTheFile) {
  ScratchDir d;
  std::string f = d / "x.ini";
  WriteText(f, "[S]\nk=v\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "k", "v\n[Evil]\nx=1"}, {"S", "k\r", "v"}, {"S]", "k", "v"}, {"S", "a=b", "v"}, {"", "k", "v"},
      {nullptr, "k", "v"},
      // Names the reader would take for a header, a comment or a trimmed other name.
      {"[S", "k", "v"}, {";S", "k", "v"}, {" S", "k", "v"}, {"S\t", "k", "v"}, {"S", "[k", "v"}, {"S", ";k", "v"},
      {"S", " k", "v"}, {"S", "k ", "v"}, {"S", " ", "v"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, f.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // A refused write must leave the file byte for byte as it was, not half changed.
  EXPECT_EQ(ReadText(f), "[S]\nk=v\n");
}

TEST(Profile, SectionLinesAndWideForm) {
  ScratchDir d;
  std::string f = d / "test.ini";
  WriteText(f, "[MicTap]\n; device\n DevID = 设备 2 \nflag\n\n[Other]\nx=1\n");
  char buf[64];
  // Comments and blank lines are left out, blanks around "=" are trimmed, and a line without "="
  // such as "flag" is kept.
  DWORD n = GetPrivateProfileSection("mictap", buf, sizeof buf, f.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("DevID=设备 2") + '\0' + "flag" + '\0');
  EXPECT_EQ(GetPrivateProfileSection("Missing", buf, sizeof buf, f.c_str()), 0u);
  char small[8];
  // When the list does not fit, the result is the size less two: 8 - 2 = 6 bytes of "DevID=", then
  // two NULs to end the list.
  EXPECT_EQ(GetPrivateProfileSection("MicTap", small, sizeof small, f.c_str()), 6u);
  EXPECT_EQ(std::string(small, 8), std::string("DevID=\0\0", 8));

  std::u16string file = u"";
  // Widening byte by byte is right for ASCII characters only.
  for (char c : f) file.push_back(static_cast<char16_t>(c));
  char16_t wide[16];
  // The size and the result count char16_t units, not bytes: "设备 2" is 4.
  n = GetPrivateProfileStringW(u"MicTap", u"devid", u"", wide, 16, file.c_str());
  EXPECT_EQ(std::u16string(wide, n), u"设备 2");
  n = GetPrivateProfileStringW(u"MicTap", u"none", u"默认", wide, 16, file.c_str());
  EXPECT_EQ(std::u16string(wide, n), u"默认");
  EXPECT_TRUE(PathFileExistsW(file.c_str()));
  EXPECT_FALSE(PathFileExistsW(u"/no/such/file"));
}
