/*
 * Feeds small papers to a text_proc and checks the return codes, the node tree, the parameters and
 * the error record that come back. A test edits the configuration units of a world first, then
 * makes the module and calls init, which reads those units. The helpers build papers with a digest
 * at the end and read parameters and nodes back from the module. One module can take several
 * papers, but reset has to come between them, and after clear it needs a new init.
 */
#include "engine/text/textproc/module/text_proc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/cipher.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace {

using textproc_test::world;

// A binary paper: head of size text_at (version text at 4, text offset at 200 unless given),
// the text, the digest of everything before it.
std::string binary_paper(const std::string& text, const char* version = "4.0", int text_at = 204,
                         int claimed = -1) {
  // The offset field fills bytes 200 to 203, so text_at must be at least 204 for the writes below
  // to stay inside the head.
  std::string bytes(static_cast<std::size_t>(text_at), '\0');
  std::memcpy(&bytes[4], version, std::strlen(version));
  const std::int32_t b = claimed >= 0 ? claimed : text_at;
  // Stores the offset with its lowest byte first: 204 becomes CC 00 00 00. The mask keeps one byte
  // for each step.
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(200 + i)] = static_cast<char>((b >> (8 * i)) & 0xFF);
  bytes += text;
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.data(), bytes.size());
  md5_final(&ctx);
  // The digest is taken after the offset is written, so a paper with a false offset still has a
  // right digest and can fail only for its offset.
  return bytes + md5_digest(&ctx);
}

// Appends the 16 digest bytes to any body, so a body of one byte gives a paper of 17.
std::string with_digest(const std::string& body) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, body.data(), body.size());
  md5_final(&ctx);
  return body + md5_digest(&ctx);
}

// len goes in as the buffer size and comes back as the length of the value. A failed read gives an
// empty string, so a caller that must tell this from an empty value passes rc.
std::string param(textproc::text_proc& m, const char* name, int* rc = nullptr) {
  char buf[64] = {};
  int len = 64;
  const int r = m.get_param(name, buf, &len);
  if (rc) *rc = r;
  return r == 0 ? std::string(buf, static_cast<std::size_t>(len)) : std::string();
}

// Names of the "node" elements of the module's tree, in document order.
std::vector<std::string> node_names(textproc::text_proc& m) {
  std::vector<std::string> out;
  const textproc::tree::paper_tree t(m.paper_info());
  for (DOMElement* n = t.first_descendant(t.root(), "node"); n; n = t.next_of_kind(n, t.root())) {
    // A new string for each node keeps the name of one node from showing up under the next if a
    // read fails.
    std::string name;
    read_node_text("node_name", &name, n);
    out.push_back(name);
  }
  return out;
}

// Gives an empty string both for a node that is not there and for one without text, so only a
// comparison with real text proves that the node exists.
std::string node_content(textproc::text_proc& m, const char* name) {
  const textproc::tree::paper_tree t(m.paper_info());
  DOMElement* n = t.find_by_attr(t.root(), "node", "node_name", name);
  std::string text;
  if (n) read_node_text("content", &text, n);
  return text;
}

using textproc_test::run_paper;

// ---- configuration ------------------------------------------------------------------------------

TEST(TextProcConfig, CommonUnitWinsOverTheModuleUnit) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.config().parser_type, "pt_sentence");
  EXPECT_EQ(m.paper_type(), 6);
  // The second init follows without clear and still picks up the changed unit: the type moves from
  // 6 to 4.
  world::set(w.common, "param", "parser_type", "pt_word");
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(m.paper_type(), 4);
}

TEST(TextProcConfig, AMissingDeeperKeyNamesItsSectionPath) {
  world w;
  // The section is dropped and rebuilt with two keys, which leaves pinyin_res as the one the
  // reader reports.
  static_cast<cfgunit_ini*>(w.own->find_child("node"))->remove_child("content_cn");
  textproc_test::unit_at(w.own, "node\\content_cn")->put_item("is_triphone", "false", 0);
  textproc_test::unit_at(w.own, "node\\content_cn")->put_item("dict_res", "d", 0);
  w.open_log();
  auto& m = w.make();
  EXPECT_EQ(m.init(), 23);
  EXPECT_NE(w.log_text().find("textproc::cfghelper::reg_cfg_var2 cannot find cfg \"node\\content_cn\" - \"pinyin_res\""),
            std::string::npos);
}

