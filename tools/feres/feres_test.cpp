#include "tools/feres/feres.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pool.h"
#include "tools/feres/rules.h"
#include "tools/feres/txtcngram.h"
#include "tools/feres/txtcnpoly.h"
#include "tools/feres/txtcnpos.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/txtfe/testutil/cn_phrase_run.h"
#include "tests/engine/text/txtfe/testutil/staged_front.h"

namespace {

namespace fs = std::filesystem;

const char layout[] = R"(# a test layout
section {81221afa-a316-40f4-826c-f2aec87fe800}
  u16 2
  u16 0
  u8 0
end
section {d4cca58d-745f-4bea-8f51-428e4ca7bac6}
  section {98fb194b-582d-4ec0-995a-5ea14f64f1c9}
    u16 1
    u32 0x0a
    text "a\"b"
  end
  section {f2f9558c-4c2c-4326-b483-723430b30cb1}
    file part.bin
  end
end
)";

struct temp_dir {
  fs::path path = fs::temp_directory_path() / ("feres_test_" + std::to_string(::getpid()));
  temp_dir() { fs::create_directories(path); }
  ~temp_dir() { fs::remove_all(path); }
};

fe_id id_of(const char* printed) {
  fe_id id{};
  EXPECT_TRUE(id_parse(printed, std::strlen(printed), &id));
  return id;
}

TEST(FeresBuilder, FileIsWalkedBySectionLookups) {
  temp_dir dir;
  std::ofstream(dir.path / "part.bin", std::ios::binary) << "XYZ";
  feres::result r = feres::build_text(layout, dir.path);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.begin() + 8), std::string("IsResV6\0", 8));
  std::uint32_t size;
  std::memcpy(&size, r.bytes.data() + 8, 4);
  EXPECT_EQ(size, r.bytes.size());

  fe_test::memory_file f;
  f.bytes = r.bytes;
  resource_desc d = f.desc();
  resource_record record{};
  resource_desc_init(&record, &d);
  fe_test::work_area work(8192);
  tfe_env* env = nullptr;
  ASSERT_TRUE(pool_init(&env, work.data(), work.size));
  section_set* set = section_set_create(env, &record, 1);
  ASSERT_TRUE(resource_is_valid(env, &set->streams[0]));

  fe_id rules = id_of("{81221afa-a316-40f4-826c-f2aec87fe800}");
  fe_stream* s = section_find(env, set, &rules);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->end - s->base, 5u);
  EXPECT_EQ(stream_read_u16(env, s), 2);

  fe_id speaker = id_of("{d4cca58d-745f-4bea-8f51-428e4ca7bac6}");
  fe_stream* sp = section_find(env, set, &speaker);
  ASSERT_NE(sp, nullptr);
  EXPECT_TRUE(resource_is_valid(env, sp));
  section_set inner{sp, 1};
  fe_id features = id_of("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}");
  fe_stream* fl = section_find(env, &inner, &features);
  ASSERT_NE(fl, nullptr);
  EXPECT_EQ(fl->end - fl->base, 9u);
  EXPECT_EQ(stream_read_u16(env, fl), 1);
  EXPECT_EQ(stream_read_u32(env, fl), 10u);
  char text[3];
  ASSERT_NE(stream_read_bytes(env, fl, text, 3), 0);
  EXPECT_EQ(std::string(text, 3), "a\"b");
  fe_id marker = id_of("{f2f9558c-4c2c-4326-b483-723430b30cb1}");
  fe_stream* mk = section_find(env, &inner, &marker);
  ASSERT_NE(mk, nullptr);
  char xyz[3];
  ASSERT_NE(stream_read_bytes(env, mk, xyz, 3), 0);
  EXPECT_EQ(std::string(xyz, 3), "XYZ");
  EXPECT_EQ(section_find(env, set, &features), nullptr);  // nested, not at the top
  EXPECT_NE(env->status, 0);

  // The same inputs give the same bytes.
  feres::result again = feres::build_text(layout, dir.path);
  EXPECT_EQ(again.bytes, r.bytes);
}

