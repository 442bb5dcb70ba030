// The staged default resource packages load through the resource manager and the resource
// loaders: "simple_expression_pw" in "en" maps the "score" record one to one; the English acoustic
// model and its lists load by their types, so do the decoder's dictionary, lexicon tree and
// general language models; "white_noise" in "zh-cn" holds the noise samples the build wrote, and
// "zh-cn"'s tone set loads with its shared states.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/features/alg/crf.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/module.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/models/svm_res.h"
#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/res/trvd_res_if.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/resmanage/resmanage_api.h"
#include "tests/platform/win/testutil/scratch.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) { return testutil::ReadText(p); }

// A private copy of the staged engine home's unit and packages, with the loader libraries.
struct staged_home {
  testutil::ScratchDir dir{"/tmp/vek-packages-XXXXXX"};
  fs::path root = dir.path();
  testutil::ScopedEnv orvo_home{"ORVO_HOME", root.string()};
  void* lib = nullptr;
  staged_home() {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "log");
    fs::copy(fs::path(VEK_ENGINE_HOME) / "data", root / "data", fs::copy_options::recursive);
    fs::copy_file(RESMANAGE_PATH, root / "bin" / "libresmanage.so");
    fs::copy_file(SMALLRES_PATH, root / "bin" / "libsmallres.so");
    fs::copy_file(ACOUSTICRES_PATH, root / "bin" / "libacousticres.so");
    // The decoder resources' loader, which the staged unit names, and the library it binds.
    fs::copy_file(DECDICTRES_PATH, root / "bin" / "libdecdictres.so");
    fs::copy_file(TRELLISRES_PATH, root / "bin" / "libTrellisres.so");
    lib = ::dlopen((root / "bin" / "libresmanage.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    if (auto get_mod = reinterpret_cast<scom::shdll_get_mod_fn>(::dlsym(lib, "shdll_get_mod")))
      get_mod(scom::main_module(), reinterpret_cast<HMODULE>(lib));
  }
  ~staged_home() {
    if (lib) ::dlclose(lib);
  }
};

// The package's entries of the given names, each of its type.
struct typed_entry {
  const char* name;
  int type;
};
void expect_types(sres::SRes_Pack* pack, std::initializer_list<typed_entry> entries) {
  for (const typed_entry& e : entries) {
    sres::SRes_Resource* res = pack->find_resource(e.name, nullptr);
    ASSERT_NE(res, nullptr) << e.name;
    EXPECT_EQ(res->type(), e.type) << e.name;
  }
}

// The staged packages opened through the resource manager with the staged unit.
struct opened_packages : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(home.lib, nullptr) << ::dlerror();
    auto open = reinterpret_cast<sres_mgmt_open_fn>(::dlsym(home.lib, "sres_mgmt_open"));
    close = reinterpret_cast<sres_mgmt_close_fn>(::dlsym(home.lib, "sres_mgmt_close"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(close, nullptr);
    cfgunit_ini::parse_text(root.get(), read_text(fs::path(VEK_ENGINE_HOME) / "cfg" / "pexares.cfu"), 0, "pexares",
                            "pexares.cfu");
    cfgunit* unit = root->find_child("pexares\\resource");
    ASSERT_NE(unit, nullptr);
    sres_mgmt_param param{sizeof(sres_mgmt_param), 0, home.root.c_str(), unit, nullptr, 0};
    ASSERT_EQ(open(&mngr, "res.cfu", &param), 0);
    ASSERT_NE(mngr, nullptr);
    ASSERT_EQ(mngr->initialize(nullptr, 0, nullptr), 0);
  }
  void TearDown() override {
    if (!mngr) return;
    mngr->uninitialize();
    EXPECT_EQ(close(mngr), 0);
  }
  staged_home home;
  std::unique_ptr<cfgunit_ini_root> root = std::make_unique<cfgunit_ini_root>();
  sres_mgmt_close_fn close = nullptr;
  sres::SRes_Pack_Mngr* mngr = nullptr;
};

TEST_F(opened_packages, SimpleExpressionPwLoadsThroughTheResourceManager) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(mngr->master_package(), en);

