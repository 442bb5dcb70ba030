/*
 * Writes lexicon sections byte by byte, wraps them in a resource file and checks longest matches,
 * classes, readings and word segments. Node and group tables go through lexicon_bytes, the fixture
 * opens the section into lex, and a match leaves its result there for the length, class, segment
 * and reading calls that follow. The value of env->status tells a damaged section, which clears it
 * to 0, from a word that is simply not there.
 */
#include "engine/text/normalise/mode_lexicon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"

namespace {

constexpr const char* mode0_lexicon = "{7c7e2a8b-5776-46f1-8fd6-a0bfdd49d3c6}";
// Zero cannot mark a missing link, as it is the offset of the first node.
constexpr std::uint32_t end_of_chain = 0xffffffffu;

// GBK characters as the lexicon stores them (first byte in the low half).
constexpr std::uint16_t yi = 0xbbd2, er = 0xfeb6, san = 0xfdc8, si = 0xc4cb;

struct bytes {
  std::vector<std::uint8_t> b;
  void u8(int v) { b.push_back(static_cast<std::uint8_t>(v)); }
  void u16(int v) {
    u8(v & 0xff);
    u8((v >> 8) & 0xff);
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xff));
  }
  void patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
  }
};

struct node {
  std::vector<std::uint16_t> chars;
  int child;  // index into the node list, -1 none
  int next;
  // In the fixture words bit 0 is set throughout, and bit i + 1 says that character i has a
  // reading: 0x05 on 一三 gives one to 三 and none to 一.
  std::vector<std::uint8_t> flags;
  std::vector<std::pair<int, int>> readings;  // {string id, extra}
  std::vector<std::uint8_t> sizes;
};

struct group {
  int value;
  std::vector<std::pair<std::uint16_t, int>> firsts;  // {character, root node index}
};

std::vector<std::uint8_t> lexicon_bytes(const std::vector<group>& groups, const std::vector<node>& nodes,
                                        const std::vector<std::pair<int, std::string>>& strings) {
  bytes out;
  // Five header words, filled in once the parts are laid out: strings, groups, first characters,
  // roots and nodes, at 0, 4, 8, 12 and 16. They count from the start of the section, while links
  // and roots count from the node area.
  for (int i = 0; i < 5; ++i) out.u32(0);
  out.patch32(4, static_cast<std::uint32_t>(out.b.size()));
  out.u32(static_cast<std::uint32_t>(groups.size()));
  for (const auto& g : groups) {
    out.u16(g.value);
    out.u32(static_cast<std::uint32_t>(g.firsts.size()));
  }
  out.patch32(8, static_cast<std::uint32_t>(out.b.size()));
  for (const auto& g : groups)
    for (const auto& f : g.firsts) out.u16(f.first);
  // Roots run parallel to the first characters over all groups, and no group stores where its part
  // starts: a reader has to add up the sizes of the groups before it.
  const std::size_t roots = out.b.size();
  out.patch32(12, static_cast<std::uint32_t>(roots));
  for (const auto& g : groups)
    for (std::size_t i = 0; i < g.firsts.size(); ++i) out.u32(0);
  const std::size_t area = out.b.size();
  out.patch32(16, static_cast<std::uint32_t>(area));
  std::vector<std::uint32_t> at;
  std::vector<std::size_t> links;
  for (const auto& n : nodes) {
    at.push_back(static_cast<std::uint32_t>(out.b.size() - area));
    out.u8(static_cast<int>(n.chars.size()));
    for (auto c : n.chars) out.u16(c);
    // A link may name a node further down the list, whose offset is not known yet, so both links
    // are written as zero and patched after the loop.
    links.push_back(out.b.size());
    out.u32(0);
    out.u32(0);
    // No counts are written for flags, readings and sizes, so the vectors have to hold just what
    // the word's length and flags call for.
    for (auto f : n.flags) out.u8(f);
    for (auto [id, extra] : n.readings) {
      out.u16(id);
      out.u16(extra);
    }
    for (auto s : n.sizes) out.u8(s);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out.patch32(links[i], nodes[i].child < 0 ? end_of_chain : at[static_cast<std::size_t>(nodes[i].child)]);
    out.patch32(links[i] + 4, nodes[i].next < 0 ? end_of_chain : at[static_cast<std::size_t>(nodes[i].next)]);
  }
  std::size_t r = roots;
  for (const auto& g : groups)
    for (const auto& f : g.firsts) {
      out.patch32(r, at[static_cast<std::size_t>(f.second)]);
      r += 4;
    }
  out.patch32(0, static_cast<std::uint32_t>(out.b.size()));
  out.u16(static_cast<int>(strings.size()));
  for (const auto& [id, text] : strings) {
    out.u16(id);
    for (char c : text) out.u8(static_cast<unsigned char>(c));
    out.u8(0);
  }
  return out.b;
}