TEST(FeresBuilder, MistakesAreNamed) {
  const struct {
    const char* layout;
    const char* error;
  } cases[] = {
      {"section {nope}\nend\n", "line 1: not an id: {nope}"},
      {"u8 1\n", "line 1: data outside a section"},
      {"end\n", "line 1: end without section"},
      {"section {81221afa-a316-40f4-826c-f2aec87fe800}\n u8 256\nend\n", "line 2: bad number: 256"},
      {"section {81221afa-a316-40f4-826c-f2aec87fe800}\n u8 1\n section {81221afa-a316-40f4-826c-f2aec87fe800}\n",
       "line 3: a data section cannot hold sections"},
      {"section {81221afa-a316-40f4-826c-f2aec87fe800}\n section {81221afa-a316-40f4-826c-f2aec87fe800}\n end\n u8 1\n",
       "line 4: a container cannot hold data"},
      {"section {81221afa-a316-40f4-826c-f2aec87fe800}\n text \"a\n", "line 2: bad text: \"a"},
      {"section {81221afa-a316-40f4-826c-f2aec87fe800}\n blob 1\n", "line 2: unknown item: blob"},
      {"section {81221afa-a316-40f4-826c-f2aec87fe800}\n", "section not ended at the end of the layout"},
  };
  for (const auto& c : cases) {
    feres::result r = feres::build_text(c.layout, ".");
    EXPECT_FALSE(r.ok) << c.layout;
    EXPECT_EQ(r.error, c.error);
  }
  temp_dir dir;
  feres::result r = feres::build_text("section {81221afa-a316-40f4-826c-f2aec87fe800}\n file gone.bin\nend\n", dir.path);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "missing input: " + (dir.path / "gone.bin").string());
}

TEST(FeresBuilder, ContextRulesArePackedLineByLine) {
  temp_dir dir;
  {
    std::ofstream f(dir.path / "r.txt", std::ios::binary);
    f << "# a comment\nS1(k#\"\xe7\x9d\x80\"):0(1)\n\nab\n";
  }
  feres::result r = feres::build_text("section {875db0e3-c8fd-463e-ae2e-7f0ccee74eab}\n ctxrules r.txt\nend\n", dir.path);
  ASSERT_TRUE(r.ok) << r.error;
  // Two rules: 着 in GBK (D7 C5) inside the first.
  const std::string packed = std::string("\x02\x00\x0f\x00", 4) + "S1(k#\"\xd7\xc5\"):0(1)" + std::string("\x02\x00", 2) + "ab";
  const std::string file(r.bytes.begin(), r.bytes.end());
  EXPECT_NE(file.find(packed), std::string::npos);
  {
    std::ofstream f(dir.path / "long.txt", std::ios::binary);
    f << std::string(1025, 'x') << "\n";
  }
  r = feres::build_text("section {875db0e3-c8fd-463e-ae2e-7f0ccee74eab}\n ctxrules long.txt\nend\n", dir.path);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("longer than 1,024 bytes"), std::string::npos) << r.error;
  r = feres::build_text("section {875db0e3-c8fd-463e-ae2e-7f0ccee74eab}\n ctxrules gone.txt\nend\n", dir.path);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "missing input: " + (dir.path / "gone.txt").string());
}