  sres::SRes_Resource* res = en->find_resource("simple_expression_pw", nullptr);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->type(), 26);
  void* intf = nullptr;
  ASSERT_EQ(res->query_if(nullptr, &intf), 0);
  const void* record = static_cast<sres::pw_res_i*>(intf)->item_by_key("score");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(sres::pw_record_count(record), 1);
  // The one piece is opened to the whole range.
  EXPECT_FLOAT_EQ(sres::pw_record_piece(record, 0).begin, -32767.0f);
  EXPECT_FLOAT_EQ(sres::pw_record_piece(record, 0).end, 32767.0f);
  for (float x : {0.0f, 30.0f, 80.0f, 100.0f}) {
    float y = -1;
    ASSERT_TRUE(sres::pw_record_map(record, x, &y)) << x;
    EXPECT_FLOAT_EQ(y, x);
  }
}

TEST_F(opened_packages, AcousticModelAndListsLoadByTheirTypes) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  // The English acoustic model and its lists (tools/acmodel), by their types.
  ASSERT_NO_FATAL_FAILURE(expect_types(en, {{"hmm_ci", 1}, {"dict_main", 15}, {"error_list", 5}, {"embed_dict", 13}}));
  void* dict_intf = nullptr;
  ASSERT_EQ(en->find_resource("dict_main", nullptr)->query_if(nullptr, &dict_intf), 0);
  std::string physical;
  ASSERT_TRUE(static_cast<sres::dict_res_i*>(dict_intf)->Lookup("k-ah+t", &physical));
  EXPECT_FALSE(physical.empty());
  void* embed_intf = nullptr;
  ASSERT_EQ(en->find_resource("embed_dict", nullptr)->query_if(nullptr, &embed_intf), 0);
  std::string pron;
  ASSERT_TRUE(static_cast<sres::dict_res_i*>(embed_intf)->Lookup("hello", &pron));
  EXPECT_NE(pron.find("hh"), std::string::npos);
  // "hmm_main" is always listed: the context-dependent model when the build makes it, else the
  // context-independent one (as large as "hmm_ci").
  sres::SRes_Resource* main_set = en->find_resource("hmm_main", nullptr);
  ASSERT_NE(main_set, nullptr);
  void* main_intf = nullptr;
  void* ci_intf = nullptr;
  ASSERT_EQ(main_set->query_if(nullptr, &main_intf), 0);
  ASSERT_EQ(en->find_resource("hmm_ci", nullptr)->query_if(nullptr, &ci_intf), 0);
  const auto states = [](void* p) {
    auto* set = dynamic_cast<sres::hmm_res_i*>(static_cast<sres::res_if*>(p));
    return set ? set->GetStateNum() : 0u;
  };
  if (!ACMODEL_CD) {
    EXPECT_EQ(states(main_intf), states(ci_intf));
  }
}

// The rejection scores' garbage list: its "y" entry, and a model in silence context in the set the
// shipped unit names (hmm_ci) for "y" and every alternative, so that no score of a frame is void.
TEST_F(opened_packages, RejectionGarbageListHasAModelForEveryEntry) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  ASSERT_NO_FATAL_FAILURE(expect_types(en, {{"error_list_rej", 5}}));
  void* list_intf = nullptr;
  void* set_intf = nullptr;
  ASSERT_EQ(en->find_resource("error_list_rej", nullptr)->query_if(nullptr, &list_intf), 0);
  ASSERT_EQ(en->find_resource("hmm_ci", nullptr)->query_if(nullptr, &set_intf), 0);
  auto* list = dynamic_cast<sres::err_list_res_i*>(static_cast<sres::res_if*>(list_intf));
  auto* set = dynamic_cast<sres::hmm_res_i*>(static_cast<sres::res_if*>(set_intf));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(set, nullptr);
  const auto* y = static_cast<const sres::err_list_item*>(list->item_by_key("y"));
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->count, 17);
  EXPECT_NE(set->GetHMMByPhoneNames("sil", "y", "sil"), nullptr);
  for (int k = 0; k < y->count; ++k) EXPECT_NE(set->GetHMMByPhoneNames("sil", y->entries[k], "sil"), nullptr) << y->entries[k];
}

