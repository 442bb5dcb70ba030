// The vocabulary road as the control module runs it in the engine: the text of a content node of
// the data manager's paper-information tree cut by the splitters, dictionaries made and loaded by
// libsmallres.so, the letter-to-sound library (stand-in libspellsound.so with scripted answers)
// and a scripted text front end bound into the engine interface's front-end holder, both
// published on the module "main" by the interface's own code.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/lts.h"
#include "engine/api/published.h"
#include "engine/api/tts_front.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/framework/text.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/res_cfg.h"
#include "engine/text/paper/paper_guards.h"
#include "tests/engine/text/paper/testutil/scripted_front_end.h"
#include "engine/text/paper/tree_node_parser.h"
#include "engine/text/textproc/sent_spliter.h"
#include "engine/text/textproc/word_spliter.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using words = std::vector<std::string>;

int scripted_init(pexa::tts_file_reader*, void*, std::uint32_t, void** handle) {
  static int instance;
  *handle = &instance;
  return 0;
}

// The front end speaks "12" as "twelve" and marks every word as its own phrase.
std::vector<paper_test::scripted_unit> speak(const std::string& text) {
  std::vector<std::string> in;
  scom::split_str(" ", text.c_str(), &in, true, true);
  std::string out;
  std::vector<int> marks;
  for (std::size_t i = 0; i < in.size(); ++i) {
    out += (in[i] == "12" ? "twelve" : in[i]) + " ";
    marks.push_back(static_cast<int>(i) + 1);
  }
  return {{0, out, static_cast<std::uint16_t>(in.size()), marks}};
}

using create_fn = int (*)(const char*, sres::SRes_Resource**);
using destroy_fn = int (*)(sres::SRes_Resource*);