// Words: 一 (reading yi + '1'), 一二, 一二三四 (2 + 2, readings on every character), 一三 (reading on
// 三); 三 (group 0, class 7; also in group 1); 二一 (group 1, class 9; 二 alone is no word).
std::vector<std::uint8_t> fixture_lexicon() {
  // Child, next and the groups name nodes by position, so inserting one means renumbering. 一二三四
  // goes through 0, 1 and 3; 一三 fails on node 1 and takes its next link to 2.
  std::vector<node> nodes = {
      /*0 一 root*/ {{}, 1, -1, {0x03}, {{1, '1'}}, {0x00}},
      /*1 二*/ {{er}, 3, 2, {0x01}, {}, {0x00}},
      /*2 三*/ {{san}, -1, -1, {0x05}, {{0, 'x'}}, {0x01}},
      /*3 三四*/ {{san, si}, -1, -1, {0x1f}, {{1, 'a'}, {1, 'b'}, {0, 'c'}, {1, 'd'}}, {0x05}},
      /*4 三 root*/ {{}, -1, -1, {0x01}, {}, {0x00}},
      /*5 三 root in group 1*/ {{}, -1, -1, {0x01}, {}, {0x00}},
      /*6 二 root*/ {{yi}, -1, -1, {0x01}, {}, {0x00}},
  };
  std::vector<group> groups = {{7, {{yi, 0}, {san, 4}}}, {9, {{san, 5}, {er, 6}}}};
  return lexicon_bytes(groups, nodes, {{0, "abc"}, {1, "yi"}});
}

struct mode_lexicon_fixture : ::testing::Test {
  fe_test::memory_file file;
  fe_test::work_area work{300000};
  tfe_instance* handle = nullptr;
  tfe_env* env = nullptr;
  mode_lexicon lex{};

  void make(std::vector<std::uint8_t> section) {
    file.bytes = feres::container(
        {fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()),
         fe_test::data_section(fe_test::english_rules, fe_test::empty_rules()),
         fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                              {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})}),
         fe_test::data_section(mode0_lexicon, std::move(section))});
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    env = handle->env;
    mode_lexicon_open(env, &lex, handle->sections, 0);
    ASSERT_NE(lex.stream, nullptr);
  }
  void TearDown() override {
    if (env != nullptr) {
      // The damage tests leave the status at 0, so it is set again before the close. The lexicon
      // is closed before the instance because env comes from the handle.
      env->status = 1;
      mode_lexicon_close(env, &lex);
    }
    if (handle != nullptr) tfe_destroy(handle);
  }
  int match(const std::string& text) { return mode_lexicon_match(env, &lex, text.data(), static_cast<int>(text.size())); }
  // Gives the text for a positive length and otherwise the return code as digits, so one kind of
  // comparison covers both.
  std::string reading(int i) {
    char buffer[16];
    const int n = mode_lexicon_reading(env, &lex, i, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::to_string(n);
  }
};