// The decoder's resources (libdecdictres.so over the files tools/decdictstage wrote): the
// dictionary of the acoustic model's Trellis dictionary, its lexicon tree, and the general
// forward and backward trigram models over the dictionary's words; the paper compiler's model
// "hmmset_complex" is the file of "hmm_main". The product home ships no stand-in loader.
TEST_F(opened_packages, DecoderResourcesLoadByTheirTypes) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  ASSERT_NO_FATAL_FAILURE(expect_types(en, {{"trvd_dict", 22}, {"trvd_lexnet", 23}, {"trvd_lm_forward", 24},
                                            {"trvd_lm_backward", 24}, {"hmmset_complex", 1}}));
  EXPECT_FALSE(fs::exists(fs::path(VEK_ENGINE_HOME) / "bin" / "libtrvdfake.so"));
  EXPECT_TRUE(fs::exists(fs::path(VEK_ENGINE_HOME) / "bin" / "libdecdictres.so"));
  auto typed = [&](const char* name) {
    void* intf = nullptr;
    EXPECT_EQ(en->find_resource(name, nullptr)->query_if(nullptr, &intf), 0) << name;
    return static_cast<sres::res_if*>(intf);
  };
  auto* dict = dynamic_cast<sres::trvd_dict_res_i*>(typed("trvd_dict"));
  ASSERT_NE(dict, nullptr);
  // The Trellis dictionary's words (some with several readings) after the five fixed ones.
  const std::string text = read_text(fs::path(VEK_ENGINE_HOME) / "data" / "en" / "trellis_dict.txt");
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_GT(dict->word_count(), 100000);
  EXPECT_LE(static_cast<std::size_t>(dict->word_count()), lines + 5);
  EXPECT_EQ(dict->word_to_id("<s>"), 3);
  const int hello = dict->word_to_id("hello");
  EXPECT_GT(hello, 4);
  EXPECT_STREQ(dict->id_to_word(hello), "hello");
  EXPECT_STREQ(dict->language_code(), "en");
  // The forward model is a bigram and the backward one a trigram model over the dictionary's ids
  // (the orders of a paper's own models, with which they merge); common words are in them and the
  // backward model is the one of the reversed sentences, its sentence ends traded.
  for (const auto& [name, order] : {std::pair<const char*, int>{"trvd_lm_forward", 2}, {"trvd_lm_backward", 3}}) {
    SCOPED_TRACE(name);
    auto* lm = dynamic_cast<sres::trvd_lm_res_i*>(typed(name));
    ASSERT_NE(lm, nullptr);
    ASSERT_EQ(lm->set_dict_res(dict), 0);
    EXPECT_EQ(lm->lm_order(), order);
    if (order == 2) {
      trvd::LmBigramView view{};
      ASSERT_EQ(lm->assign_to(&view), 0);
      EXPECT_EQ(view.word_num, dict->word_count());
      EXPECT_GT(view.bi_num, 10000);
    } else {
      trvd::LmTrigramView view{};
      ASSERT_EQ(lm->assign_to(&view), 0);
      EXPECT_EQ(view.word_num, dict->word_count());
      EXPECT_GT(view.tri_num, 10000);
    }
    for (const char* w : {"the", "is", "he", "of"}) {
      EXPECT_EQ(lm->contains(w, nullptr, nullptr), 1) << w;
      EXPECT_LT(lm->uni_prob(w), -0.5) << w;
      EXPECT_GT(lm->uni_prob(w), -4.0) << w;
    }
  }
  auto* forward = dynamic_cast<sres::trvd_lm_res_i*>(typed("trvd_lm_forward"));
  auto* backward = dynamic_cast<sres::trvd_lm_res_i*>(typed("trvd_lm_backward"));
  EXPECT_EQ(forward->contains("<s>", "the", nullptr), 1);
  EXPECT_EQ(backward->contains("</s>", "it", nullptr), 1);
  EXPECT_GT(forward->bi_prob("of", "the"), forward->bi_prob("the", "of"));
  EXPECT_GT(backward->bi_prob("the", "of"), backward->bi_prob("of", "the"));
}