TEST(TextProcConfig, UnequalPaperTypeListsReadButFailThePaperTypeMap) {
  world w;
  // Three user names stand against two engine names. Reading the lists succeeds, and the mismatch
  // shows only when init of the module returns 23.
  world::set(w.own, "param\\pt_map", "pt_user", "a|b|c");
  world::set(w.own, "param\\pt_map", "pt_engine", "pt_word|pt_topic");
  textproc::cfghelper_textproc reader;
  EXPECT_EQ(reader.load_cfg_vars(nullptr, w.own, w.common), 0);
  auto& m = w.make();
  EXPECT_EQ(m.init(), 23);
}

// ---- parameters ---------------------------------------------------------------------------------

TEST(TextProcParams, BufferNamesMapsAndUnknownValues) {
  world w;
  world::set(w.own, "param\\pt_map", "pt_user", "a|b");
  world::set(w.own, "param\\pt_map", "pt_engine", "pt_word|pt_topic");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  char buf[64];
  // One byte less than 64 is refused with 36, although the value itself would fit.
  int len = 63;
  EXPECT_EQ(m.get_param("parser_type", buf, &len), 36);
  EXPECT_EQ(m.set_param("parser_type", "pt_select"), 0);
  len = 64;
  ASSERT_EQ(m.get_param("parser_type", buf, &len), 0);
  EXPECT_STREQ(buf, "pt_select");
  // The length comes back without the closing zero: pt_select has 9 characters.
  EXPECT_EQ(len, 9);
  // An unknown value is answered with 0 but changes nothing, so the test reads the parameter back
  // to see that pt_select is still set.
  EXPECT_EQ(m.set_param("parser_type", "no_such_type"), 0);
  EXPECT_EQ(param(m, "parser_type"), "pt_select");
  // User names map by position: b is second in pt_user, so it selects pt_topic, the second in
  // pt_engine, which is type 5.
  EXPECT_EQ(m.set_param("parser_type", "b"), 0);
  EXPECT_EQ(m.paper_type(), 5);
  EXPECT_EQ(m.set_param("other", "x"), 6);
  EXPECT_EQ(m.set_param("parser_type", ""), 6);
  // Starts at 0 so that the 6 can come only from the call.
  int rc = 0;
  param(m, "other", &rc);
  EXPECT_EQ(rc, 6);
}

// The same kind of unknown name that set_param passes over with 0 stops init when it stands in the
// configuration.
TEST(TextProcParams, AnUnknownConfiguredTypeFailsInit) {
  world w;
  world::set(w.own, "param", "parser_type", "pt_nothing");
  auto& m = w.make();
  EXPECT_EQ(m.init(), -1);
}

// ---- papers -------------------------------------------------------------------------------------

class TextProcPaper : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before init, since the module takes its settings from the units there.
    world::set(w.own, "param", "is_md5_check", "true");
    m = &w.make();
    ASSERT_EQ(m->init(), 0);
  }
  world w;
  // Points to the module made by w and does not own it.
  textproc::text_proc* m = nullptr;
};

TEST_F(TextProcPaper, SizesAndDigests) {
  // Sixteen bytes are just the size of a digest, with nothing in front of it.
  EXPECT_EQ(run_paper(w, *m, std::string(16, 'x')), 7);
  ASSERT_EQ(m->reset(), 0);
  // 17 bytes with a right digest: no head, so no text position.
  EXPECT_EQ(run_paper(w, *m, with_digest("x")), 28682);
  ASSERT_EQ(m->reset(), 0);
  std::string bad = binary_paper("[content]Good morning.");
  // Flips one bit of the text after the digest was made. Index 210 is 204 + 6, the second n of the
  // content tag.
  bad[210] ^= 1;
  EXPECT_EQ(run_paper(w, *m, bad), 28682);
  ASSERT_EQ(m->reset(), 0);
  // A right paper whose text is empty.
  EXPECT_EQ(run_paper(w, *m, binary_paper("")), 7);
  // The empty text returns the same 7 as the paper that is too short, so the record is checked as
  // well.
  const textproc::paper_error_info* e = m->context().error_info();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::make_tuple(e->type, e->sub_type, e->index, e->extra), std::make_tuple(2, 1, 0, 0));
}

