// The book search: which candidate text of the index becomes the book text (the strict 0.2
// threshold, the first of equal scores, no query below 16 words, "<s>"/"</s>" left out), what
// the tree's root receives, and the refusals of missing names, resources and trees.
#include "engine/decode/submods/trvd_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/framework/getters.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/index_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

// "w1 w2 ... wn" from `first` on.
std::string numbered(const char* stem, int first, int n) {
  std::string s;
  for (int i = first; i < first + n; ++i) s += (s.empty() ? "" : " ") + std::string(stem) + std::to_string(i);
  return s;
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  scom::split_str(" ", s.c_str(), &out, false, true);
  return out;
}

// The record of one item: the search's three resources in package "en" (the index built from
// `docs`, one text a line), and a recognition tree whose words the test gives.
struct search_world {
  decinvoke_test::world w;
  decinvoke::submod_data d;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr{&pack};
  void* kept = nullptr;
  sres::dict_res stems, stops;
  sres::index_res index;
  sres::test::temp_folder dir;
  paper_info_mgr* rec = nullptr;
  decinvoke::trvd_search m{"search"};

  explicit search_world(const std::string& docs, const char* stem_name = "stems", const char* stop_name = "stops",
                        const char* index_name = "index") {
    kept = *pexa::get_res_pack_mngr();
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
    EXPECT_EQ(sres::test::load_text_lines(&stems, "stems", "walked walk\n"), 0);
    EXPECT_EQ(sres::test::load_text_lines(&stops, "stops", "the the\n"), 0);
    sres::test::write_file(dir.file("docs.txt"), "[head]\nname = index\n[data]\n" + docs);
    sres::sr_res_cfg c;
    c.set_file(dir.file("docs.txt").c_str());
    c.set_mode(sres::res_mode_text);
    EXPECT_EQ(index.load(&c), 0);
    index.set_stopwords(&stops);
    index.set_styma(&stems);
    EXPECT_EQ(index.SaveToBinaryFile(dir.file("index.bin").c_str(), true, false), 0);
    pack.resources["stems"] = &stems;
    pack.resources["stops"] = &stops;
    pack.resources["index"] = &index;
    w.set("search\\res", "styma_words_res_name", stem_name);
    w.set("search\\res", "stop_words_res_name", stop_name);
    w.set("search\\res", "index_res_name", index_name);
    EXPECT_EQ(w.load(), 0);
    d.set_refs(w.refs());
    rec = w.make_tree(true, true, "trvd_rec");
    d.trvd_tree = rec;
    m.set_submod_data(&d);
  }
  ~search_world() { *pexa::get_res_pack_mngr() = kept; }

  void words(const std::string& text) {
    for (const std::string& word : split(text)) w.add_word(rec, word.c_str(), nullptr);
  }
  // init, first_run and final_run: the first non-zero code, else 0.
  int search() {
    if (const int rc = m.init()) return rc;
    if (const int rc = m.first_run(0)) return rc;
    return m.final_run(0);
  }
  bool root_found() {
    bool v = true;
    EXPECT_EQ(get_private_value("is_search_paper", rec->get_root(), &v), 0);
    return v;
  }
  std::string root_text() {
    std::string v = "<none>";
    EXPECT_EQ(read_node_text("book_text", &v, rec->get_root()), 0);
    return v;
  }
};

const std::string k_three = numbered("a", 0, 20) + "\n" + numbered("b", 0, 20) + "\n" + numbered("c", 0, 20) + "\n";

TEST(TrvdSearch, TheReadPassageBecomesTheBookText) {
  search_world s(k_three);
  // The second passage read with one word missed and one added.
  s.words("<s> " + numbered("b", 0, 10) + " um " + numbered("b", 11, 9) + " </s>");
  ASSERT_EQ(s.search(), 0);
  EXPECT_TRUE(s.d.search_started);
  EXPECT_TRUE(s.d.kept_flag);
  EXPECT_EQ(s.d.kept_text, numbered("b", 0, 20));
  EXPECT_TRUE(s.root_found());
  EXPECT_EQ(s.root_text(), numbered("b", 0, 20));
}