// The feature-extraction module's resources load by their types; the word lists are looked up as
// words (the built ones hold what tools/wordres's own test checks).
TEST_F(opened_packages, FeatureResourcesLoadByTheirTypes) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  ASSERT_NO_FATAL_FAILURE(expect_types(en, {{"stopwords", 4}, {"stopwords_rej", 4}, {"frewords", 4}, {"synonym", 4},
                                            {"morph", 4}, {"styma", 4}, {"time_gauss", 2}, {"idf_res", 2}}));
  void* intf = nullptr;
  ASSERT_EQ(en->find_resource("stopwords", nullptr)->query_if(nullptr, &intf), 0);
  auto* stopwords = static_cast<sres::dict_res_i*>(intf);
  for (const char* w : {"the", "a", "of", "because", "everything"}) {
    std::string value;
    EXPECT_TRUE(stopwords->Lookup(w, &value)) << w;
    EXPECT_EQ(value, w);
  }
  std::string value;
  EXPECT_FALSE(stopwords->Lookup("weather", &value));
  struct lookup {
    const char* list;
    const char* word;
    const char* entry;  // null: not in the list
  } lookups[] = {{"stopwords_rej", "um", "um"}, {"stopwords_rej", "because", nullptr}, {"frewords", "the", "the"},
                 {"frewords", "photosynthesis", nullptr}, {"morph", "children", "child"}, {"styma", "running", "run"}};
  for (const lookup& l : lookups) {
    ASSERT_EQ(en->find_resource(l.list, nullptr)->query_if(nullptr, &intf), 0) << l.list;
    auto* dict = static_cast<sres::dict_res_i*>(intf);
    value.clear();
    EXPECT_EQ(dict->Lookup(l.word, &value), l.entry != nullptr) << l.list << " " << l.word;
    if (l.entry) {
      EXPECT_EQ(value, l.entry) << l.list << " " << l.word;
    }
  }
}

// The free-text features' taggers and special trigram model: the CRF models load as binary data
// that reads as model images (the part-of-speech model tags a sentence), and the special model
// answers its trigram test through the special dictionary (a sentence of the free-text road's
// answers is in it, the same words reversed are not).
TEST_F(opened_packages, FreeTextTaggersAndSpecialModelLoadByTheirTypes) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  ASSERT_NO_FATAL_FAILURE(expect_types(en, {{"crf_pos", 21}, {"crf_sent_boundary", 21}, {"lm_special", 24},
                                            {"dict_special", 22}}));
  auto typed = [&](const char* name) {
    void* intf = nullptr;
    EXPECT_EQ(en->find_resource(name, nullptr)->query_if(nullptr, &intf), 0) << name;
    return static_cast<sres::res_if*>(intf);
  };
  for (const auto& [name, columns] : {std::pair<const char*, int>{"crf_pos", 1}, {"crf_sent_boundary", 2}}) {
    auto* data = dynamic_cast<sres::binary_data_res_i*>(typed(name));
    ASSERT_NE(data, nullptr) << name;
    alg::crf_model model;
    std::string why;
    ASSERT_TRUE(alg::crf_model::read(data->content(), static_cast<std::size_t>(data->size()), &model, &why))
        << name << ": " << why;
    EXPECT_EQ(model.columns, columns) << name;
    if (columns == 1) {
      alg::crf_tagger tagger(&model);
      for (const char* w : {"my", "children", "like", "cats"}) tagger.add(w);
      ASSERT_TRUE(tagger.parse(false));
      EXPECT_EQ(tagger.label(3), "nns");
    }
  }
  auto* dict = dynamic_cast<sres::trvd_dict_res_i*>(typed("dict_special"));
  auto* lm = dynamic_cast<sres::trvd_lm_res_i*>(typed("lm_special"));
  ASSERT_NE(dict, nullptr);
  ASSERT_NE(lm, nullptr);
  ASSERT_EQ(lm->set_dict_res(dict), 0);
  EXPECT_EQ(lm->lm_order(), 3);
  EXPECT_EQ(lm->contains("my", "children", "like"), 1);
  EXPECT_EQ(lm->contains("children", "like", "cats"), 1);
  EXPECT_EQ(lm->contains("cats", "like", "children"), 0);
}

