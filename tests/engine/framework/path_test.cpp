#include "engine/framework/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/framework/wild.h"

namespace {

// An existing folder of the test machine in the engine's '\' form.
std::string engine_form(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

TEST(Path, NormalizePath) {
  std::string existing = engine_form(VEK_TEST_BIN_DIR);
  struct Case {
    std::string in, out;
  } cases[] = {
      {"c:/a//b/", "c:\\a\\b\\"},
      {"\\\\server\\x", "\\\\server\\x"},
      {"//server//x", "\\\\server\\x"},
      {"\\\\\\server", "\\\\server"},
      {"a\\\\\\b", "a\\b"},
      {"", ""},
      {"rel/nosuch", "rel\\nosuch"},
      {existing, existing + "\\"},
      {existing + "\\", existing + "\\"},
      {"tests", "tests"},  // relative: never looked up in the current folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char buf[scom::k_max_path];
    std::strcpy(buf, c.in.c_str());
    EXPECT_EQ(scom::normalize_path(buf), c.out.size());
    EXPECT_EQ(std::string(buf), c.out);
    std::string s = c.in;
    scom::normalize_path(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(Path, JoinAndAppend) {
  struct Case {
    std::string dir, name, out;
  } cases[] = {
      {"c:\\eng", "\\cfg", "c:\\eng\\cfg"},
      {"c:\\eng\\", "cfg", "c:\\eng\\cfg"},
      {"c:/eng//", "cfg/lib", "c:\\eng\\cfg\\lib"},
      {"", "cfg", "cfg"},
      {"c:\\eng", "d:\\abs", "c:\\eng\\d:\\abs"},  // appended even when absolute
      {"c:\\eng", "", "c:\\eng\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir + " + " + c.name);
    EXPECT_EQ(scom::path_join(c.dir, c.name), c.out);
  }
  // 259 characters fit with the terminator; one more is refused and leaves the buffer alone.
  char buf[scom::k_max_path];
  std::string dir(250, 'd');
  std::strcpy(buf, dir.c_str());
  EXPECT_EQ(scom::path_append("12345678", buf), buf);
  EXPECT_EQ(std::strlen(buf), 259u);
  std::strcpy(buf, dir.c_str());
  EXPECT_EQ(scom::path_append("123456789", buf), nullptr);
  EXPECT_EQ(std::string(buf), dir);
  EXPECT_EQ(scom::path_join(dir, "123456789"), "");
  EXPECT_EQ(scom::path_append("x", nullptr), nullptr);
  EXPECT_EQ(scom::path_append(nullptr, buf), buf);
}

TEST(Path, DirFileAndBaseNames) {
  struct Case {
    const char* path;
    const char* dir;
    const char* file;
    const char* base;
  } cases[] = {
      {"a/b//c.txt", "a\\b\\", "c.txt", "c"},
      {"c.txt", "", "c.txt", "c"},
      {"a\\b\\", "a\\b\\", "", ""},
      {"m.tar.gz", "", "m.tar.gz", "m.tar"},
      {"cfg/lib/res.cfu", "cfg\\lib\\", "res.cfu", "res"},
      {"a.b.c", "", "a.b.c", "a.b"},
      {"noext", "", "noext", "noext"},
      {"dir.x\\name", "dir.x\\", "name", "name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char buf[scom::k_max_path];
    EXPECT_STREQ(scom::path_dir(c.path, buf), c.dir);
    EXPECT_STREQ(scom::path_file_name(c.path, buf), c.file);
    EXPECT_STREQ(scom::path_base_name(c.path, buf), c.base);
    EXPECT_EQ(scom::path_base_name(c.path), c.base);
  }
  // The buffer may be the path itself.
  char inplace[scom::k_max_path] = "x/y/z.cfu";
  EXPECT_STREQ(scom::path_dir(inplace, inplace), "x\\y\\");
}

TEST(Path, Parent) {
  struct Case {
    const char* path;
    const char* parent;
  } cases[] = {
      {"c:\\x\\y\\f.txt", "c:\\x\\"},
      {"a\\..\\f.txt", "a\\..\\..\\"},
      {"x\\f.txt", "x\\"},
      {"..\\f.txt", "..\\"},
      {"f.txt", "f.txt"},  // no folder: the path itself
      {"\\home\\eng\\bin\\", "\\home\\eng\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(scom::path_parent(c.path), c.parent) << c.path;
  // The program's folder's parent.
  std::string program_dir = scom::module_dir(nullptr);
  EXPECT_EQ(scom::path_parent("."), scom::path_parent((program_dir + "x").c_str()));
}

TEST(Path, WithAChosenSeparator) {
  const std::string tests = engine_form(VEK_TEST_BIN_DIR);
  const std::string real = VEK_TEST_BIN_DIR;
  struct norm {
    std::string in;
    char sep;
    std::string out;
  } norms[] = {
      {"C:/eng//bin", '\\', "C:\\eng\\bin"},
      {"C:\\eng\\\\bin", '/', "C:/eng/bin"},
      {"\\\\server\\x", '/', "//server/x"},  // a leading pair survives
      {"//server//x", '\\', "\\\\server\\x"},
      {tests, '\\', tests + "\\"},              // an existing folder gets its separator
      {real, '/', real + "/"},
      {"rel/nosuch", '/', "rel/nosuch"},
      {"", '/', ""},
  };
  for (const norm& n : norms) {
    SCOPED_TRACE(n.in);
    char buf[scom::k_max_path];
    std::strcpy(buf, n.in.c_str());
    EXPECT_EQ(scom::normalize_path_sep(buf, n.sep), n.out.size());
    EXPECT_EQ(std::string(buf), n.out);
  }
  struct join {
    std::string dir, rel;
    char sep;
    std::string out;
  } joins[] = {
      {"C:\\eng", "\\data\\x.bin", '\\', "C:\\eng\\data\\x.bin"},
      {"", "x.bin", '\\', "x.bin"},
      {"C:/eng/", "/data/x.bin", '/', "C:/eng/data/x.bin"},
      {"C:\\eng", "data\\x.bin", '/', "C:/eng/data/x.bin"},
      {std::string(200, 'd'), std::string(61, 'n'), '\\', ""},  // 261 bytes together: refused
  };
  for (const join& j : joins) {
    SCOPED_TRACE(j.dir + " + " + j.rel);
    EXPECT_EQ(scom::path_join_sep(j.dir, j.rel, j.sep), j.out);
    char buf[scom::k_max_path];
    std::strcpy(buf, j.dir.c_str());
    char* got = scom::path_append_sep(buf, j.rel.c_str(), j.sep);
    EXPECT_EQ(got ? std::string(got) : std::string(), j.out);
    if (!got) EXPECT_EQ(std::string(buf), j.dir);
  }
  EXPECT_EQ(scom::path_dir_sep("a\\b/c.txt", '/'), "a/b/");
  EXPECT_EQ(scom::path_dir_sep("c.txt", '/'), "");
  EXPECT_EQ(scom::parent_dir("C:\\eng\\bin\\x.cfg"), "C:\\eng\\");
  EXPECT_EQ(scom::parent_dir("C:\\eng\\..\\x.cfg"), "C:\\eng\\..\\..\\");
  EXPECT_EQ(scom::parent_dir("x.cfg"), "x.cfg");
  // "." and nothing name the folder of the code's own module file (here the test program).
  const std::string own = scom::parent_dir((scom::module_dir(scom::k_this_module) + "x").c_str());
  EXPECT_EQ(scom::parent_dir("."), own);
  EXPECT_EQ(scom::parent_dir(nullptr), own);
}

TEST(Path, ModuleDirAndFileTest) {
  std::string tests = engine_form(VEK_TEST_BIN_DIR) + "\\";
  EXPECT_EQ(scom::module_dir(nullptr), tests);
  EXPECT_EQ(scom::module_dir(scom::k_this_module), tests);
  EXPECT_TRUE(scom::is_existing_file(tests + "engine_framework_test"));
  EXPECT_FALSE(scom::is_existing_file(tests));
  EXPECT_FALSE(scom::is_existing_file(tests + "nosuch"));
  EXPECT_FALSE(scom::is_existing_file(""));
}

TEST(Wild, Match) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*", "", true}, {"*", "anything", true}, {"", "", true}, {"", "a", false},
      {"abc", "ab", false}, {"ab", "abc", false}, {"abc", "abc", true}, {"a?c", "abc", true},
      {"a?c", "ac", false}, {"a*a", "a", false}, {"a*a", "aa", true}, {"a*a", "aba", true},
      {"*.cfu", "x.cfu", true}, {"*.cfu", "x.cfux", false}, {"*.cfu", ".cfu", true},
      {"**+**", "a+b", true}, {"*+*", "ab", false}, {"*\\*", "a\\b", true}, {"*\\*", "ab", false},
      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxcyyb", false}, {"*?", "", false}, {"?*", "x", true},
      {"*ab*", "xaabx", true}, {"a*?d", "abcd", true},
  };
  for (const Case& c : cases) EXPECT_EQ(wild_match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
  EXPECT_FALSE(wild_match(nullptr, "a"));
  EXPECT_FALSE(wild_match("a", nullptr));
}

TEST(Wild, Find) {
  struct Case {
    const char* text;
    const char* pattern;
    int at;
  } cases[] = {
      {"abcabd", "ab?", 0}, {"xyz", "", 0}, {"ab", "abc", -1}, {"abcabd", "abd", 3},
      {"aaab", "aab", 1}, {"abababc", "ababc", 2}, {"xyz", "?z", 1}, {"xyz", "q", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(find_wild(c.text, c.pattern), c.at) << c.text << " / " << c.pattern;
  EXPECT_EQ(find_wild(nullptr, "a"), -1);
  EXPECT_EQ(find_wild("a", nullptr), -1);
}

}  // namespace
