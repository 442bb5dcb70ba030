// The recognition-paper stand-in: the English tree maker's paper over units spread across the
// item's MFCC frames, or read from a units file, added to the shared record as the recognisers
// add their trees.
#include "tools/fake_decinvoke/fake_offline_fa.h"

#include <gtest/gtest.h>

#include "engine/data/datatrees/testutil/in_process_module.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/text/textproc/seri_arrays.h"
#include "platform/win/testutil/scratch.h"

namespace {

// One word of the recognition paper as the tests compare it: text, first and last frame (both
// inclusive) and the word's dp_message, or -1 when the word carries none.
struct word_row {
  std::string content;
  int beg, end, dp;
};

// Lists the words below the root in paper order, following next_of_kind from the first match. With
// the default kind 1 these are the paper's words; kind 2 gives the pauses. Return codes are
// ignored, so a missing position shows as 0, while dp is preset to -1 because 0 is a real value
// there.
std::vector<word_row> words_of(paper_info_mgr_i* t, int kind = 1) {
  std::vector<word_row> out;
  DOMElement* root = t->get_root();
  for (DOMElement* w = t->first_at_level(root, "word", kind); w; w = t->next_of_kind(w, kind, root)) {
    word_row r{};
    get_private_attr_text("content", w, &r.content);
    get_heap_value("beg_pos", w, &r.beg);
    get_heap_value("end_pos", w, &r.end);
    r.dp = -1;
    get_heap_value("dp_message", w, &r.dp);
    out.push_back(r);
  }
  return out;
}

// EXPECT_EQ on vectors of rows needs this operator; it has to sit in the same namespace as
// word_row to be found.
bool operator==(const word_row& a, const word_row& b) {
  return a.content == b.content && a.beg == b.beg && a.end == b.end && a.dp == b.dp;
}
// Lets a failed comparison print rows in short form, such as good/0@0-24 for text, dp_message and
// frames.
std::ostream& operator<<(std::ostream& o, const word_row& r) {
  return o << r.content << "/" << r.dp << "@" << r.beg << "-" << r.end;
}

// The stand-in over a paper of two sentences ("good morning", "class") with transcriptions.
struct fa_world {
  // Members are destroyed in reverse order, so d goes before the factory that holds its address,
  // and data_mngr goes last. The tests therefore end with factory.clear(), while all of them still
  // stand.
  datatrees_test::in_process_module data_mngr;
  decinvoke_test::world w;
  decinvoke::decinvoke_submod_factory factory;
  decinvoke::submod_data d;
  decinvoke::sub_module_i* m = nullptr;

  // Called by hand, since fa_world is no gtest fixture. A failing ASSERT leaves only this
  // function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void SetUp() {
    ASSERT_EQ(w.load(), 0);
    // Must come before produce(), which makes the sub-module from the row that install() fills.
    fake_decinvoke::install();
    ASSERT_EQ(factory.produce("fa_rec_paper"), 0);
    m = factory.find("fa_rec_paper");
    ASSERT_NE(m, nullptr);
    d.set_refs(w.refs());
    factory.set_submod_data(&d);
    ASSERT_EQ(factory.bind_submod_data(), 0);

    paper_info_mgr* paper = w.make_tree(true, false, "read_sentence");
    DOMElement* proot = paper->get_root();
    DOMElement* node = paper->create_child(proot, -1, "node", 1, 1, 1);
    put_heap_string(&w.heap, "content", node, "node_name", 0x101);
    put_heap_string(&w.heap, "Good morning. Class.", node, "content", 0x101);
    struct pw {
      const char* text;
      const char* symbol;
    };
    // Runs on across sentences while index restarts in each: "class" is word 0 of sentence 1 but
    // global word 2. The unit positions in the tests below use the same numbers.
    int global = 0;
    // Symbols are phones parted by blanks, with "-" between syllables. That makes 3 + 5 + 4 = 12
    // phones, the number the even spread divides the frames by.
    for (const std::vector<pw>& sentence : {std::vector<pw>{{"good", "g uh d"}, {"morning", "'m ao - n ih ng"}},
                                            std::vector<pw>{{"class", "k l aa s"}}}) {
      DOMElement* s = paper->create_child(node, -1, "sentence", 1, 1, 1);
      put_heap_string(&w.heap, "s", s, "content", 0x101);
      int index = 0;
      for (const pw& word : sentence) {
        DOMElement* wn = paper->create_child(s, -1, "word", 1, 1, 1);
        put_private_attr_text(&w.heap, wn, "content", word.text);
        put_heap_value(&w.heap, "index", wn, std::int32_t{index++}, 0x101);
        put_heap_value(&w.heap, "global_index", wn, std::int32_t{global++}, 0x101);
        seri::str_arr sym;
        sym.items = {word.symbol};
        put_private_value(&w.heap, wn, "symbol", sym, 0x11);
      }
    }
    w.tree.set_paper_info(w.make_node("NODE_PAPER"), paper);
    // 100 frames, so the last inclusive frame is 99.
    w.put_features("NODE_WORKED_MFCC", 100);
    w.make_node("NODE_RESULT");
    ASSERT_EQ(m->ready(), 0);
  }
};