// Letter-to-sound rules of a small file: every letter a tree (b, c and z asking questions), the
// class of each leaf found by its phones, a leaf outside the letter's classes taken as the nearest
// and noted; a hand-written stress tree; mistakes named.
TEST(FeresBuilder, LetterTreesAreConvertedFromTheirRules) {
  temp_dir dir;
  {
    std::ofstream f(dir.path / "lts.scm", std::ios::binary);
    f << ";; rules\n(set! test_rules '(\n";
    for (char c = 'a'; c <= 'z'; ++c) {
      if (c == 'c')
        f << "(c ((n.name is e) (((s 0.9) s)) ((p.p.name is #) (((k 1) k)) (((_epsilon_ 1) _epsilon_)))))\n";
      else if (c == 'z')
        f << "(z (((t-s 1) t-s)))\n";
      else if (c == 'b')
        f << "(b (((p 1) p)))\n";  // not a class of b: nearest
      else
        f << "(" << c << " (((" << c << " 1) " << c << ")))\n";
    }
    f << "))\n";
    std::ofstream s(dir.path / "stress.txt", std::ios::binary);
    s << "((f19 is 3) (1) ((f0 is 4) (2) (0)))\n";
  }
  feres::result r = feres::build_text("section {108329c0-d1b2-480a-9feb-959bf2355be2}\n ltstree c lts.scm\nend\n"
                                      "section {e05d4dc5-67c2-4fc8-beb4-69a916f91615}\n ltstree z lts.scm\nend\n"
                                      "section {160a6278-8dea-4acf-a43f-e56882589f99}\n ltstree b lts.scm\nend\n"
                                      "section {f0deaf22-35e6-440c-9e79-a0a739ad48c3}\n stresstree stress.txt\nend\n",
                                      dir.path);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0], "b: p taken as b");
  // The c tree: value list on feature 4 (n.name) = e -> class 0 (s) in place; then '#' two back
  // (feature 2) guarded by feature 3 -> class 1 (k); else class 2 (silent).
  const std::string file(r.bytes.begin(), r.bytes.end());
  const std::string c_nodes("\x03\x01\x1a\xc2\x00\x02\x01\x1a\xc1\x00\xe2", 11);
  EXPECT_NE(file.find(std::string("\x04\x01\x04\xc0\x00", 5) + c_nodes), std::string::npos);
  EXPECT_NE(file.find(std::string("\xe4", 1)), std::string::npos);  // z: class 4, "t s"

  for (const char* bad : {"ltstree c", "ltstree C lts.scm", "ltstree c gone.scm", "stresstree none.txt"}) {
    r = feres::build_text(std::string("section {108329c0-d1b2-480a-9feb-959bf2355be2}\n ") + bad + "\nend\n", dir.path);
    EXPECT_FALSE(r.ok) << bad;
  }
  {
    std::ofstream s(dir.path / "bad.txt", std::ios::binary);
    s << "((f30 is 3) (1) (0))\n";
  }
  r = feres::build_text("section {f0deaf22-35e6-440c-9e79-a0a739ad48c3}\n stresstree bad.txt\nend\n", dir.path);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("stress question not understood"), std::string::npos) << r.error;
}

std::string run(const std::string& command, int* status) {
  std::string out;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  char buf[256];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  *status = p != nullptr ? ::pclose(p) : -1;
  return out;
}

TEST(FeresBuilder, ProgramStopsOnAMissingInputAndBuildsTheShippedFile) {
  temp_dir dir;
  int status = 0;
  const std::string missing = (dir.path / "absent.layout").string();
  std::string out = run(std::string(VEK_FERES) + " " + missing + " " + (dir.path / "out.irf").string(), &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("missing input: " + missing), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir.path / "out.irf"));

  // The shipped layout gives the staged bytes: the build's run of the same program wrote them, so
  // the two runs agree byte for byte.
  const std::string shipped = std::string(VEK_SOURCE_DIR) + "/data/engine/tts/front.layout";
  out = run(std::string(VEK_FERES) + " " + shipped + " " + (dir.path / "a.irf").string(), &status);
  ASSERT_EQ(status, 0) << out;
  auto slurp = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  const std::string staged = slurp(std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf");
  ASSERT_FALSE(staged.empty());
  EXPECT_EQ(slurp(dir.path / "a.irf"), staged);
}

}  // namespace

