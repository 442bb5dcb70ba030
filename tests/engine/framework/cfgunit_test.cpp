// Configuration units: the unit-file text form, lookups, merging, the holder with its plain and
// enciphered folders, inheritance and write-back.
#include "engine/framework/cfgunit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/framework/cfg_holder.h"
#include "engine/framework/cipher.h"

namespace fs = std::filesystem;

namespace {

struct parsed {
  int code;
  std::unique_ptr<cfgunit_ini_root> root;
};

parsed parse(const std::string& text, const std::string& unit = "x") {
  parsed p{0, std::make_unique<cfgunit_ini_root>()};
  p.code = cfgunit_ini::parse_text(p.root.get(), text, 0, unit, unit + ".cfu");
  return p;
}

std::string value_of(cfgunit* root, const char* path, const char* key) {
  cfgunit* u = root->find_child(path);
  std::string v = "<none>";
  if (u) u->get_value(key, &v);
  return v;
}

TEST(UnitText, ItemLines) {
  struct Case {
    std::string line;
    std::string key;
    std::string value;  // "<none>" when no item is made
  } cases[] = {
      {"k==v", "k", "=v"},
      {"=v", "", "v"},
      {"k=", "k", ""},
      {"k = v # note", "k", "v"},
      {"  k\t=  a b  ", "k", "a b"},
      {"k = \xA1\xA1v\xA1\xA1", "k", "v"},
      {"k = \xB0\xA1", "k", "\xB0\xA1"},
      {"#k=v", "k", "<none>"},
      {";k=v", "k", "<none>"},
      {"\\k=v", "k", "<none>"},
      {"k#=v", "k", "<none>"},  // the '=' is cut away with the note
      {"x", "x", "<none>"},
      {"k=v\r", "k", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    parsed p = parse("[s]\n" + c.line + "\n");
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(value_of(p.root.get(), "x\\s", c.key.c_str()), c.value);
  }
}

TEST(UnitText, SectionsAndStructure) {
  parsed p = parse("[a\\b]\nk = v # note\n[a]\nRate=8000\nrate = 16000\n[a\\b]\nj=2\n");
  ASSERT_EQ(p.code, 0);
  cfgunit* ab = p.root->find_child("x\\a\\b");
  ASSERT_TRUE(ab);
  EXPECT_STREQ(ab->path(), "x\\a\\b");
  EXPECT_EQ(value_of(p.root.get(), "x\\a\\b", "k"), "v");
  EXPECT_EQ(value_of(p.root.get(), "X\\A\\B", "J"), "2");  // names ignore case
  cfgunit* a = p.root->find_child("x\\a");
  ASSERT_EQ(a->item_count(), 1);
  EXPECT_EQ(a->item_at(0)->key, "Rate");
  EXPECT_EQ(a->item_at(0)->value, "16000");
  EXPECT_EQ(a->item_at(1), nullptr);
  EXPECT_EQ(a->item_at(-1), nullptr);
  // A leading blank or a byte-order mark hides a header; the item after it then has no section.
  EXPECT_EQ(parse(" [a]\nk=v\n").code, -1);
  EXPECT_EQ(parse("\xEF\xBB\xBF[a]\nk=v\n").code, -1);
  EXPECT_EQ(parse("k=v\n[a]\n").code, -1);
  EXPECT_EQ(parse("$l=a\n[a]\n").code, -1);
  // The text ends at the first NUL.
  parsed nul = parse(std::string("[a]\nk=v\n\0[b]\nj=1\n", 18));
  EXPECT_EQ(nul.code, 0);
  EXPECT_EQ(nul.root->find_child("x\\b"), nullptr);
}

TEST(UnitText, MalformedLinesFailTheFile) {
  const std::string cases[] = {
      "[a\nk=v\n",                              // header without ']'
      "[a#b]\nk=v\n",                           // the ']' is cut away with the note
      "[a]\n" + std::string(4096, 'k') + "=v\n",  // line over 4095 bytes
      "[a]\n" + std::string(257, 'k') + "=v\n",   // key over 256 bytes
      "[" + std::string(256, 's') + "]\n",        // section path over 255 bytes
  };
  for (const std::string& text : cases) EXPECT_EQ(parse(text).code, -1) << text.substr(0, 20);
  EXPECT_EQ(parse("[a]\n" + std::string(256, 'k') + "=v\n").code, 0);
}

TEST(UnitText, LinksAndChildren) {
  parsed p = parse("[t]\n$alias=y\\s\n$Zed=x\\c1\n[c2]\n[c1]\nk=1\n");
  ASSERT_EQ(p.code, 0);
  ASSERT_EQ(cfgunit_ini::parse_text(p.root.get(), "[s]\nv=1\n", 1, "y", "y.cfu"), 0);
  cfgunit* s = p.root->find_child("x\\t\\alias");
  ASSERT_TRUE(s);
  EXPECT_STREQ(s->path(), "y\\s");
  EXPECT_EQ(p.root->find_child("x\\t\\Alias"), nullptr);  // link names are exact
  // The root of x: children c1, c2, t; x\t has links alias, Zed.
  cfgunit* x = p.root->find_child("x");
  EXPECT_EQ(x->child_count(), 3);
  EXPECT_STREQ(x->child_at(0)->name(), "c1");
  cfgunit* t = p.root->find_child("x\\t");
  ASSERT_EQ(t->child_count(), 2);
  EXPECT_STREQ(t->child_at(0)->path(), "x\\c1");  // "Zed" sorts before "alias"
  EXPECT_STREQ(t->child_at(1)->path(), "y\\s");
  EXPECT_EQ(t->child_at(2), nullptr);
  // A link repeated keeps its first target; links that point at each other end.
  parsed loop = parse("[a]\n$l=x\\a\\l\n$l=x\\b\n");
  EXPECT_EQ(loop.root->find_child("x\\a\\l"), nullptr);
}

TEST(UnitText, GetInt) {
  parsed p = parse("[s]\nz=0\na=abc\nb=12abc\nn= -7\n");
  cfgunit* s = p.root->find_child("x\\s");
  int v = 99;
  EXPECT_EQ(s->get_int("z", &v), 0);
  EXPECT_EQ(v, 0);
  v = 99;
  EXPECT_EQ(s->get_int("a", &v), -1);
  EXPECT_EQ(s->get_int("b", &v), 0);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(s->get_int("n", &v), 0);
  EXPECT_EQ(v, -7);
  v = 5;
  EXPECT_EQ(s->get_int("missing", &v), -1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(p.root->get_int("z", &v, "x\\s"), 0);
  EXPECT_EQ(p.root->get_int("z", &v, "x\\nosuch"), -1);
}

TEST(Unit, CopyToMergesWithoutOverwriting) {
  parsed p = parse("[t]\nk=mine\n[t\\c]\na=1\n");
  ASSERT_EQ(cfgunit_ini::parse_text(p.root.get(), "[t]\nk=base\nj=base\n[t\\c]\na=2\nb=2\n[t\\d]\nq=1\n", 1, "b", "b.cfu"), 0);
  cfgunit* mine = p.root->find_child("x\\t");
  cfgunit* base = p.root->find_child("b\\t");
  EXPECT_EQ(mine->copy_to("", base), 0);
  EXPECT_EQ(value_of(p.root.get(), "x\\t", "k"), "mine");
  EXPECT_EQ(value_of(p.root.get(), "x\\t", "j"), "base");
  EXPECT_EQ(value_of(p.root.get(), "x\\t\\c", "a"), "1");
  EXPECT_EQ(value_of(p.root.get(), "x\\t\\c", "b"), "2");
  EXPECT_EQ(value_of(p.root.get(), "x\\t\\d", "q"), "1");
  EXPECT_STREQ(p.root->find_child("x\\t\\d")->path(), "x\\t\\d");
  // Into a named child, made with the source's items.
  EXPECT_EQ(mine->copy_to("n", base), 0);
  EXPECT_EQ(value_of(p.root.get(), "x\\t\\n", "k"), "base");
  EXPECT_EQ(value_of(p.root.get(), "x\\t\\n\\c", "b"), "2");
  EXPECT_EQ(mine->copy_to("", nullptr), -1);
  EXPECT_EQ(mine->copy_to(nullptr, base), 0);
  // A read-only unit takes nothing.
  cfgunit* c = p.root->find_child("b\\t\\c");
  c->set_read_only(true);
  EXPECT_EQ(c->copy_to("", p.root->find_child("x\\t\\d")), 0);
  EXPECT_EQ(value_of(p.root.get(), "b\\t\\c", "q"), "<none>");
}

// ---- holder over folders -----------------------------------------------------------------------------

fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::path(VEK_TEST_BIN_DIR) / ("cfg_" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A unit file enciphered with the unit key and its digest trailer.
std::string enciphered_unit(const std::string& text) {
  std::string padded = text;
  padded.resize((text.size() + 7) / 8 * 8, '\0');
  std::string plain = padded + md5_of_text(padded);
  unsigned char key[16];
  EXPECT_TRUE(decrypt_integrality::prepare_key(decrypt_integrality::k_key_unit, key));
  des_key_pair k1 = des_set_key_pair(key), k2 = des_set_key_pair(key + 8);
  std::string out(plain.size(), '\0');
  for (std::size_t i = 0; i < plain.size(); i += 8) {
    unsigned char t[8];
    des_encrypt_block(k1, reinterpret_cast<const unsigned char*>(plain.data() + i), t);
    des_encrypt_block(k2, t, reinterpret_cast<unsigned char*>(out.data() + i));
  }
  return out;
}

TEST(Holder, PlainAndEncipheredUnitsLoadIntoOneTree) {
  fs::path d = fresh_dir("mixed");
  write(d / "lib" / "global.cfu", "[param\\category]\nvalue=a|b\n");
  write(d / "lib" / "category" / "a.cfu", enciphered_unit("[module]\nvalue=empty\n"));
  write(d / "lib" / "module" / "m.cfu", enciphered_unit("[common]\nk=1\n"));
  write(d / "lib" / "other" / "ignored.cfu", "[x]\ny=1\n");
  cfg_holder_ini h;
  ASSERT_EQ(h.open(d.c_str(), false, nullptr, true), 0);
  EXPECT_STREQ(h.folder(), d.c_str());
  EXPECT_EQ(value_of(h.root(), "global\\param\\category", "value"), "a|b");
  EXPECT_EQ(value_of(h.root(), "a\\module", "value"), "empty");
  EXPECT_EQ(value_of(h.root(), "m\\common", "k"), "1");
  EXPECT_EQ(h.find("ignored"), nullptr);
  EXPECT_EQ(h.find(nullptr), h.root());
  ASSERT_EQ(h.root()->files().size(), 3u);
  EXPECT_EQ(static_cast<cfgunit_ini*>(h.find("a"))->file_index(), 1);
  // Without the decipher flag the enciphered bytes are read as text and give nothing usable.
  cfg_holder_ini plain;
  plain.open(d.c_str(), false, nullptr, false);
  EXPECT_EQ(value_of(plain.root(), "a\\module", "value"), "<none>");
  // A unit that does not decipher fails the open; what loaded before stays.
  write(d / "lib" / "module" / "m.cfu", "[common]\nk=1\n");
  cfg_holder_ini bad;
  EXPECT_EQ(bad.open(d.c_str(), false, nullptr, true), 23);
  EXPECT_EQ(value_of(bad.root(), "a\\module", "value"), "empty");
  h.close();
  EXPECT_EQ(h.find("global"), nullptr);
}

TEST(Holder, FolderWithoutPlainUnits) {
  fs::path d = fresh_dir("nounits");
  write(d / "lib" / "A.CFU", "[a]\nk=1\n");
  write(d / "lib" / "b.cfu.cfu", "[b]\nk=1\n");
  write(d / "lib" / "category" / "c.cfu", "[c]\nk=1\n");
  cfg_holder_ini h;
  EXPECT_EQ(h.open(d.c_str(), false, nullptr, false), -1);
  EXPECT_EQ(h.find("c"), nullptr);
  EXPECT_EQ(h.open(nullptr, false, nullptr, false), -1);
  // A different library folder name.
  write(d / "cfg" / "x.cfu", "[s]\nk=2\n");
  EXPECT_EQ(h.open(d.c_str(), false, "cfg", false), 0);
  EXPECT_EQ(value_of(h.root(), "x\\s", "k"), "2");
}

TEST(Holder, EmptyFileAndItemBeforeSectionFail) {
  fs::path d = fresh_dir("failing");
  write(d / "lib" / "a.cfu", "[a]\nk=1\n");
  write(d / "lib" / "b.cfu", "");
  cfg_holder_ini h;
  EXPECT_EQ(h.open(d.c_str(), false, nullptr, false), 23);
  EXPECT_EQ(value_of(h.root(), "a\\a", "k"), "1");
  write(d / "lib" / "b.cfu", "k=v\n[b]\n");
  EXPECT_EQ(h.open(d.c_str(), false, nullptr, false), 23);
}

TEST(Holder, KeepAddsFilesAgainWithLaterValuesWinning) {
  fs::path d = fresh_dir("keep");
  write(d / "lib" / "x.cfu", "[s]\nk=1\n");
  cfg_holder_ini h;
  ASSERT_EQ(h.open(d.c_str(), false, nullptr, false), 0);
  fs::path d2 = fresh_dir("keep2");
  write(d2 / "lib" / "x.cfu", "[s]\nk=2\nj=3\n");
  ASSERT_EQ(h.open(d2.c_str(), true, nullptr, false), 0);
  EXPECT_EQ(value_of(h.root(), "x\\s", "k"), "2");
  EXPECT_EQ(value_of(h.root(), "x\\s", "j"), "3");
  EXPECT_EQ(h.root()->files().size(), 2u);
  ASSERT_EQ(h.open(d.c_str(), false, nullptr, false), 0);
  EXPECT_EQ(value_of(h.root(), "x\\s", "j"), "<none>");
}

TEST(Holder, Inheritance) {
  struct Case {
    std::string x, base;
    int code;
  } cases[] = {
      {"[default]\nvalue=base\n[s]\nk=mine\n", "[s]\nk=base\nj=base\n[t]\nq=1\n", 0},
      {"[default]\nvalue=base\n", "[default]\nvalue=x\n[s]\nk=1\n", -1},  // a cycle
      {"[default]\nvalue=t+base\n", "[s]\nk=base\n", 0},
      {"[default]\nvalue=nosuch\n", "[s]\nk=1\n", 52},
      {"[default]\nvalue=\n", "[s]\nk=1\n", -1},
      {"[default]\nvalue=a+b+base\n", "[s]\nk=1\n", -1},
      {"[default]\nvalue=base.cfu\n[s]\nk=mine\n", "[s]\nj=base\n", 0},  // a base named by its file
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    fs::path d = fresh_dir("inherit" + std::to_string(n++));
    write(d / "lib" / "x.cfu", c.x);
    write(d / "lib" / "base.cfu", c.base);
    cfg_holder_ini h;
    EXPECT_EQ(h.open(d.c_str(), false, nullptr, false), c.code);
  }
  fs::path d = fresh_dir("inherit_merge");
  write(d / "lib" / "x.cfu", cases[0].x);
  write(d / "lib" / "base.cfu", cases[0].base);
  cfg_holder_ini h;
  ASSERT_EQ(h.open(d.c_str(), false, nullptr, false), 0);
  EXPECT_EQ(value_of(h.root(), "x\\s", "k"), "mine");
  EXPECT_EQ(value_of(h.root(), "x\\s", "j"), "base");
  EXPECT_EQ(value_of(h.root(), "x\\t", "q"), "1");
  EXPECT_TRUE(h.find("x")->read_only());
  EXPECT_TRUE(h.find("base")->read_only());

  fs::path d2 = fresh_dir("inherit_target");
  write(d2 / "lib" / "x.cfu", cases[2].x);
  write(d2 / "lib" / "base.cfu", cases[2].base);
  ASSERT_EQ(h.open(d2.c_str(), false, nullptr, false), 0);
  EXPECT_EQ(value_of(h.root(), "x\\t\\s", "k"), "base");
}

// Two trees are equal when their units, items and links are.
void expect_equal_units(cfgunit_ini* a, cfgunit_ini* b) {
  ASSERT_TRUE(a && b);
  SCOPED_TRACE(a->path());
  EXPECT_STREQ(a->path(), b->path());
  ASSERT_EQ(a->item_count(), b->item_count());
  for (int i = 0; i < a->item_count(); ++i) {
    EXPECT_EQ(a->item_at(i)->key, b->item_at(i)->key);
    EXPECT_EQ(a->item_at(i)->value, b->item_at(i)->value);
  }
  EXPECT_EQ(a->links(), b->links());
  auto ca = a->children_by_order(), cb = b->children_by_order();
  ASSERT_EQ(ca.size(), cb.size());
  for (std::size_t i = 0; i < ca.size(); ++i) expect_equal_units(ca[i], b->child(ca[i]->name()));
}

TEST(Holder, SaveThenReopenGivesAnEqualTree) {
  fs::path d = fresh_dir("save");
  write(d / "lib" / "x.cfu", "[a\\b]\nk=1\nj = 2 # note\n$l=base\\s\n[c]\nz=\n[default]\nvalue=base\n");
  write(d / "lib" / "base.cfu", "[s]\nk=base\n[a\\b]\nq=9\n");
  write(d / "lib" / "category" / "y.cfu", enciphered_unit("[p]\nv=1\n"));
  cfg_holder_ini h;
  ASSERT_EQ(h.open(d.c_str(), false, nullptr, true), 0);
  ASSERT_EQ(h.save(), 0);
  // Sections are written below their file unit, and only into the file that defined them.
  std::string x = read(d / "lib" / "x.cfu");
  EXPECT_NE(x.find("[a\\b]\nk=1\nj=2\n$l=base\\s\n"), std::string::npos) << x;
  EXPECT_EQ(x.find("q=9"), std::string::npos) << x;
  EXPECT_EQ(x.find("[x\\"), std::string::npos) << x;
  // Saved units are plain text, so the copy reopens without deciphering.
  cfg_holder_ini again;
  ASSERT_EQ(again.open(d.c_str(), false, nullptr, false), 0);
  expect_equal_units(h.root(), again.root());
}

TEST(Paths, JoinAndWildcards) {
  struct Join {
    const char *folder, *rel, *out;
  } joins[] = {
      {"c:\\eng", "cfg", "c:\\eng\\cfg"},   {"c:\\eng\\", "cfg", "c:\\eng\\cfg"}, {"c:\\eng\\cfg", "..\\bin", "c:\\eng\\bin"},
      {"c:\\eng", ".\\cfg", "c:\\eng\\cfg"}, {"c:\\eng", "", "c:\\eng"},          {"/a/b/", "../c", "/a/c"},
      {"a", "..\\..\\x", "a\\x"},
  };
  for (const Join& j : joins) EXPECT_EQ(cfg_path::join(j.folder, j.rel), j.out) << j.folder << " + " << j.rel;
  struct Wild {
    const char *pattern, *text;
    bool match;
  } wilds[] = {
      {"*.cfu", "a.cfu", true},     {"*.cfu", "A.CFU", false},       {"*.cfu", "a.cfu.cfu", false},
      {"d/*.cfu", "d/x.cfu", true}, {"a?c", "abc", true},            {"*", "", true},
      {"a*", "a", true},            {"*b*", "abc", true},            {"x", "xy", false},
  };
  for (const Wild& w : wilds) EXPECT_EQ(cfg_wildcard_match(w.pattern, w.text), w.match) << w.pattern << " / " << w.text;
  EXPECT_TRUE(cfg_path::is_absolute("/x"));
  EXPECT_TRUE(cfg_path::is_absolute("c:x"));
  EXPECT_TRUE(cfg_path::is_absolute("~/x"));
  EXPECT_FALSE(cfg_path::is_absolute("x/y"));
  EXPECT_EQ(cfg_path::dir("a\\b/c.cfu"), "a\\b/");
  EXPECT_EQ(cfg_path::file_name("a\\b/c.cfu"), "c.cfu");
  EXPECT_EQ(cfg_path::join(std::string(5000, 'a'), "b").size(), cfg_path::k_max);
}

}  // namespace