// The exception check's off-topic models load as SVM models, and every feature they name is in
// read_sentence's rejection list (a name the list lacks would count 0 on every answer).
TEST_F(opened_packages, OffTopicModelsLoadOverTheCategorysRejectionFeatures) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  const std::string category = read_text(fs::path(VEK_SOURCE_DIR) / "data/engine/cfg/category/read_sentence.cfu");
  const std::size_t at = category.find("\nrej_eftr_list = ");
  ASSERT_NE(at, std::string::npos);
  const std::string list = "|" + category.substr(at + 17, category.find('\n', at + 1) - at - 17) + "|";
  for (const char* name : {"rej_svm", "rej_svm_2", "rej_vsm_svm"}) {
    SCOPED_TRACE(name);
    sres::SRes_Resource* res = en->find_resource(name, nullptr);
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(res->type(), 10);
    void* intf = nullptr;
    ASSERT_EQ(res->query_if(nullptr, &intf), 0);
    // (The model lives in the loader library: reached by its type, as the pw model above.)
    auto* svm = static_cast<sres::svm_res_i*>(static_cast<sres::res_if*>(intf));
    const int n = svm->get_dim_count();
    EXPECT_GT(n, 0);
    ASSERT_EQ(svm->get_ftrname().size(), static_cast<std::size_t>(n));
    ASSERT_EQ(svm->get_max().size(), static_cast<std::size_t>(n));  // means
    ASSERT_EQ(svm->get_min().size(), static_cast<std::size_t>(n));  // scales
    EXPECT_GT(svm->get_support_vector(), 0);
    for (int i = 0; i < n; ++i) {
      const std::string& f = svm->get_ftrname()[static_cast<std::size_t>(i)];
      EXPECT_NE(list.find("|" + f + "|"), std::string::npos) << f;
      EXPECT_GT(svm->get_min()[static_cast<std::size_t>(i)], 0.0) << f;
    }
  }
}

TEST_F(opened_packages, WhiteNoiseIsTenSecondsOfSamples) {
  EXPECT_EQ(mngr->master_package(), mngr->find_package("en"));
  // The same samples in "zh-cn" (the Chinese feature manager's) and "en" (the noise imposition's).
  for (const char* package : {"zh-cn", "en"}) {
    SCOPED_TRACE(package);
    sres::SRes_Pack* pack = mngr->find_package(package);
    ASSERT_NE(pack, nullptr);
    sres::SRes_Resource* res = pack->find_resource("white_noise", nullptr);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->type(), 21);
    void* intf = nullptr;
    ASSERT_EQ(res->query_if(nullptr, &intf), 0);
    auto* noise = static_cast<sres::binary_data_res_i*>(intf);
    ASSERT_EQ(noise->size(), 10 * 16000 * 2);
    // Zero-mean noise of standard deviation about 4096.
    const auto* x = static_cast<const std::int16_t*>(noise->content());
    double sum = 0, sq = 0;
    for (int i = 0; i < 160000; ++i) {
      sum += x[i];
      sq += static_cast<double>(x[i]) * x[i];
    }
    EXPECT_NEAR(sum / 160000, 0.0, 50.0);
    EXPECT_NEAR(std::sqrt(sq / 160000), 4096.0, 60.0);
  }
}