namespace {

TEST(FeresRules, LeadingTestsAreSharedAndMistakesNameTheLine) {
  const auto ok = feres::compile_rules(
      "language cn\n# comment\n5 | 0:1 1:9:3:\"年\" | year:0 text:1\n3 | 0:1 | value:0\n1 | 0:2 | say:\"元\"\n", "x.txt");
  ASSERT_TRUE(ok.ok) << ok.error;
  // Two roots: digits (with its action and one child) and symbol.
  std::vector<feres::rule_node> expected(2);
  expected[0].condition = 1;
  expected[0].priority = 3;
  expected[0].program = "\x60";
  feres::rule_node child;
  child.position = 1;
  child.condition = 9;
  child.op = 3;
  child.pattern = "\xc4\xea";
  child.priority = 5;
  child.program = std::string("\x50\x01", 2);
  expected[0].children.push_back(child);
  expected[1].condition = 2;
  expected[1].priority = 1;
  expected[1].program = "\x11\xd4\xaa";
  EXPECT_EQ(ok.bytes, feres::rule_section_bytes(expected));

  struct bad {
    const char* text;
    const char* error;
  };
  const std::vector<bad> cases = {
      {"1 | 0:1 | value:0\n", "r.txt:1: the language line comes first"},
      {"language cn\n\n1 | 0:1 | frob:0\n", "r.txt:3: unknown action: frob"},
      {"language en\n1 | 0:99 | word:0\n", "r.txt:2: bad test: 0:99"},
      {"language en\n1 | 0:1 | word:0\n2 | 0:1 | word:0\n", "r.txt:3: a rule with these tests exists already"},
      {"language cn\n1 | 0:8:3:\"x | text:0\n", "r.txt:2: expected PRIORITY | TESTS | OPS"},
  };
  for (const auto& c : cases) {
    const auto r = feres::compile_rules(c.text, "r.txt");
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

}  // namespace

namespace {

// The bytes of the first section of an id in a resource file (empty when absent).
std::vector<std::uint8_t> section_bytes(const char* path, const char* id_text) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24; };
  unsigned d1 = 0, d2 = 0, d3 = 0, d4[8] = {};
  std::sscanf(id_text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &d4[0], &d4[1], &d4[2], &d4[3], &d4[4],
              &d4[5], &d4[6], &d4[7]);
  std::uint8_t id[16] = {static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(d1 >> 8), static_cast<std::uint8_t>(d1 >> 16),
                         static_cast<std::uint8_t>(d1 >> 24), static_cast<std::uint8_t>(d2), static_cast<std::uint8_t>(d2 >> 8),
                         static_cast<std::uint8_t>(d3), static_cast<std::uint8_t>(d3 >> 8)};
  for (int i = 0; i < 8; ++i) id[8 + i] = static_cast<std::uint8_t>(d4[i]);
  for (std::uint32_t k = 0; b.size() >= 16 && k < u32(12); ++k) {
    const std::size_t e = 16 + 24 * static_cast<std::size_t>(k);
    if (e + 24 > b.size() || std::memcmp(b.data() + e, id, 16) != 0) continue;
    const std::uint32_t offset = u32(e + 16), size = u32(e + 20);
    if (offset > b.size() || size > b.size() - offset) return {};
    return {b.begin() + offset, b.begin() + offset + size};
  }
  return {};
}

}  // namespace