// Neither a units file nor an aligner path is given, so the paper is spread evenly. The expected
// spans fit cuts at phones * 100 / 12 rounded down: 3 phones end before frame 25, 8 before 66, and
// all 12 before 100.
TEST(FakeOfflineFa, SpreadsThePaperOverTheFrames) {
  fa_world f;
  ASSERT_NO_FATAL_FAILURE(f.SetUp());
  EXPECT_STREQ(f.m->name(), "fa_rec_paper");
  ASSERT_EQ(f.m->final_run(0), 0);
  ASSERT_EQ(f.d.rec_trees.size(), 1u);
  EXPECT_EQ(f.d.rec_trees[0].name, "fa_rec_paper");
  EXPECT_EQ(f.d.rec_trees[0].flag, 1);
  EXPECT_FALSE(f.d.rec_trees[0].chosen);
  paper_info_mgr_i* rec = f.d.rec_trees[0].tree;
  ASSERT_NE(rec, nullptr);
  char name[64] = {};
  rec->get_node_name(rec->get_root(), name, sizeof name);
  EXPECT_STREQ(name, "read_sentence");
  EXPECT_EQ(rec->count_descendants(rec->get_root(), "sentence", 0), 2);
  // 12 phones over 100 frames; end frames inclusive.
  EXPECT_EQ(words_of(rec), (std::vector<word_row>{{"good", 0, 24, 0}, {"morning", 25, 65, 0}, {"class", 66, 99, 0}}));
  // The "-" in the symbol of "morning" must come out as two syllables, not as a phone.
  DOMElement* morning = rec->find_by_content(rec->get_root(), "word", "content", "morning", 1);
  EXPECT_EQ(rec->count_descendants(morning, "syll", 1), 2);

  // The next item: the tree is written anew.
  f.d.rec_trees.clear();
  // The run replaces the sub-module's tree, so rec from the first run must not be used from here
  // on. The list was emptied first because each run appends its tree.
  ASSERT_EQ(f.m->final_run(0), 0);
  EXPECT_EQ(f.d.rec_trees.size(), 1u);
  EXPECT_EQ(words_of(f.d.rec_trees[0].tree).size(), 3u);
  f.factory.clear();  // the sub-module gives its tree back while the data manager is there
}

// Positions come from the file alone, so the 100 MFCC frames do not shape the spans here.
TEST(FakeOfflineFa, UnitsFromAFile) {
  testutil::ScratchDir dir("/tmp/fake_fa_XXXXXX");
  // The file also holds a comment, an empty line and a line ending in \r\n, which the reader has
  // to take. No line has global word 1, which is what makes "morning" a skipped word.
  const std::string path = dir / "units.txt";
  // "good" read, "morning" skipped, "class" read after a pause.
  testutil::WriteText(path,
                      "# label start end sentence word global phone continuation\n"
                      "sil 0 9 - - - - -\n"
                      "g 10 14 0 0 0 0 1\n"
                      "uh 15 19 0 0 0 1 1\n"
                      "d 20 24 0 0 0 2 0\r\n"
                      "\n"
                      "sil 25 40 - - - - -\n"
                      "k 41 45 1 0 2 0 1\n"
                      "l 46 50 1 0 2 1 1\n"
                      "aa 51 55 1 0 2 2 1\n"
                      "s 56 60 1 0 2 3 0\n");
  testutil::ScopedEnv env("PEXA_FAKE_FA_UNITS", path);
  fa_world f;
  ASSERT_NO_FATAL_FAILURE(f.SetUp());
  ASSERT_EQ(f.m->final_run(0), 0);
  paper_info_mgr_i* rec = f.d.rec_trees.at(0).tree;
  // A word without units stays in the paper: "morning" sits on the last frame of the word before
  // it, 24, and has dp_message 16 where the read words have 0.
  EXPECT_EQ(words_of(rec), (std::vector<word_row>{{"good", 10, 24, 0}, {"morning", 24, 24, 16}, {"class", 41, 60, 0}}));
  EXPECT_EQ(words_of(rec, 2).size(), 2u);  // the two pauses shown as "silv"

  // The file is read again at each run, so rewriting it under the same path is enough. The end
  // frame "x" is no number.
  testutil::WriteText(path, "g 10 x 0 0 0 0 0\n");
  EXPECT_EQ(f.m->final_run(0), 40);
  f.factory.clear();
}