TEST(PaperRoad, SentenceWordsGetTheirPronunciationsThroughThePublishedHelpers) {
  testutil::ScratchDir home("/tmp/vek-paper-road-XXXXXX");
  std::filesystem::create_directories(home / "data/tts");
  std::ofstream(home / "data/tts/kvOdrin_TxtFE_EE.irf") << "front end";
  testutil::ScopedEnv answers("FAKE_SPELLSOUND_ANSWERS", "grobble=G r OW b ax l");

  // The interface's bindings, published on "main".
  ASSERT_EQ(pxe::lts_load(FAKE_SPELLSOUND_PATH), 0);
  ASSERT_EQ(pxe::lts_start("us", "uk"), 0);
  paper_test::front_end_script script;
  script.per_text = speak;
  paper_test::current_script() = &script;
  pexa::tts_front_end_api api;
  api.init = scripted_init;
  api.start_text = paper_test::scripted_start;
  api.next_unit = paper_test::scripted_next;
  pxe::bind_front_end(&api);
  pxe::publish(pxe::published_name::tts_front_helper,
               static_cast<pexa::ctts_front_helper*>(&pxe::tts_front_helper::instance()));
  ASSERT_EQ(pxe::tts_front_helper::instance().load((home.path() + "/").c_str()), 0);
  pexa::ctts_front_helper_imp* holder = tts_front_helper_instance();
  ASSERT_EQ(holder, &pxe::tts_front_helper::instance());

  // Dictionaries made and loaded by the small-resource library.
  void* lib = ::dlopen(SMALLRES_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto create = reinterpret_cast<create_fn>(::dlsym(lib, "sres_create_from_name"));
  auto destroy = reinterpret_cast<destroy_fn>(::dlsym(lib, "sres_destroy_resource"));
  ASSERT_TRUE(create && destroy);
  auto load = [&](const char* kind, const std::string& file, const std::string& lines, int n) {
    std::ofstream(home / file) << "[head]\nname = " << kind << "\ndata_size = " << n << "\n[data]\n" << lines;
    sres::SRes_Resource* res = nullptr;
    EXPECT_EQ(create(kind, &res), 0);
    sres::sr_res_cfg cfg;
    cfg.set_file((home / file).c_str());
    cfg.set_mode(sres::res_mode_text);
    EXPECT_EQ(res->load(&cfg), 0);
    return res;
  };
  sres::SRes_Resource* embed = load("dict_res", "embed.txt",
                                    "tom|t aa m\nhas|hh ae z\ntwelve|t w eh l v\napples|ae p ax l z\nthe|dh ax|dh iy\n"
                                    "well|w eh l\nknown|n ow n\ncat|k ae t\nis|ih z\n",
                                    9);
  sres::SRes_Resource* customer = load("dict_res", "customer.txt", "cat|k aa t\n", 1);
  void* e = nullptr;
  void* c = nullptr;
  ASSERT_EQ(embed->query_if(nullptr, &e), 0);
  ASSERT_EQ(customer->query_if(nullptr, &c), 0);

  isu_paper_base paper;
  paper.embed_dict_res = static_cast<sres::dict_res_i*>(e);
  paper.customer_dict_res = static_cast<sres::dict_res_i*>(c);
  paper.tts_front_helper = holder;
  paper.forecast_numbers = true;

  // A content node of the data manager's paper tree with two sentences: a number, a hyphenated
  // word and a word only letter-to-sound knows.
  paper_info_mgr tree;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("paper", &root, nullptr), 0);
  DOMElement* node = tree.create_child(root, -1, "node", paper_info_mgr_i::kind_paper, 1, 1);
  ASSERT_NE(node, nullptr);
  heap_mgr values;
  ASSERT_EQ(put_private_attr_text(&values, node, "content", "Tom has 12 apples. The well-known cat is grobble."), 0);
  tree_node_parser_base parser;
  parser.set_name("content");
  parser.set_node(node);
  parser.set_tree(&tree);
  parser.set_paper(&paper);
  ASSERT_EQ(parser.process(), 0);
  std::string text = parser.text();
  textproc::sent_spliter_strategy sentences_of;
  textproc::word_spliter_strategy words_of;
  ASSERT_EQ(sentences_of.init(), 0);
  ASSERT_EQ(words_of.init(), 0);
  std::vector<std::string> sentences;
  ASSERT_EQ(sentences_of.process(text, sentences), 0);
  ASSERT_EQ(sentences.size(), 2u);
  for (const std::string& s : sentences) {
    std::vector<textproc::word_item> items;
    ASSERT_EQ(words_of.process(s, items), 0) << s;
    words w;
    for (const auto& item : items) w.push_back(item.text);
    ASSERT_EQ(parser.get_sent_words_vocabulary(w, &paper), 0) << s;
  }
  sentences_of.fini();
  words_of.fini();

  EXPECT_EQ(paper.word_prons["12"], words{" t w eh l v"});
  EXPECT_EQ(paper.word_prons["well-known"], words{"w eh l n ow n"});
  EXPECT_EQ(paper.word_prons["the"], (words{"dh ax", "dh iy"}));
  EXPECT_EQ(paper.word_prons["cat"], words{"k aa t"});
  EXPECT_EQ(paper.word_prons["grobble"], words{" r  b ax l"});
  EXPECT_EQ(paper.new_words, (pron_map{{"grobble", {" r  b ax l"}}}));
  EXPECT_EQ(paper.used_number_replace, (pron_map{{"12", {"twelve"}}}));
  EXPECT_EQ(script.texts, words{"tom has 12 apples "});  // the sentence with the number only
  std::string keys;
  for (const auto& kv : paper.word_prons) keys += kv.first + ",";
  EXPECT_EQ(keys, "12,apples,cat,grobble,has,is,the,tom,well-known,");

  EXPECT_EQ(destroy(embed), 0);
  EXPECT_EQ(destroy(customer), 0);
  EXPECT_EQ(pxe::tts_front_helper::instance().release(), 0);
  pxe::withdraw(pxe::published_name::tts_front_helper);
  pxe::bind_front_end(nullptr);
  paper_test::current_script() = nullptr;
  EXPECT_EQ(pxe::lts_finish(), 0);
  ::dlclose(lib);
}

}  // namespace