// The paper-text front end's Chinese sections beside the sections of the same ids in the
// text-processing front end's file: both lexicons are written from the same word list and
// readings, so the same characters are indexed (each file in its own block layout and pinyin
// table); the other three ids hold other contents in the two files (the part-of-speech trigrams,
// the polyphone programs and the name model there), never copied.
TEST(FeresChinese, TheTwoFrontEndsSectionsOfTheSameIds) {
  const std::vector<std::uint8_t> mine = section_bytes(VEK_TXTFE_RESOURCE, "1dae236a-73c2-45d3-bb04-a780116bcdad");
  const std::vector<std::uint8_t> theirs = section_bytes(VEK_FRONT_RESOURCE, "1dae236a-73c2-45d3-bb04-a780116bcdad");
  ASSERT_GT(mine.size(), 8u + 4 * 6840);
  ASSERT_GT(theirs.size(), 8u + 4 * 6840);
  int indexed = 0, differ = 0;
  for (std::size_t i = 0; i < 6840; ++i) {
    const bool a = std::memcmp(mine.data() + 8 + 4 * i, "\0\0\0\0", 4) != 0;
    const bool b = std::memcmp(theirs.data() + 8 + 4 * i, "\0\0\0\0", 4) != 0;
    indexed += a ? 1 : 0;
    differ += a != b ? 1 : 0;
  }
  EXPECT_GT(indexed, 6000);
  EXPECT_EQ(differ, 0);
  EXPECT_NE(mine, theirs);  // another block layout and pinyin table
  for (const char* id : {"26508d1f-9731-4dcb-92df-db6477553fc1", "c7e90eec-5500-45ed-8df5-186c33183903",
                         "41005f49-a9e2-4d7f-83e6-b916278a1114"}) {
    const std::vector<std::uint8_t> m = section_bytes(VEK_TXTFE_RESOURCE, id), t = section_bytes(VEK_FRONT_RESOURCE, id);
    EXPECT_FALSE(m.empty()) << id;
    EXPECT_NE(m, t) << id;
  }
}

namespace {

// The Big5 pair a traditional-character table gives a GB2312 character ("" for 0).
std::string trad_entry(const std::vector<std::uint8_t>& table, unsigned lead, unsigned trail) {
  const unsigned row = lead <= 0xa3 ? lead - 0xa1 : lead - 0xad;
  const std::size_t at = 2 * (static_cast<std::size_t>(row) * 94 + trail - 0xa1);
  if (at + 1 >= table.size() || (table[at] == 0 && table[at + 1] == 0)) return "";
  return std::string{static_cast<char>(table[at]), static_cast<char>(table[at + 1])};
}

}  // namespace

// A Big5 unit's traditional-character table from Unihan's variants: the first variant Big5
// encodes, else the character itself; one without either stays empty.
TEST(FeresTraditional, EachCharacterTakesTheBig5PairOfItsTraditionalForm) {
  temp_dir dir;
  {
    std::ofstream f(dir.path / "variants.txt", std::ios::binary);
    f << "# variants\n"
         "U+53D1\tkTraditionalVariant\tU+767C U+9AEE\n"  // 发: 發 first
         "U+94F6\tkTraditionalVariant\tU+20000 U+9280\n"  // 银: U+20000 has no Big5 form, 銀 has
         "U+4E0B\tkSimplifiedVariant\tU+4E0B\n"           // 下: another field, itself
         "U+4EEC\tkTraditionalVariant\tU+20001\n";       // 们: neither its variant nor itself in Big5
  }
  feres::result r = feres::build_text(
      "section {bd007d38-3e20-4d8c-bcfe-9b127f844717}\n tradtable variants.txt\nend\n", dir.path);
  ASSERT_TRUE(r.ok) << r.error;
  fs::path out = dir.path / "t.irf";
  {
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
  }
  const std::vector<std::uint8_t> table = section_bytes(out.c_str(), "bd007d38-3e20-4d8c-bcfe-9b127f844717");
  const std::vector<std::uint8_t> shipped = section_bytes(VEK_TXTFE_RESOURCE, "bd007d38-3e20-4d8c-bcfe-9b127f844717");
  ASSERT_EQ(table.size(), 75u * 94 * 2);
  ASSERT_EQ(shipped.size(), 75u * 94 * 2);
  const struct {
    unsigned lead, trail;
    const char* fixture;
    const char* shipped;
  } cases[] = {
      {0xb7, 0xa2, "\xb5\x6f", "\xb5\x6f"},  // 发 -> 發
      {0xd2, 0xf8, "\xbb\xc8", "\xbb\xc8"},  // 银 -> 銀
      {0xcf, 0xc2, "\xa4\x55", "\xa4\x55"},  // 下 stays 下
      {0xc3, 0xc7, "", "\xad\xcc"},          // 们: nothing in the fixture, 們 in the shipped file
      {0xa3, 0xac, "\xa1\x41", "\xa1\x41"},  // the full-width comma
      {0xa1, 0xa3, "\xa1\x43", "\xa1\x43"},  // the ideographic full stop
      {0xa1, 0xa2, "\xa1\x42", "\xa1\x42"},  // the enumeration comma
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trad_entry(table, c.lead, c.trail), c.fixture) << std::hex << c.lead << c.trail;
    EXPECT_EQ(trad_entry(shipped, c.lead, c.trail), c.shipped) << std::hex << c.lead << c.trail;
  }
  // Nearly every GB2312 hanzi of the shipped table has a Big5 form (6,506 of 6,763 when written).
  int hanzi = 0;
  for (unsigned lead = 0xb0; lead <= 0xf7; ++lead)
    for (unsigned trail = 0xa1; trail <= 0xfe; ++trail) hanzi += trad_entry(shipped, lead, trail).empty() ? 0 : 1;
  EXPECT_GT(hanzi, 6400);
  const struct {
    const char* layout;
    const char* error;
  } mistakes[] = {
      {"section {bd007d38-3e20-4d8c-bcfe-9b127f844717}\n tradtable\nend\n", "line 2: tradtable needs its input"},
      {"section {bd007d38-3e20-4d8c-bcfe-9b127f844717}\n tradtable none.txt\nend\n", "line 2: cannot read "},
      {"section {bd007d38-3e20-4d8c-bcfe-9b127f844717}\n tradtable plain.txt\nend\n",
       "line 2: no traditional variants in the variants text"},
  };
  {
    std::ofstream f(dir.path / "plain.txt", std::ios::binary);
    f << "U+4E0B\tkSimplifiedVariant\tU+4E0B\n";
  }
  for (const auto& m : mistakes) {
    feres::result bad = feres::build_text(m.layout, dir.path);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.rfind(m.error, 0), 0u) << bad.error;
  }
}