TEST_F(TextProcPaper, TextOffsetOutsideThePaperIsRefused) {
  const std::string text = "[content]Good morning.";
  const int size = 204 + static_cast<int>(text.size()) + 16;
  // The text is 22 bytes, so size is 242 and the digest starts at 226. The offsets tried are one
  // byte before the end of the head, one byte past the start of the digest (227), and the largest
  // 32-bit value.
  for (int claimed : {203, size - 15, 0x7FFFFFFF}) {
    SCOPED_TRACE(claimed);
    ASSERT_EQ(m->reset(), 0);
    EXPECT_EQ(run_paper(w, *m, binary_paper(text, "4.0", 204, claimed)), 28682);
  }
  ASSERT_EQ(m->reset(), 0);
  // With its digest this paper has 166 bytes and ends before the offset field at 200.
  EXPECT_EQ(run_paper(w, *m, with_digest(std::string(150, 'x'))), 28682);
}

TEST_F(TextProcPaper, BinaryPaperSetsItsAttributes) {
  for (const auto& [version, old] : {std::pair{"5.0", true}, std::pair{"4.0", false}}) {
    SCOPED_TRACE(version);
    ASSERT_EQ(m->reset(), 0);
    ASSERT_EQ(run_paper(w, *m, binary_paper("[content]Good morning.", version)), 0);
    // Starts as the opposite of the expected value, so an attribute that was never written cannot
    // pass.
    bool flag = !old;
    ASSERT_EQ(get_private_value("ATTR_OLD_PAPER", w.paper_node(), &flag), 0);
    EXPECT_EQ(flag, old);
    std::int32_t at = 0;
    ASSERT_EQ(get_heap_value("ATTR_BIN_PAPER_SIZE", w.paper_node(), &at), 0);
    // The size attribute holds the offset of the text, not the 242 bytes of the whole paper.
    EXPECT_EQ(at, 204);
    void* data = nullptr;
    EXPECT_EQ(get_attr_pointer("ATTR_BIN_PAPER_DATA", w.paper_node(), &data), 0);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(node_content(*m, "content"), "Good morning.");
  }
}

TEST(TextProcPlainPaper, MarkConvertedGbkKeptLoneLeadRefused) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // UTF-8 "早" behind the mark becomes GBK d4e7 (in an element the common parser keeps whole).
  ASSERT_EQ(run_paper(w, m, "\xEF\xBB\xBF[content]hi[lmtext]hi \xE6\x97\xA9"), 0);
  EXPECT_EQ(m.has_bom(), 1);
  EXPECT_EQ(node_content(m, "lmtext"), "hi \xD4\xE7");
  ASSERT_EQ(m.reset(), 0);
  // The same GBK bytes without a mark must come through unchanged, and has_bom must fall back to 0
  // after the reset.
  ASSERT_EQ(run_paper(w, m, "[content]hi[lmtext]hi \xD4\xE7"), 0);
  EXPECT_EQ(m.has_bom(), 0);
  EXPECT_EQ(node_content(m, "lmtext"), "hi \xD4\xE7");
  ASSERT_EQ(m.reset(), 0);
  // D4 is the first half of a two-byte GBK character and the paper ends before the second half.
  EXPECT_EQ(run_paper(w, m, "[content]hi \xD4"), 28693);
  const textproc::paper_error_info* e = m.context().error_info();
  EXPECT_EQ(std::make_tuple(e->type, e->sub_type, e->index, e->extra), std::make_tuple(1, 0, 0, 0));
}

// ---- elements -----------------------------------------------------------------------------------