TEST_F(mode_lexicon_fixture, LongestWordsWithClassesReadingsAndSubWords) {
  make(fixture_lexicon());
  const struct {
    const char* text;
    int length;
    int klass;
    int segments;
  } cases[] = {
      {"\xd2\xbb", 1, 7, 1},                                  // one character through the zero-character root
      {"\xd2\xbb\xb6\xfe", 2, 7, 2},                          // 一二
      {"\xd2\xbb\xb6\xfe\xc8\xfd\xcb\xc4\xce\xe5", 4, 7, 2},  // 一二三四五: the longest word 一二三四
      {"\xd2\xbb\xb6\xfe\xc8\xfd", 2, 7, 2},                  // 一二三: 三四 needs both characters
      {"\xd2\xbb\xc8\xfd", 2, 7, 1},                          // 一三 through the chain's next node
      {"\xc8\xfd", 1, 7, 1},                                  // 三: the first group that holds it wins
      {"\xb6\xfe\xd2\xbb", 2, 9, 2},                          // 二一
  };
  for (const auto& c : cases) {
    // -1 means that a word was found; the calls below read the result kept in lex, so the match
    // has to come first.
    ASSERT_EQ(match(c.text), -1) << c.text;
    EXPECT_EQ(mode_lexicon_match_length(&lex), c.length) << c.text;
    EXPECT_EQ(mode_lexicon_match_class(&lex), c.klass) << c.text;
    EXPECT_EQ(mode_lexicon_segment_count(env, &lex), c.segments) << c.text;
  }
  ASSERT_EQ(match("\xd2\xbb\xb6\xfe\xc8\xfd\xcb\xc4"), -1);
  EXPECT_EQ(mode_lexicon_segment_size(env, &lex, 0), 2);
  EXPECT_EQ(mode_lexicon_segment_size(env, &lex, 1), 2);
  EXPECT_EQ(reading(0), "yia");
  EXPECT_EQ(reading(2), "abcc");
  EXPECT_EQ(reading(3), "yid");
  // The word has characters 0 to 3, so index 4 lies outside it.
  EXPECT_EQ(reading(4), "-3");

  ASSERT_EQ(match("\xd2\xbb"), -1);
  EXPECT_EQ(reading(0), "yi1");
  ASSERT_EQ(match("\xd2\xbb\xc8\xfd"), -1);
  EXPECT_EQ(reading(0), "0");  // no reading bit
  EXPECT_EQ(reading(1), "abcx");
  char small[3];
  EXPECT_EQ(mode_lexicon_reading(env, &lex, 1, small, sizeof small), 0);  // "abc" + extra needs 4

  EXPECT_EQ(match("\xb6\xfe"), 0);  // 二 alone is no word
  // The failed match has also replaced the result for 一三, so the queries report that there is
  // none.
  EXPECT_EQ(mode_lexicon_match_length(&lex), -2);
  EXPECT_EQ(mode_lexicon_match_class(&lex), 254);
  EXPECT_EQ(mode_lexicon_segment_count(env, &lex), 254);
  EXPECT_EQ(reading(0), "-2");
  EXPECT_EQ(match("\xce\xe5"), 0);  // no group holds 五
  EXPECT_EQ(match("\xd2"), 0);      // a single byte
  // A word that is not found is no error, so the status stays set.
  EXPECT_NE(env->status, 0);
}

TEST_F(mode_lexicon_fixture, ChainsAndOffsetsOutsideTheSectionClearTheStatus) {
  // A next link back to its own node: the walk ends when the section's node budget runs out.
  std::vector<node> loop = {{{er}, -1, 0, {0x01}, {}, {0x00}}, {{}, 0, -1, {0x01}, {}, {0x00}}};
  make(lexicon_bytes({{7, {{yi, 1}}}}, loop, {}));
  // The second character must not be 二, or node 0 would match before its next link is used. 一
  // alone is marked as a word, yet the broken walk gives 0 and not that shorter match.
  EXPECT_EQ(match("\xd2\xbb\xc8\xfd"), 0);
  EXPECT_EQ(env->status, 0);
}

TEST_F(mode_lexicon_fixture, GroupSizesPastTheSectionClearTheStatus) {
  std::vector<std::uint8_t> section = fixture_lexicon();
  // The header takes 20 bytes, the group count 4 and the first value 2, so the size sits at 26 to
  // 29; with its low half still 2 it becomes 0x7fff0002.
  section[28] = 0xff;  // the high bytes of the first group's size
  section[29] = 0x7f;
  make(section);
  EXPECT_EQ(match("\xd2\xbb"), 0);
  EXPECT_EQ(env->status, 0);
}

TEST(ModeLexicon, NoSectionLeavesTheRecordClosed) {
  fe_test::memory_file file = fe_test::basic_file();
  fe_test::work_area work{200000};
  tfe_instance* handle = nullptr;
  resource_desc d = file.desc();
  ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
  mode_lexicon lex{};
  mode_lexicon_open(handle->env, &lex, handle->sections, 2);
  EXPECT_EQ(lex.stream, nullptr);
  EXPECT_EQ(mode_lexicon_match(handle->env, &lex, "\xd2\xbb", 2), 0);
  mode_lexicon_close(handle->env, &lex);
  tfe_destroy(handle);
}

}  // namespace