namespace {

// A character's readings in the text-processing front end's lexicon ("hang2 xing2"), through its
// own lookup and its 698-row syllable table.
struct their_lexicon {
  fe_test::memory_file file;
  fe_test::work_area work{500000};
  tfe_instance* handle = nullptr;
  tfe_env* env = nullptr;
  cn_models models{};
  their_lexicon() {
    if (!fe_test::read_file(VEK_FRONT_RESOURCE, &file.bytes)) return;
    resource_desc d = file.desc();
    if (tfe_create(&handle, work.data(), work.size, &work, &d, 1) != tfe_ok) return;
    env = handle->env;
    cn_lex_load(env, &models, handle->sections, nullptr);
  }
  ~their_lexicon() {
    if (env != nullptr) {
      env->status = 1;
      cn_lex_unload(env, &models);
    }
    if (handle != nullptr) tfe_destroy(handle);
  }
  std::vector<std::string> readings(const std::string& gbk) {
    cn_lex_result r{};
    cn_lex_lookup(env, &models, gbk.data(), 1, &r);
    std::vector<std::string> out;
    if (r.readings < 2) return out;
    // The readings area: a u16 count before the codes.
    const int count = cn_lex_char_reading(env, &models, r.readings - 2, 0, nullptr, nullptr, nullptr);
    for (int i = 0; i < count && i < 8; ++i) {
      std::uint8_t initial = 0, final_ = 0, tone = 0;
      const std::uint16_t code = cn_lex_char_reading(env, &models, r.readings, i, &initial, &final_, &tone);
      if (code == 0) break;
      char text[16];
      const int n = pinyin_text((code >> 4) - 1, text);
      out.push_back(std::string(text, static_cast<std::size_t>(n > 0 ? n : 0)) + std::to_string(code & 0xf));
    }
    return out;
  }
};

// The same through this front end's lookup and its 696-row table.
std::vector<std::string> our_readings(txtfe_testutil::cn_run& r, const std::string& gbk) {
  txtfe::fe_cn_match m{};
  txtfe::fe_cn_lookup(&r.res, r.context, reinterpret_cast<const std::uint8_t*>(gbk.data()), 1, &m);
  std::vector<std::string> out;
  for (int i = 0; i < m.k; ++i) {
    std::uint8_t b[2];
    if (txtfe::fe_read_at(r.res.lexicon, r.context, m.data + 2u * static_cast<std::uint32_t>(i), b, 2) == 0) break;
    const std::uint16_t code = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    const int row = (code >> 4) - 1;
    if (row < 0 || row >= txtfe::fe_pinyin_rows) break;
    out.push_back(std::string(txtfe::fe_pinyin_table[row].text) + std::to_string(code & 0xf));
  }
  return out;
}

}  // namespace