TEST(TrvdSearch, WhichCandidateIsTaken) {
  struct row {
    const char* what;
    std::string docs, read;
    bool found;
    std::string book;
    std::size_t candidates;
  } rows[] = {
      // Fifteen words never query the index.
      {"fifteen words", k_three, numbered("a", 0, 15), false, "", 0},
      {"sixteen words", k_three, numbered("a", 0, 16), true, numbered("a", 0, 20), 1},
      // Only sentence marks: no words at all.
      {"only marks", k_three, "<s> </s> <s> </s> <s> </s> <s> </s> <s> </s> <s> </s> <s> </s> <s> </s> <s>", false, "", 0},
      // Twenty reference tokens, sixteen read: four agree, twelve are paired with other words and
      // four reference words are missed: Q_ins = Q = 4 / 20, score 0.2, not above it.
      {"score at 0.2", numbered("a", 0, 20) + "\n", numbered("a", 0, 4) + " " + numbered("x", 0, 12), false, "", 1},
      // One more agreeing word lifts the score above 0.2.
      {"score above 0.2", numbered("a", 0, 20) + "\n", numbered("a", 0, 5) + " " + numbered("x", 0, 11), true,
       numbered("a", 0, 20), 1},
      // Two candidates that score alike: the first is taken.
      {"equal scores", numbered("a", 0, 16) + " p\n" + numbered("a", 0, 16) + " q\n", numbered("a", 0, 16), true,
       numbered("a", 0, 16) + " p", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    search_world s(r.docs);
    s.words(r.read);
    ASSERT_EQ(s.search(), 0);
    EXPECT_EQ(s.m.candidates().size(), r.candidates);
    EXPECT_EQ(s.d.kept_flag, r.found);
    EXPECT_EQ(s.d.kept_text, r.book);
    EXPECT_EQ(s.root_found(), r.found);
    EXPECT_EQ(s.root_text(), r.book);
  }
}

TEST(TrvdSearch, CandidateScoreCombinesBothRates) {
  const std::vector<std::string> words = split(numbered("a", 0, 4) + " " + numbered("x", 0, 12));
  EXPECT_FLOAT_EQ(decinvoke::trvd_search::candidate_score(numbered("a", 0, 20), words), 0.2f);
  // Commas and tabs split the reference as spaces do; an inserted word lowers Q_ins only:
  // 3 agree of 3, one inserted: 0.4 x 2/3 + 0.6 x 1.
  EXPECT_FLOAT_EQ(decinvoke::trvd_search::candidate_score("a0,a1\ta2", split("a0 a1 zz a2")), 0.4f * 2.0f / 3.0f + 0.6f);
}

TEST(TrvdSearch, ABookTextOfAnEarlierItemStaysUntilTheRecordIsCleared) {
  search_world s(k_three);
  s.d.kept_text = "earlier";
  s.words(numbered("z", 0, 16));
  ASSERT_EQ(s.search(), 0);
  EXPECT_FALSE(s.root_found());
  EXPECT_EQ(s.root_text(), "earlier");
}

TEST(TrvdSearch, EveryItemAnnouncesTheSearchAgainAfterTheRecordIsCleared) {
  search_world s(k_three);
  ASSERT_EQ(s.m.init(), 0);
  EXPECT_TRUE(s.d.search_started);
  // The flow's clear at the end of the item empties the kept part with the announcement.
  s.d.empty(true);
  s.d.set_refs(s.w.refs());
  s.d.trvd_tree = s.rec;
  EXPECT_FALSE(s.d.search_started);
  ASSERT_EQ(s.m.first_run(0), 0);
  EXPECT_TRUE(s.d.search_started);
}

TEST(TrvdSearch, RefusesMissingNamesResourcesAndTree) {
  struct row {
    const char* what;
    const char *stem, *stop, *index;
    int code;
  } rows[] = {
      {"no stem name", "", "stops", "index", 52},
      {"no stop name", "stems", "", "index", 52},
      {"no index name", "stems", "stops", "", 52},
      {"stems missing", "nothing", "stops", "index", 1281},
      {"stops missing", "stems", "nothing", "index", 1281},
      {"index missing", "stems", "stops", "nothing", 1281},
      // A dictionary where the index should be is not an index.
      {"index of another kind", "stems", "stops", "stops", 1281},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    search_world s(k_three, r.stem, r.stop, r.index);
    ASSERT_EQ(s.m.init(), 0);
    EXPECT_EQ(s.m.first_run(0), r.code);
  }
  search_world s(k_three);
  s.d.trvd_tree = nullptr;
  ASSERT_EQ(s.m.init(), 0);
  EXPECT_EQ(s.m.first_run(0), static_cast<int>(0x80000000u));
}

}  // namespace