// The tone set of "zh-cn" (tools/tonemodel): every label of the engine's tone table is a model,
// the labels of one centre tone share their states, and the error list gives a label the other
// centre tones of its contexts.
TEST_F(opened_packages, ToneSetSharesTheCentreTonesStates) {
  sres::SRes_Pack* zh = mngr->find_package("zh-cn");
  ASSERT_NE(zh, nullptr);
  ASSERT_NO_FATAL_FAILURE(expect_types(zh, {{"tone_hmm", 1}, {"tone_err", 5}}));
  void* hmm_intf = nullptr;
  ASSERT_EQ(zh->find_resource("tone_hmm", nullptr)->query_if(nullptr, &hmm_intf), 0);
  auto* set = dynamic_cast<sres::hmm_res_i*>(static_cast<sres::res_if*>(hmm_intf));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetModelForm(), 2u);
  EXPECT_EQ(set->GetHMMSet()->hmm_count, 215u);
  EXPECT_EQ(set->GetHMMSet()->vec_size, 3u);
  const sres::hmm_def* a = set->GetHMMByName("TONE1-2+3");
  const sres::hmm_def* b = set->GetHMMByName("TONEs-2+s");
  const sres::hmm_def* c = set->GetHMMByName("TONE1-4+3");
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(a->state_count, 5u);
  for (std::uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(a->states[k], b->states[k]) << k;
    EXPECT_NE(a->states[k], c->states[k]) << k;
  }
  // A rising tone ends higher than it starts; a falling one lower.
  EXPECT_GT(a->states[2]->mixes[0]->mean[0], a->states[0]->mixes[0]->mean[0]);
  EXPECT_LT(c->states[2]->mixes[0]->mean[0], c->states[0]->mixes[0]->mean[0]);
  void* err_intf = nullptr;
  ASSERT_EQ(zh->find_resource("tone_err", nullptr)->query_if(nullptr, &err_intf), 0);
  auto* errors = dynamic_cast<sres::err_list_res_i*>(static_cast<sres::res_if*>(err_intf));
  ASSERT_NE(errors, nullptr);
  const auto* item = static_cast<const sres::err_list_item*>(errors->item_by_key("TONE1-2+3"));
  ASSERT_NE(item, nullptr);
  std::vector<std::string> alternatives;
  for (int i = 0; i < item->count; ++i) alternatives.emplace_back(item->entries[i]);
  EXPECT_EQ(alternatives, (std::vector<std::string>{"TONE1-1+3", "TONE1-3+3", "TONE1-4+3"}));
}

// The vocabulary parser's exception lists are dictionaries of whole words.
TEST_F(opened_packages, VocabularyExceptionListsLookUpWords) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  struct row {
    const char* list;
    const char* listed;
    const char* unlisted;
  };
  for (const row& r : {row{"not_envoiced_lst", "mistake", "street"}, row{"not_combine_lst", "bedroom", "dream"}}) {
    sres::SRes_Resource* res = en->find_resource(r.list, nullptr);
    ASSERT_NE(res, nullptr) << r.list;
    EXPECT_EQ(res->type(), 4) << r.list;
    void* intf = nullptr;
    ASSERT_EQ(res->query_if(nullptr, &intf), 0);
    auto* dict = static_cast<sres::dict_res_i*>(intf);
    std::string value;
    EXPECT_TRUE(dict->Lookup(r.listed, &value)) << r.list;
    EXPECT_FALSE(dict->Lookup(r.unlisted, &value)) << r.list;
  }
}

// The Chinese content parser's syllables: every toneless syllable of the front end's table.
TEST_F(opened_packages, PinyinResourceGivesInitialsAndFinals) {
  sres::SRes_Pack* en = mngr->find_package("en");
  ASSERT_NE(en, nullptr);
  sres::SRes_Resource* res = en->find_resource("pinyin_res", nullptr);
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->type(), 6);
  void* intf = nullptr;
  ASSERT_EQ(res->query_if(nullptr, &intf), 0);
  auto* pinyin = static_cast<sres::pinyin_res_i*>(intf);
  struct row {
    const char *key, *initial, *final_;
  };
  for (const row& r : {row{"zhong", "zh", "ong"}, row{"guo", "g", "uo"}, row{"an", "XX", "an"}, row{"huar", "h", "uar"}}) {
    const sres::pinyin_item* item = pinyin->lookup(r.key);
    ASSERT_NE(item, nullptr) << r.key;
    EXPECT_EQ(std::string(item->initial), r.initial);
    EXPECT_EQ(std::string(item->final_), r.final_);
  }
  EXPECT_EQ(pinyin->lookup("zhong1"), nullptr);
}

}  // namespace