// Both lexicons read their character readings from the same Unihan data, each in its own
// syllable numbering: every GB2312 hanzi has the same readings in both files, in the same order,
// but for two stated differences of this front end's lexicon: a character keeps its first seven
// readings (its block counts them in three bits), and a reading that only this front end's own
// word readings need is added after the others.
TEST(FeresChinese, BothLexiconsGiveEachCharacterTheSameReadings) {
  their_lexicon theirs;
  ASSERT_NE(theirs.models.lexicon, nullptr) << VEK_FRONT_RESOURCE;
  txtfe_testutil::staged_front staged(VEK_TXTFE_RESOURCE);
  ASSERT_NE(staged.instance, nullptr) << VEK_TXTFE_RESOURCE;
  txtfe_testutil::cn_run ours(staged.instance->context, staged.instance->streams);
  ASSERT_NE(ours.res.lexicon, nullptr);
  const std::map<std::string, std::vector<std::string>> added = {{"绩", {"ji4"}}, {"星", {"xing5"}}};
  int compared = 0, cut = 0;
  for (unsigned lead = 0xb0; lead <= 0xf7; ++lead)
    for (unsigned trail = 0xa1; trail <= 0xfe; ++trail) {
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      std::vector<std::string> expected = theirs.readings(gbk);
      const std::vector<std::string> got = our_readings(ours, gbk);
      if (expected.empty() && got.empty()) continue;
      ++compared;
      if (expected.size() > 7) {
        expected.resize(7);
        ++cut;
      }
      const std::string utf8 = txtfe_testutil::gbk_to_utf8(gbk);
      auto more = added.find(utf8);
      if (more != added.end()) expected.insert(expected.end(), more->second.begin(), more->second.end());
      EXPECT_EQ(got, expected) << utf8;
    }
  EXPECT_NE(theirs.env->status, 0);
  EXPECT_NE(ours.context->status, 0);
  EXPECT_GT(compared, 6000);
  EXPECT_GT(cut, 0);
}

// The part-of-speech transitions from jieba-tagged sentences: jieba's "x" ends a sentence, a tag
// the classes do not list counts as the boundary class, and each cost is -100 ln of the add-one
// frequency of its row.
TEST(FeresChinese, TransitionsAreCountedFromTaggedSentences) {
  std::vector<std::uint8_t> out;
  std::string error;
  ASSERT_TRUE(feres::txtcn_pos_bytes("我/r 走/v 了/ul 。/x 他/r\n", "# classes\nr 0\nv 1\nboundary 13\n", out, error))
      << error;
  const std::size_t head = 2 + 2 * 2;
  ASSERT_EQ(out.size(), head + 2 * 14 * 14);
  EXPECT_EQ(out[0], 13);  // the boundary class, then the listed tags and their classes
  EXPECT_EQ(out[1], 2);
  auto cost = [&](int from, int to) {
    const std::size_t at = head + 2 * static_cast<std::size_t>(from * 14 + to);
    return out[at] | out[at + 1] << 8;
  };
  const struct {
    int from, to, cost;
  } cases[] = {
      {13, 0, 167},  // the boundary before 我 and before 他: 3 of 16
      {0, 1, 208},   // 我 走: 2 of 16
      {0, 13, 208},  // 他 at the end of the line
      {1, 13, 201},  // 走 before 了, whose tag is not listed: 2 of 15
      {0, 0, 277},   // never seen: 1 of 16
      {5, 5, 264},   // a row never seen: 1 of 14
  };
  for (const auto& c : cases) EXPECT_EQ(cost(c.from, c.to), c.cost) << c.from << " " << c.to;
  const struct {
    const char* classes;
    const char* error;
  } mistakes[] = {
      {"r 0\n", "the classes name no boundary class"},
      {"r 14\nboundary 13\n", "bad class line: r 14"},
      {"rr 1\nboundary 13\n", "not a tag letter: rr"},
  };
  for (const auto& m : mistakes) {
    error.clear();
    EXPECT_FALSE(feres::txtcn_pos_bytes("我/r\n", m.classes, out, error)) << m.classes;
    EXPECT_EQ(error, m.error);
  }
}