TEST(TextProcElements, SplittingTable) {
  struct row {
    std::string paper;
    int code;
    // Compared only when code is 0. Tree order can differ from paper order: keywords comes before
    // content even where the paper has content first.
    std::vector<std::string> nodes;  // in tree order
  };
  // An unknown tag such as [foo] is dropped with its text and the run still succeeds. The last row
  // passes its length, 40, because the text holds a zero byte at which a plain literal would be
  // cut.
  const row rows[] = {
      {"hello [keywords]hello", 0, {"keywords", "content"}},
      {"[content]  \r\nGood morning.\r\n[lmtext]abc", 0, {"content", "lmtext"}},
      {"[content]a[content]b", 28693, {}},
      {"[foo]bar[content]x", 0, {"content"}},
      {"[content]x[topic", 28682, {}},
      {"[content]", 28693, {}},
      {"[content]...!?", 28682, {}},
      {"[content]the text[keywords]text", 0, {"keywords", "content"}},
      // The standard recording's paper image runs to the end: brackets inside it are no tags.
      {std::string("[content]the text[std_rec_paper]a[\x01[b]\0[", 40), 0, {"content", "std_rec_paper"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.paper);
    // A fresh world for each row keeps the outcome of a refused paper away from the next one.
    world w;
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    EXPECT_EQ(run_paper(w, m, r.paper), r.code);
    if (r.code == 0) {
      EXPECT_EQ(node_names(m), r.nodes);
    }
  }
}

TEST(TextProcElements, ContentTextsAndTheMissingBracketLine) {
  world w;
  const std::string log = w.open_log();
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // The untagged text is the content element (its parser drops the blank the split left).
  ASSERT_EQ(run_paper(w, m, "hello [keywords]hello"), 0);
  EXPECT_EQ(node_content(m, "content"), "hello");
  EXPECT_EQ(node_content(m, "keywords"), "hello");
  ASSERT_EQ(m.reset(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]  \r\nGood morning.\r\n[lmtext]abc"), 0);
  // The blanks and line ends around the sentence are gone from the node.
  EXPECT_EQ(node_content(m, "content"), "Good morning.");
  EXPECT_EQ(node_content(m, "lmtext"), "abc");
  ASSERT_EQ(m.reset(), 0);
  EXPECT_EQ(run_paper(w, m, "[content]x[topic"), 28682);
  const std::string text = w.log_text();
  // Position 10 is the bracket that is never closed: nine characters of [content] and the x come
  // before it.
  EXPECT_NE(text.find("text_proc::split_node missed a ']' after pos 10!"), std::string::npos);
  EXPECT_NE(text.find("text_proc::split_node lost node tag [] before node!"), std::string::npos);
}

TEST(TextProcElements, ChineseEngineNamesContentAsChineseContent) {
  world w;
  world::set(w.own, "param", "engine_type", "CN");
  world::set(w.own, "param", "parser_type", "pt_words");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // Each line gives a syllable, its initial and its final, as in hao, h, ao. The table is set up
  // before the run and stays in scope until the tree has been checked.
  textproc_test::package_pinyin pinyin(m, "pinyin_cn", "ni\tn\ti\nhao\th\tao\n");
  ASSERT_EQ(run_paper(w, m, "[content]\xC4\xE3\xBA\xC3\nni3|hao3"), 0);
  EXPECT_EQ(node_names(m), std::vector<std::string>{"content_cn"});
}

// ---- life cycle ---------------------------------------------------------------------------------

TEST(TextProcLife, RunOrderRepeatsResetAndClear) {
  world w;
  const std::string log = w.open_log();
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  w.put_paper("[content]Good morning.");
  // The paper is already in place here, so the refusal is due to the missing ready alone.
  EXPECT_EQ(m.first_run(0), static_cast<int>(0x80000000));
  ASSERT_EQ(m.ready(), 0);
  ASSERT_EQ(m.first_run(0), 0);
  // A second run on the same paper fails until reset.
  EXPECT_EQ(m.first_run(0), 28693);
  ASSERT_EQ(m.reset(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]Good night."), 0);
  EXPECT_EQ(node_content(m, "content"), "Good night.");
  // After clear only a new init makes the module usable again.
  ASSERT_EQ(m.clear(), 0);
  EXPECT_EQ(m.reset(), static_cast<int>(0x80000000));
  EXPECT_EQ(m.first_run(0), static_cast<int>(0x80000000));
  ASSERT_EQ(m.init(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]Again."), 0);
  EXPECT_NE(w.log_text().find("text_proc::run You cannot start. Do you \"prepare\" before running?"), std::string::npos);
}

TEST(TextProcLife, LanguageModelTraining) {
  struct row {
    const char* type;
    const char* paper;
    const char* answer;
  };
  const row rows[] = {
      {"pt_content", "[content]Hello there.", "lm_training_off"},
      {"pt_content", "[content]Hello there.[lmtext]hello there", "lm_training_on"},
      {"pt_sentence", "[content]Hello there.", "lm_training_on"},
      {"pt_topic", "[topic]1. greeting||hello\n1.1. Hello there.", "lm_training_on"},
      {"pt_choice", "[content]Hello there.[keywords]hello", "lm_training_on"},
      {"pt_word", "[word]hello", "lm_training_off"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.type) + " " + r.paper);
    world w;
    world::set(w.own, "param", "parser_type", r.type);
    auto& m = w.make();
    ASSERT_EQ(m.init(), 0);
    // Read before the paper runs, which shows that a later lm_training_on comes from the run. For
    // pt_content it takes an lmtext element to switch it on.
    EXPECT_EQ(param(m, "lm_train"), "lm_training_off");
    ASSERT_EQ(run_paper(w, m, r.paper), 0);
    EXPECT_EQ(param(m, "lm_train"), r.answer);
  }
}

TEST(TextProcLife, SavedTreeGoesToTheLogFolder) {
  world w;
  world::set(w.own, "param", "is_save_std_paper", "true");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]Good morning."), 0);
  const std::string saved = testutil::ReadText(w.folder() + "/log/paper_info.xml");
  EXPECT_NE(saved.find("read_sentence"), std::string::npos);
  EXPECT_NE(saved.find("Good morning."), std::string::npos);
}

TEST(TextProcLife, AutomaticTypeFailsTheFirstParser) {
  world w;
  // Unlike an unknown name, pt_auto is accepted by init, and the failure appears only when a paper
  // is run.
  world::set(w.own, "param", "parser_type", "pt_auto");
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  EXPECT_EQ(run_paper(w, m, "[content]Good morning."), 259);
}

TEST(TextProcLife, ErrorRecordHangsOnTheItemAndIsReplacedUnread) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  DOMElement* item = w.data->current_item();
  DOMElement* error_node = w.data->create_by_path("error_info", item, 1, 0, 0);
  // A plain int, not an error record, so the module must replace the pointer without reading
  // through it. Being static, it outlives the tree that holds its address.
  static int older = 7;
  ASSERT_EQ(set_node_error_info(&w.heap, error_node, content_slot(w.data), &older), 0);
  EXPECT_EQ(run_paper(w, m, "[content]"), 28693);
  void* record = nullptr;
  ASSERT_EQ(get_content_ptr(w.data, w.data->find_by_path("error_info", item), &record), 0);
  EXPECT_EQ(record, m.context().error_info());
  // A second paper after reset hangs the same record again.
  ASSERT_EQ(m.reset(), 0);
  ASSERT_EQ(run_paper(w, m, "[content]Fine."), 0);
  ASSERT_EQ(get_content_ptr(w.data, w.data->find_by_path("error_info", item), &record), 0);
  EXPECT_EQ(record, m.context().error_info());
}

TEST(TextProcLife, ARestoredPaperTreeIsKept) {
  world w;
  auto& m = w.make();
  ASSERT_EQ(m.init(), 0);
  // The paper comes first because the restored tree is attached to its node.
  w.put_paper("[content]Good morning.");
  auto* restored = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
  ASSERT_EQ(w.data->set_paper_info(w.paper_node(), restored), 0);
  ASSERT_EQ(m.ready(), 0);
  EXPECT_EQ(m.first_run(0), 0);
  EXPECT_EQ(w.data->get_paper_info(w.paper_node()), restored);
  // The tree of the module itself stays without a root, so nothing was parsed into it.
  EXPECT_EQ(m.paper_info()->get_root(), nullptr);
  // The module goes before the tree it was run with. The test created that tree and hands it back
  // under the same class name.
  w.module.reset();
  scom::data_mngr_release("paper_info_mgr", restored);
}

}  // namespace