// The word "onebest" is the first line after the comment, so the rest is read as recognised words,
// not as phone units, and the two-sentence paper gives way to a single sentence.
TEST(FakeOfflineFa, OneBestWordsFromAFile) {
  testutil::ScratchDir dir("/tmp/fake_fa_XXXXXX");
  const std::string path = dir / "units.txt";
  testutil::WriteText(path,
                      "# an open answer\n"
                      "onebest\n"
                      "<s> 0 9 1\n"
                      "big 10 30 0.75\n"
                      "dog 31 50 0.5\r\n"
                      "</s> 51 60 1\n");
  testutil::ScopedEnv env("PEXA_FAKE_FA_UNITS", path);
  fa_world f;
  ASSERT_NO_FATAL_FAILURE(f.SetUp());
  ASSERT_EQ(f.m->final_run(0), 0);
  ASSERT_EQ(f.d.rec_trees.size(), 1u);
  paper_info_mgr_i* rec = f.d.rec_trees[0].tree;
  std::int32_t type = -1;
  ASSERT_EQ(get_private_value("tree_type", rec->get_root(), &type), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(rec->count_descendants(rec->get_root(), "sentence", 0), 1);
  struct seen {
    std::string content;
    int beg, end;
    float gwpp;
    bool cells;
  };
  std::vector<seen> words;
  // Kind 0 also reaches "<s>" and "</s>", hence four words and not two.
  for (DOMElement* w = rec->first_at_level(rec->get_root(), "word", 0); w; w = rec->next_of_kind(w, 0, rec->get_root())) {
    // The presets are values the file never holds, so an attribute that could not be read fails
    // the checks below.
    seen s{"", -1, -1, -1.0f, false};
    get_private_attr_text("content", w, &s.content);
    get_private_value("beg_pos", w, &s.beg);
    get_private_value("end_pos", w, &s.end);
    get_private_value("gwpp", w, &s.gwpp);
    void* cells = nullptr;
    // A return of 0 means the attribute is there; one-best words must have no such cells.
    s.cells = get_private_attr_data("cn_net_cell", w, &cells) == 0;
    words.push_back(s);
  }
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[1].content, "big");
  EXPECT_EQ(words[1].beg, 10);
  EXPECT_EQ(words[1].end, 30);
  EXPECT_FLOAT_EQ(words[1].gwpp, 0.75f);
  EXPECT_FLOAT_EQ(words[2].gwpp, 0.5f);
  EXPECT_EQ(words[3].content, "</s>");
  for (const seen& s : words) EXPECT_FALSE(s.cells) << s.content;

  // "dog" ends at 20, before its start at 31, which fails the whole run.
  testutil::WriteText(path, "onebest\nbig 10 30 0.75\ndog 31 20 0.5\n");
  EXPECT_EQ(f.m->final_run(0), 40);
  f.factory.clear();
}

// Needs PEXA_FAKE_FA_UNITS to be unset, since a units file goes before the published path.
TEST(FakeOfflineFa, UnitsFromTheStreamingAlignersPath) {
  fa_world f;
  ASSERT_NO_FATAL_FAILURE(f.SetUp());
  // The aligner's records end one past their last frame; a record of no frame is left out. Their
  // phone items count the phones left in the word.
  struct rec {
    const char* label;
    int start, end, sentence, word, global, phone, left;
  };
  // work_list keeps the address of this vector, so it must outlive the runs; clearing it later
  // changes what the sub-module sees.
  std::vector<decinvoke::decoded_unit> path;
  for (const rec& r : std::vector<rec>{{"sil", 0, 10, -1, 0, 0, 0, 0},
                                       {"g", 10, 15, 0, 0, 0, 0, 2},
                                       {"uh", 15, 20, 0, 0, 0, 1, 1},
                                       {"d", 20, 25, 0, 0, 0, 2, 0},
                                       {"sil", 25, 25, -1, 0, 0, 0, 0},
                                       {"sil", 25, 41, -1, 0, 0, 0, 0},
                                       {"k", 41, 46, 1, 0, 2, 0, 3},
                                       {"l", 46, 51, 1, 0, 2, 1, 2},
                                       {"aa", 51, 56, 1, 0, 2, 2, 1},
                                       {"s", 56, 61, 1, 0, 2, 3, 0}}) {
    decinvoke::decoded_unit u;
    u.set_label(r.label);
    u.start = r.start;
    u.end = r.end;
    // Sentence -1 marks silence: the unit gets no position items, like the "-" fields of a units
    // file.
    if (r.sentence >= 0) {
      u.set_item("sentence", r.sentence);
      u.set_item("word", r.word, r.global);
      u.set_item("phone", r.phone, 0, r.left);
    }
    path.push_back(u);
  }
  f.d.work_list.push_back({"on_1st_fa", &path, false, false});
  ASSERT_EQ(f.m->final_run(0), 0);
  paper_info_mgr_i* rec = f.d.rec_trees.at(0).tree;
  // The same rows as from the units file: "d" ends at 25 exclusive, so "good" ends at 24, and the
  // empty record at 25 adds nothing.
  EXPECT_EQ(words_of(rec), (std::vector<word_row>{{"good", 10, 24, 0}, {"morning", 24, 24, 16}, {"class", 41, 60, 0}}));
  // An empty published path spreads the paper as before.
  path.clear();
  f.d.rec_trees.clear();
  ASSERT_EQ(f.m->final_run(0), 0);
  EXPECT_EQ(words_of(f.d.rec_trees.at(0).tree).front(), (word_row{"good", 0, 24, 0}));
  f.factory.clear();
}