// The written polyphone rules and prosodic grammar: a mistake names its line and what is wrong,
// and a number that is no number is one of them (never an exception out of the compiler).
TEST(FeresChinese, RuleAndGrammarMistakesNameTheirLine) {
  using compiler = bool (*)(const std::string&, std::vector<std::uint8_t>&, std::string&);
  const compiler poly = feres::txtcn_poly_bytes, grammar = feres::txtcn_grammar_bytes;
  const struct {
    compiler compile;
    const char* text;
    const char* error;
  } cases[] = {
      {poly, "rule 200 chang2 : word -1 0 很\n", "line 1: a rule before any key"},
      {poly, "key 长长长 chang2\n", "line 1: a key is one or two characters"},
      {poly, "key 长 chang9\n", "line 1: no syllable: chang9"},
      {poly, "key 长 chang2 zhang3\nrule 200 hang2 : word -1 0 很\n", "line 2: not a candidate of the key: hang2"},
      {poly, "key 长 chang2 zhang3\nrule abc chang2 : word -1 0 很\n", "line 2: bad score: abc"},
      {poly, "key 长 chang2 zhang3\nrule 99999 chang2 : word -1 0 很\n", "line 2: bad score: 99999"},
      {poly, "key 长 chang2 zhang3\nrule 200 chang2 : word x 0 很\n", "line 2: bad start: word x 0 很"},
      {poly, "key 长 chang2 zhang3\nrule 200 chang2 : word -1 0x 很\n", "line 2: bad width: word -1 0x 很"},
      {poly, "key 长 chang2 zhang3\nrule 200 chang2 : word @ 0 很\n", "line 2: bad base offset: word @ 0 很"},
      {poly, "key 长 chang2 zhang3\nrule 200 chang2 : near -1 0 很\n", "line 2: bad condition: near -1 0 很"},
      {poly, "key 长 chang2 zhang3\nrule 200 chang2 word -1 0 很\n", "line 2: a rule needs ':' before its conditions"},
      {poly, "key 长 chang2\nkey 长 zhang3\n", "a key written twice"},
      {grammar, "s s 1 2 200\n", "line 1: a rule needs '->'"},
      {grammar, "# groups\ns s -> - 1 2\n", "line 2: the result is a tag, a position 1-15, a count 1-15 and a threshold"},
      {grammar, "s s -> - 0 2 200\n", "line 1: the result is a tag, a position 1-15, a count 1-15 and a threshold"},
      {grammar, "s s -> ! 1 2 200\n", "line 1: not a tag letter"},
      {grammar, "s ss -> - 1 2 200\n", "line 1: a letter a step"},
      {grammar, "-> - 1 2 200\n", "line 1: a path of 1 to 16 letters"},
      {grammar, "s s -> - 1 2 200\ns s -> - 1 2 180\n", "line 2: a path written twice"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(c.compile(c.text, out, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}
