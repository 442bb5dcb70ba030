// Networks of papers that the text-processing module parses: the module's read_sentence and
// read_chapter trees, their words given the readings of the staged English dictionary, built with
// the test builder and checked against the phone table of the staged English acoustic model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/text/textproc/module/testutil/paper_reader.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"
#include "engine/text/textproc/module/tree_values.h"
#include "engine/decode/search/build_test_net.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/decode/search/testutil/net_walk.h"

namespace {

namespace fs = std::filesystem;

// Root of the staged inputs: the dictionary, the acoustic model and the error list are opened from
// here at run time, so the tests depend on the files' content as well as on the code.
const fs::path k_staged = fs::path(VEK_ENGINE_HOME) / "data" / "en";

// The staged dictionary of the paper parser: word -> readings ("word|phones|phones").
std::map<std::string, std::vector<std::string>> read_dictionary(const std::vector<std::string>& wanted) {
  std::map<std::string, std::vector<std::string>> out;
  // If the file cannot be opened, the loop below never runs and the map comes back empty. The
  // failure then surfaces in give_readings, which reports the words that have no entry.
  std::ifstream in(k_staged / "embed_dict.txt");
  std::string line;
  while (std::getline(in, line)) {
    // Cuts the word from its readings: "the|dh ah|dh iy" gives the key "the" and the rest "dh
    // ah|dh iy". A line with no bar is skipped.
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    const std::string word = line.substr(0, bar);
    if (std::find(wanted.begin(), wanted.end(), word) == wanted.end()) continue;
    std::stringstream rest(line.substr(bar + 1));
    std::string pron;
    // Empty fields are dropped, and out[word] is touched only when a reading is pushed, so a word
    // with no usable reading gets no entry at all. A word on several lines collects the readings
    // of all of them, in file order.
    while (std::getline(rest, pron, '|'))
      if (!pron.empty()) out[word].push_back(pron);
  }
  return out;
}

std::string lower(std::string s) {
  // The cast to unsigned char comes first because tolower is undefined for negative values other
  // than EOF, which a plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Runs the text module on one paper and keeps the world it ran in beside the resulting tree. The
// reading lists are put on this world's heap, so keep the object alive while networks are built
// from the tree.
struct parsed_paper {
  parsed_paper(const char* parser_type, const std::string& text) {
    textproc_test::world::set(w.own, "param", "parser_type", parser_type);
    auto& m = w.make();
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a constructor.
    // Construction goes on after a failure, which is why the tests check tree before they use it.
    EXPECT_EQ(m.init(), 0);
    EXPECT_EQ(textproc_test::run_paper(w, m, text), 0) << text;
    tree = m.paper_info();
  }
  // Gives every word with a text the dictionary's readings as its "symbol" list; the words.
  std::vector<std::string> give_readings() {
    const textproc_test::paper_reader r(tree);
    std::vector<DOMElement*> words = r.below(r.root(), "word");
    std::vector<std::string> texts;
    // Filled in step with words, so texts[i] belongs to words[i]. Lower case makes the "The" that
    // opens a sentence find the entry "the".
    for (DOMElement* e : words) texts.push_back(lower(textproc_test::text_of(e, "content")));
    const auto dict = read_dictionary(texts);
    for (std::size_t i = 0; i < words.size(); ++i) {
      auto it = dict.find(texts[i]);
      EXPECT_TRUE(it != dict.end()) << texts[i];
      // A missing word has already failed the test; skipping it avoids dereferencing end() and
      // still lets the remaining words get their readings.
      if (it == dict.end()) continue;
      seri::str_arr list;
      list.items = it->second;
      EXPECT_EQ(textproc::put_heap_str_arr(words[i], "symbol", list, &w.heap, 0x11), 0);
    }
    return texts;
  }
  textproc_test::world w;
  paper_info_mgr_i* tree = nullptr;
};

// A failed load is recorded as a test failure, yet the pointer returned is never null.
std::unique_ptr<sres::hmm_res> staged_model() {
  auto r = std::make_unique<sres::hmm_res>();
  sres::sr_res_cfg cfg;
  // A named string, so that the pointer given to set_file stays valid until load has run.
  const std::string path = (k_staged / "am_en_us_ci.hmm").string();
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  EXPECT_EQ(r->load(&cfg), 0) << path;
  return r;
}

// Every part of every inner node's name (split at "+" and "-", one trailing "0" removed) is a
// phone of the model.
void expect_known_phones(const CBuildNetNode& b, sres::hmm_res& model) {
  for (int i = 0; i < b.node_count(); ++i) {
    std::string name = b.nodes()[i].name, part;
    std::vector<std::string> parts;
    // The extra "+" flushes the last part: "k-ae+t" is split into "k", "ae" and "t", where without
    // it "t" would never be pushed.
    for (char c : name + "+") {
      if (c == '+' || c == '-') {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    for (std::string p : parts) {
      // The empty check must come first, because back() on an empty string is undefined. A part
      // such as "ah0" is looked up as "ah".
      if (!p.empty() && p.back() == '0') p.pop_back();
      // 255 is the id that stands for a phone the model does not know.
      EXPECT_NE(model.GetPhoneId(p.c_str()), 255) << p << " of " << name;
    }
  }
}

TEST(PaperNetworks, AReadSentencePaperOfTheTextModule) {
  parsed_paper paper("pt_sentence", "[content]The cat sat on the mat.");
  ASSERT_NE(paper.tree, nullptr);
  const std::vector<std::string> words = paper.give_readings();
  // The repeated "the" stays as two entries and the full stop yields no word, so index 1 below is
  // "cat".
  EXPECT_EQ(words, (std::vector<std::string>{"the", "cat", "sat", "on", "the", "mat"}));
  CBuildTestNet b;
  b.SetPaper(paper.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  net_test::expect_complete(b);
  // "cat" between two silences of the test builder.
  EXPECT_EQ(net_test::named(b, "sil-k+ae").size(), 1u);
  // Names read left-centre+right, so this is the "ae" of "cat". The "ae" of "sat" has "s" on its
  // left, which leaves exactly one match.
  EXPECT_EQ(net_test::named(b, "k-ae+t").size(), 1u);
  const auto cat_end = net_test::named(b, "ae-t+sil");
  EXPECT_GE(cat_end.size(), 2u);  // "cat" and "sat"
  const TWordEntry& cat = b.alternatives()[0][0].words[1];
  EXPECT_EQ(cat.content, "cat");
  bool cat_ends_in_silence = false;
  // A word can end in several nodes, one for each right context, so it is enough that one of them
  // leads into silence.
  for (const build_node* n : cat.last_nodes) cat_ends_in_silence |= std::string(n->name) == "ae-t+sil";
  EXPECT_TRUE(cat_ends_in_silence);
  auto model = staged_model();
  expect_known_phones(b, *model);
}

TEST(PaperNetworks, AReadChapterPaperOfTheTextModule) {
  parsed_paper paper("pt_content",
                     "[content]The cat sat on the mat. It was a sunny day, and the dog ran to the park.\n"
                     "Then they went home.");
  ASSERT_NE(paper.tree, nullptr);
  char root[64] = {};
  paper.tree->get_node_name(paper.tree->get_root(), root, sizeof root);
  EXPECT_STREQ(root, "read_chapter");
  paper.give_readings();
  CBuildTestNet b;
  b.SetPaper(paper.tree);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  net_test::expect_complete(b);
  ASSERT_EQ(b.alternatives().size(), 1u);
  // The inner index runs over sentences, and the text has three: two in the first paragraph and
  // one in the second.
  EXPECT_GE(b.alternatives()[0].size(), 3u);
  auto model = staged_model();
  expect_known_phones(b, *model);
}

TEST(PaperNetworks, PhrasesOfTheBuildersDictionaryAreRecordedWhereTheyStartAndEnd) {
  testutil::ScratchDir dir("/tmp/vek-phrases-XXXXXX");
  const std::string path = dir / "phrases.txt";
  // data_size matches the two data lines. The key "the cat" spans two words and carries two
  // pronunciations.
  testutil::WriteText(path, "[head]\nname = dict\ndata_size = 2\n[data]\nthe cat|dh ah k ae t|dh iy k ae t\nsat|s ae t\n");
  sres::dict_res dict;
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  ASSERT_EQ(dict.load(&cfg), 0);
  // Created before the build, because the message checked at the end is logged during it.
  net_test::module_log log;
  net_test::paper p;
  // "the" has only the reading "dh ah" here, so the "dh iy" expected below can come only from the
  // phrase dictionary.
  p.text({{{"the", {"dh ah"}}, {"cat", {"k ae t"}}, {"sat", {"s ae t"}}}});
  CBuildTestNet b;
  b.SetPaper(&p.tree);
  b.set_phrase_dict(&dict, true);
  ASSERT_EQ(CNetworkManager::BuildNetworkNode(&b), 0);
  net_test::expect_complete(b);
  const auto& words = b.alternatives()[0][0].words;
  ASSERT_EQ(words[0].phrases_starting.size(), 1u);
  EXPECT_EQ(words[0].phrases_starting[0].prons,
            (pron_list{{"dh", "ah", "k", "ae", "t"}, {"dh", "iy", "k", "ae", "t"}}));
  // The index of the phrase's final word, inclusive: "the cat" starts at word 0 and ends at word
  // 1. The same phrase is therefore also recorded in words[1].phrases_ending.
  EXPECT_EQ(words[0].phrases_starting[0].last_word, 1);
  ASSERT_EQ(words[1].phrases_ending.size(), 1u);
  EXPECT_TRUE(words[2].phrases_ending.empty());  // "cat sat" and "the cat sat" are unknown: skipped
  EXPECT_NE(log.text().find("CBuildTriphoneNet::GetNextPhonesSize find word \"cat sat\" failed."), std::string::npos);
}

// The manager with the staged English model binds every node of the networks of both papers:
// each HMM node has its HMM, a triphone the model's HMM of its three phone ids.
TEST(PaperNetworks, TheManagerBindsBothPapersToTheStagedModel) {
  auto model = staged_model();
  network_mngr mngr;
  mngr.set_resources(model.get(), nullptr);
  const std::vector<std::pair<const char*, std::string>> papers = {
      {"pt_sentence", "[content]The cat sat on the mat."},
      {"pt_content", "[content]The cat sat on the mat. It was a sunny day.\nThen they went home."},
  };
  for (const auto& [parser, text] : papers) {
    parsed_paper paper(parser, text);
    ASSERT_NE(paper.tree, nullptr);
    paper.give_readings();
    for (int type : {8, 7, 4, 9, 10}) {
      SCOPED_TRACE(std::string(parser) + " type " + std::to_string(type));
      ASSERT_EQ(mngr.build_network(type, paper.tree, nullptr, nullptr), 0);
      // Fetched again after each build, since one manager serves all the types and both papers.
      const net_head* h = mngr.get_network();
      ASSERT_NE(h, nullptr);
      int hmm_nodes = 0;
      for (int i = 0; i < h->node_count; ++i) {
        const net_node& n = h->nodes[i];
        if (n.type != k_node_hmm) continue;
        ++hmm_nodes;
        ASSERT_NE(n.hmm, nullptr) << n.label;
        // Nodes without a left phone are not triphones, so the lookup by three ids does not apply
        // to them.
        if (n.left_phone != k_no_phone) {
          // Compares pointers: the node must refer to the model's own HMM, not to an equal copy.
          // The model is declared before the manager and so outlives it.
          EXPECT_EQ(n.hmm, model->GetHMMByPhoneIds(n.left_phone, n.centre_phone, n.right_phone)) << n.label;
        }
        ASSERT_NE(n.label_info, nullptr);
        EXPECT_EQ(n.label_info->num_states, static_cast<int>(n.hmm->state_count));
      }
      // Guards against an empty pass, as the checks in the loop prove nothing if no HMM node was
      // met.
      EXPECT_GT(hmm_nodes, 10);
      EXPECT_FALSE(net_test::accepts(h, "zz"));
    }
  }
  // The test network of the sentence accepts its own reading.
  parsed_paper sentence("pt_sentence", "[content]The cat sat.");
  sentence.give_readings();
  ASSERT_EQ(mngr.build_network(8, sentence.tree, nullptr, nullptr), 0);
  // Either reading of "the" will do, so the test does not depend on which one the staged
  // dictionary lists.
  EXPECT_TRUE(net_test::accepts(mngr.get_network(), "dh ah k ae t s ae t") ||
              net_test::accepts(mngr.get_network(), "dh iy k ae t s ae t"));
}

// The phone builders with the staged model and the staged error list: a word's phones with
// frames as the paper holds them after alignment.
TEST(PaperNetworks, PhoneNetworksBindWithTheStagedErrorList) {
  auto model = staged_model();
  sres::err_list_res errors;
  sres::sr_res_cfg cfg;
  const std::string path = (k_staged / "error_list.txt").string();
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  ASSERT_EQ(errors.load(&cfg), 0) << path;
  net_test::paper p;
  DOMElement* part = p.part(p.node());
  DOMElement* s = p.tree.create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
  // "the cat sat" between two silences; all ten phones hang under a single word node.
  const std::vector<std::string> phones = {"sil", "dh", "ah", "k", "ae", "t", "s", "ae", "t", "sil"};
  DOMElement* w = p.tree.create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
  for (std::size_t i = 0; i < phones.size(); ++i) {
    DOMElement* e = p.tree.create_child(w, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
    put_private_attr_text(&p.heap, e, "content", phones[i].c_str());
    // Gives each phone ten frames with no gap or overlap: "dh" at index 1 covers 10 to 19, and the
    // last "sil" covers 90 to 99.
    put_private_value(&p.heap, e, "beg_pos", static_cast<std::int32_t>(10 * i), 1);
    put_private_value(&p.heap, e, "end_pos", static_cast<std::int32_t>(10 * i + 9), 1);
  }
  network_mngr mngr;
  mngr.set_resources(model.get(), nullptr);
  CBuildComplexPhoneNet::TCplxPhoneParam params;
  // The parameters hold only a pointer, so the error list has to outlive the builds below.
  params.err_list = &errors;
  for (int type : {3, 5, 11}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(mngr.build_network(type, &p.tree, &params, nullptr), 0);
    const net_head* h = mngr.get_network();
    int substitutions = 0;
    for (int i = 0; i < h->node_count; ++i) {
      const net_node& n = h->nodes[i];
      if (n.type != k_node_hmm) continue;
      ASSERT_NE(n.hmm, nullptr) << n.label;
      // Kind 3 marks a substituted phone. The label info is tested first because it may be null on
      // a node.
      if (n.label_info && n.label_info->kind == 3) ++substitutions;
    }
    EXPECT_GT(substitutions, 5);
    EXPECT_TRUE(net_test::accepts(h, "dh ah k ae t s ae t"));
    EXPECT_TRUE(net_test::accepts(h, "dh ah k eh t s ae t"));  // ae|eh is listed
    // The same position with "iy" is refused, which shows that the substitutions are limited and
    // not open to every phone of the model.
    EXPECT_FALSE(net_test::accepts(h, "dh ah k iy t s ae t"));
  }
}

}  // namespace