// The five position fields go together: all numbers give a unit with items, all "-" a unit with
// none.
TEST(FakeOfflineFa, UnitsFileLines) {
  std::vector<decinvoke::decoded_unit> units;
  int bad = 0;
  ASSERT_EQ(fake_decinvoke::parse_units("a 1 2 0 0 0 0 0\nsil 3 4 - - - - -\n", &units, &bad), 0);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_NE(units[0].find_item("phone"), nullptr);
  EXPECT_EQ(units[1].item_count, 0);
  // In turn: a field short, end before start, "-" for the global word only, "-" for word and
  // global word, a field too many, and trailing text after a number.
  for (const char* line : {"a 1 2 0 0 0 0", "a 2 1 0 0 0 0 0", "a 1 2 0 0 - 0 0", "a 1 2 0 - - 0 0", "a 1 2 0 0 0 0 0 9",
                           "a 1 2 0 0 0 0 0x"}) {
    units.clear();
    bad = 0;
    // The good line in front shows that the bad line is counted from 1, and that units parsed
    // before the error are not handed out.
    EXPECT_EQ(fake_decinvoke::parse_units(std::string("b 0 0 - - - - -\n") + line, &units, &bad), 40) << line;
    EXPECT_EQ(bad, 2) << line;
    EXPECT_TRUE(units.empty());
  }
}

TEST(FakeOfflineFa, OneBestFileLines) {
  EXPECT_TRUE(fake_decinvoke::is_onebest("# c\n\nonebest\nhi 0 1 1\n"));
  // Only the first line that counts decides; a later "onebest" does not switch the format.
  EXPECT_FALSE(fake_decinvoke::is_onebest("a 1 2 0 0 0 0 0\nonebest\n"));
  std::vector<decinvoke::onebest_word> words;
  int bad = 0;
  ASSERT_EQ(fake_decinvoke::parse_onebest("onebest\nhi 0 1 0.25\n</s> 2 2 1\n", &words, &bad), 0);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].name, "hi");
  EXPECT_EQ(words[1].beg, 2);
  EXPECT_FLOAT_EQ(words[0].wpp, 0.25f);
  // In turn: too few fields, too many, end before start, a negative start, no number, nan, which
  // number parsers may accept, and a second "onebest", which is read as a word line with one
  // field.
  for (const char* line : {"hi 0 1", "hi 0 1 0.5 9", "hi 2 1 0.5", "hi -1 1 0.5", "hi 0 1 x", "hi 0 1 nan", "onebest"}) {
    words.clear();
    bad = 0;
    EXPECT_EQ(fake_decinvoke::parse_onebest(std::string("onebest\na 0 0 1\n") + line, &words, &bad), 40) << line;
    // The "onebest" line is counted too, so the bad line after one good word is number 3.
    EXPECT_EQ(bad, 3) << line;
    EXPECT_TRUE(words.empty());
  }
}

// Two failures in turn: first no record is set at all, then the record has its references but
// put_features was never called. Both must give FAIL and leave the tree list empty.
TEST(FakeOfflineFa, WithoutFeaturesNothingIsWritten) {
  datatrees_test::in_process_module data_mngr;
  decinvoke_test::world w;
  ASSERT_EQ(w.load(), 0);
  fake_decinvoke::fake_offline_fa m("fa_rec_paper");
  EXPECT_EQ(m.final_run(0), static_cast<int>(0x80000000u));
  decinvoke::submod_data d;
  d.set_refs(w.refs());
  m.set_submod_data(&d);
  EXPECT_EQ(m.final_run(0), static_cast<int>(0x80000000u));
  EXPECT_TRUE(d.rec_trees.empty());
}

}  // namespace
