// The staged default engine home: its units open (plain and enciphered), the instance variables
// are complete, the logger starts on the file its unit names, the shipped category's chain finds
// its output strategy, the speech, decoding and exception-checking modules every key, and every
// module of every shipped chain reads its whole configuration without a key no registration names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/data/params/param_set.h"
#include "engine/control/outputctl/outputctl.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"

namespace fs = std::filesystem;

namespace {

// The category's chain of modules.
// Loads a module's configuration record for a category as the module does: from its own unit
// (none where `own` is null), the category's section of the module and the category's common
// section.
template <class Cfg>
int load_module_cfg(Cfg& cfg, cfgunit* own, cfgunit* category, const char* module) {
  return cfg.load_cfg_vars(own, category->find_child((std::string("module\\") + module).c_str()),
                           category->find_child("module\\common"));
}

// The categories the global unit names, in its order.
std::vector<std::string> shipped_categories(cfg_holder_ini& holder) {
  std::string categories;
  EXPECT_EQ(holder.find("global\\param\\category")->get_value("value", &categories), 0);
  std::vector<std::string> names;
  for (std::size_t from = 0; from <= categories.size();) {
    const std::size_t bar = std::min(categories.find('|', from), categories.size());
    names.push_back(categories.substr(from, bar - from));
    from = bar + 1;
  }
  return names;
}

std::string chain_of(cfgunit* category) {
  std::string modules;
  EXPECT_EQ(category->find_child("module")->get_value("value", &modules), 0);
  return modules;
}

// Every element the list names has a rule of the category's output strategy (which the
// output-control module reads with the shared variables from the category), and its rule every
// value listed.
void expect_rules_keep(cfgunit* category, const std::vector<std::pair<std::string, std::vector<std::string>>>& kept) {
  outputctl::outputctl module;
  module.set_cfg_units(category->find_child("module\\outputctl"), category->find_child("module\\common"));
  ASSERT_EQ(module.init(), 0);
  output_rule_list rules;
  outputctl::parse_strategy(module.strategy(), &rules);
  for (const auto& [element, values] : kept) {
    const output_rule* rule = nullptr;
    for (const output_rule& r : rules)
      if (r.element == element) rule = &r;
    ASSERT_NE(rule, nullptr) << element;
    for (const std::string& v : values)
      EXPECT_NE(std::find(rule->attributes.begin(), rule->attributes.end(), v), rule->attributes.end())
          << element << " " << v;
  }
}

TEST(DefaultHome, OpensAndStartsTheLogger) {
  // A copy of the staged home, so the test writes no log into the build's stage.
  fs::path home = fs::path(VEK_TEST_BIN_DIR) / "default_home";
  fs::remove_all(home);
  fs::create_directories(home);
  fs::copy(fs::path(VEK_ENGINE_HOME) / "cfg", home / "cfg", fs::copy_options::recursive);
  ASSERT_TRUE(fs::exists(home / "cfg" / "category" / "read_sentence.cfu"));

  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(home.c_str(), false, "cfg", true), 0);
  std::string categories;
  ASSERT_EQ(holder.find("global\\param\\category")->get_value("value", &categories), 0);
  EXPECT_EQ(categories, "read_sentence|read_word|topic|retell|read_chapter|read_follow");
  std::string modules, wordModules;
  EXPECT_EQ(holder.find("read_sentence\\module")->get_value("value", &modules), 0);
  EXPECT_EQ(holder.find("read_word\\module")->get_value("value", &wordModules), 0);
  EXPECT_EQ(wordModules, "textproc|speechproc|decinvoke|featextract|detectcalc|exceptcheck|scorecalc|outputctl");
  EXPECT_EQ(modules, "textproc|speechproc|decinvoke|featextract|detectcalc|exceptcheck|scorecalc|outputctl")
      << "a sentence also runs the error detection";

  cfghelper_isu vars;
  EXPECT_EQ(vars.load_cfg_vars(holder.find("isu"), nullptr, holder.find("global\\module\\common")), 0);

  std::string file;
  ASSERT_EQ(holder.find("pexa\\architecture\\logger")->get_value("file", &file), 0);
  Log_Cfg_T base(file.c_str(), "Logging");
  ASSERT_EQ(log_cfg_read_section(&base, (home / "cfg" / "pexa.cfu").c_str(), "architecture\\logger"), 0);
  log_error("default home %s", "started");
  log_release();
  std::ifstream in(home / "log" / "pexactl.log");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("default home started"), std::string::npos) << text;
}

TEST(DefaultHome, TheShippedChainEndsWithTheOutputStrategy) {
  for (const char* name : {"read_sentence", "read_word"}) {
    SCOPED_TRACE(name);
    cfg_holder_ini holder;
    ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
    cfgunit* category = holder.find(name);
    ASSERT_NE(category, nullptr);
    // Both chains run the error detection after the features it reads.
    EXPECT_EQ(chain_of(category), "textproc|speechproc|decinvoke|featextract|detectcalc|exceptcheck|scorecalc|outputctl");
    // Every element and value the client's result reader walks is kept.
    const std::vector<std::pair<std::string, std::vector<std::string>>> walked = {
        {name, {"version", "accuracy_score", "fluency_score", "integrity_score", "standard_score", "total_score",
                "content", "is_rejected"}},
        {"rec_paper", {}},
        {"sentence", {}},
        {"word", {"content", "total_score", "dp_message", "werr_msg"}},
        {"syll", {"syll_accent", "serr_msg"}},
    };
    expect_rules_keep(category, walked);
  }
}

// The syllable check writes "serr_msg" whole, so it runs first; the pause check replaces a word's
// "werr_msg", so it runs before every check that adds bits to it (the stress checks among them).
// A read word is judged by the single-word strategy of the syllable check.
TEST(DefaultHome, TheChainsRunTheSyllableCheckFirstAndThePauseCheckBeforeTheWordChecks) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  const char* const read_aloud = "syll_error|sense_group_pause|conti_read|syll_stress|word_stress|rising_tone";
  for (const auto& [name, want, strategy] :
       {std::tuple<const char*, const char*, const char*>{"read_sentence", read_aloud, nullptr},
        {"read_chapter", read_aloud, nullptr},
        {"read_word", "syll_error|word_stress", "sed_word_en"}}) {
    SCOPED_TRACE(name);
    cfgunit* category = holder.find(name);
    ASSERT_NE(category, nullptr);
    cfgunit* list = category->find_child("module\\detectcalc\\sub_module");
    ASSERT_NE(list, nullptr);
    std::string value;
    EXPECT_EQ(list->get_value("value", &value), 0);
    EXPECT_EQ(value, want);
    if (!strategy) continue;
    cfgunit* stg = category->find_child("module\\detectcalc\\syll_error\\strategy");
    ASSERT_NE(stg, nullptr);
    EXPECT_EQ(stg->get_value("detectcalc_stg_name", &value), 0);
    EXPECT_EQ(value, strategy);
  }
}

}  // namespace

TEST(DefaultHome, TheSpeechModuleReadsEveryKeyFromItsUnitAndTheCategory) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  cfgunit* category = holder.find("read_sentence");
  ASSERT_NE(category, nullptr);
  cfghelper_speechproc cfg;
  ASSERT_EQ(load_module_cfg(cfg, holder.find("speechproc"), category, "speechproc"), 0);
  // The read sentence puts the audio-quality checks in front of the unit's chain and adds the
  // i-vector and the pitch track.
  EXPECT_EQ(cfg.sub_module.value, "tonal_invoking|mfcc_off_cmn|model_vad|ivect_extract|pitch_base|waveform_feature");
  EXPECT_EQ(cfg.res.package, "en");
  EXPECT_EQ(cfg.mfcc.FTBKNUMCEPS, 39);

  // A read word's filter banks are 24 values a frame.
  cfgunit* word = holder.find("read_word");
  ASSERT_NE(word, nullptr);
  cfghelper_speechproc wordCfg;
  ASSERT_EQ(load_module_cfg(wordCfg, holder.find("speechproc"), word, "speechproc"), 0);
  EXPECT_EQ(wordCfg.mfcc.FTBKNUMCEPS, 23);
  EXPECT_EQ(wordCfg.sub_module.value, "tonal_invoking|mfcc_off_cmn|model_vad|pitch_base|waveform_feature");
}

TEST(DefaultHome, TheDecodingModuleReadsEveryKeyFromItsUnitAndTheCategory) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  cfgunit* category = holder.find("read_sentence");
  ASSERT_NE(category, nullptr);
  cfghelper_decinvoke cfg;
  ASSERT_EQ(load_module_cfg(cfg, holder.find("decinvoke"), category, "decinvoke"), 0);
  // The streaming alignment of the English read-aloud flows, then the streaming recognition of
  // its phones, then the rejection scores of every frame.
  EXPECT_EQ(cfg.sub_module.value, "on_1st_fa|on_1st_rec|rej|off_ctc_rec");
  // The phone ear's marks, accented words and the words judged three ways, with the head the
  // home stages.
  EXPECT_TRUE(cfg.ctc.phone.marks);
  EXPECT_TRUE(cfg.ctc.phone.accent_words);
  EXPECT_TRUE(cfg.ctc.phone.accent_variants);
  EXPECT_EQ(cfg.ctc.phone.transfer_res, "transfer_rules");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(VEK_ENGINE_HOME) / cfg.ctc.phone.head)) << cfg.ctc.phone.head;
  EXPECT_EQ(cfg.sub_module_res.hmm_res_rej, "hmm_ci");
  EXPECT_EQ(cfg.sub_module_res.error_list_rej, "error_list_rej");
  const online_rec_param* rec = cfg.online_rec_params.find("on_1st_rec");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->using_fa_module, "on_1st_fa");
  EXPECT_EQ(rec->create_rec_paper_type, 1);
  EXPECT_TRUE(rec->condition_of_beam);
  EXPECT_TRUE(cfg.rec_strategy.is_entire_rec);
  EXPECT_TRUE(cfg.rec_strategy.is_calc_one_best);
  EXPECT_FALSE(cfg.rec_strategy.do_conti_read);
  EXPECT_FALSE(cfg.rec_strategy.is_syll_resplit);
  EXPECT_EQ(cfg.rec_strategy.check_a_type, "clr");
  EXPECT_EQ(cfg.res.package, "en");
  EXPECT_EQ(cfg.res.hmm_res, "hmm_main");
  EXPECT_EQ(cfg.res.hmm_dict, "dict_main");
  EXPECT_EQ(cfg.sub_module_strategy.decode_type, 1);
  EXPECT_FALSE(cfg.sub_module_strategy.is_cut_exp_phone);
  EXPECT_FALSE(cfg.sub_module_strategy.is_output_result);
  EXPECT_EQ(cfg.fa_network.net_manager, "com_manager");
  EXPECT_EQ(cfg.fa_network.net_type, "track");
  const online_fa_param* fa = cfg.online_fa_params.find("on_1st_fa");
  ASSERT_NE(fa, nullptr);
  EXPECT_FALSE(fa->is_realtime_decision);
  EXPECT_FALSE(fa->is_realtime_check);
  EXPECT_FALSE(fa->is_realtime_give_path);
  EXPECT_FALSE(fa->is_get_path_by_sent);
  EXPECT_EQ(fa->beam_thre, 300);
  EXPECT_EQ(cfg.flow.ac_ftr_name, "NODE_WORKED_MFCC");
  EXPECT_EQ(cfg.flow.rec_paper_name, "rec_paper");
}

// The follow-along category alone tracks: its chain aligns, recognises and follows the simplified
// MFCC stream with partial paths, the garbage rollback and the easy search; no other shipped
// category runs the tracker or makes the stream it reads.
TEST(DefaultHome, OnlyTheFollowAlongCategoryTracks) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  for (const std::string& name : shipped_categories(holder)) {
    SCOPED_TRACE(name);
    cfgunit* category = holder.find(name.c_str());
    ASSERT_NE(category, nullptr);
    cfghelper_decinvoke cfg;
    ASSERT_EQ(load_module_cfg(cfg, holder.find("decinvoke"), category, "decinvoke"), 0);
    cfghelper_speechproc speech;
    ASSERT_EQ(load_module_cfg(speech, holder.find("speechproc"), category, "speechproc"), 0);
    const bool tracks = cfg.sub_module.value.find("auto_track") != std::string::npos;
    const bool simplified = speech.sub_module.value.find("mfcc_on_simp_cmn") != std::string::npos;
    if (name != "read_follow") {
      EXPECT_FALSE(tracks);
      EXPECT_FALSE(simplified);
      continue;
    }
    EXPECT_EQ(chain_of(category), "textproc|speechproc|decinvoke|outputctl");
    EXPECT_EQ(speech.sub_module.value, "mfcc_off_cmn|mfcc_on_simp_cmn");
    EXPECT_EQ(cfg.sub_module.value, "on_1st_fa|on_1st_rec|auto_track|off_ctc_rec");
    EXPECT_TRUE(cfg.auto_track.is_realtime_give_path);
    EXPECT_TRUE(cfg.auto_track.is_garbage_rollback);
    EXPECT_FALSE(cfg.auto_track.is_get_path_by_sent);
    EXPECT_EQ(cfg.auto_track.track_type, "easy");
    EXPECT_EQ(cfg.auto_track.hmm_res_trk, "hmm_main");
    expect_rules_keep(category, {{"read_follow", {"version"}}, {"rec_paper", {}}, {"sentence", {"content"}},
                                 {"word", {"content"}}});
  }
}

// The free-speaking categories recognise with the decoder library (and check the answer is on the
// topic before they score it): row 1, the paper's merged
// models, the speech network's words when the package has it, the texts on the tree's root, the
// tree as the flow's recognition paper; the result XML carries the texts and every word's
// posterior.
TEST(DefaultHome, TheFreeSpeakingCategoriesRecogniseWithTheDecoderLibrary) {
  for (const char* name : {"topic", "retell"}) {
    SCOPED_TRACE(name);
    cfg_holder_ini holder;
    ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
    cfgunit* category = holder.find(name);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(chain_of(category), "textproc|speechproc|decinvoke|featextract|exceptcheck|scorecalc|outputctl");
    cfghelper_decinvoke cfg;
    ASSERT_EQ(load_module_cfg(cfg, holder.find("decinvoke"), category, "decinvoke"), 0);
    EXPECT_EQ(cfg.sub_module.value, "trc");
    EXPECT_EQ(cfg.trc_strategy.trvd_type, 1);
    EXPECT_FALSE(cfg.trc_strategy.is_use_common_lm);
    // On: the free answers' key-word thresholds and off-topic model are fitted on its words (and
    // on the decoder's for an answer it did not hear).
    EXPECT_TRUE(cfg.trc_strategy.is_use_speech_network);
    EXPECT_EQ(cfg.ctc.model_res, "w2v_model");
    EXPECT_TRUE(cfg.flow.is_output_str);
    EXPECT_EQ(cfg.trc_strategy.rec_paper_name, cfg.flow.rec_paper_name);
    EXPECT_EQ(cfg.sub_module_res.forward_lm_res, "trvd_lm_forward");
    EXPECT_EQ(cfg.sub_module.tree_maker, "tree_en_common");
    const std::vector<std::pair<std::string, std::vector<std::string>>> written = {
        {name, {"version"}},
        {"rec_paper", {"total_score", "accuracy_score", "fluency_score", "speeking_speed", "one_best", "cn_net"}},
        {"sentence", {"content"}},
        {"word", {"content", "gwpp"}}};
    expect_rules_keep(category, written);
    // The score: the content share the rule row reads and a feature list on every sentence, which
    // the paper's row needs; the rule row, the fluency's percentage row and the paper's row.
    cfghelper_featextract features;
    ASSERT_EQ(load_module_cfg(features, nullptr, category, "featextract"), 0);
    EXPECT_NE(("|" + features.score_eftr_list + "|").find("|word_hit123|"), std::string::npos);
    EXPECT_TRUE(features.calc_sent_eftr);
    EXPECT_EQ(features.eftr_factory_sent, "eftr_freetxt_factory");
    EXPECT_FALSE(features.eftr_list_sent.empty());
    cfghelper_scorecalc scores;
    ASSERT_EQ(load_module_cfg(scores, holder.find("scorecalc"), category, "scorecalc"), 0);
    EXPECT_EQ(scores.sub_module, "score_mapping");
    EXPECT_EQ(scores.score_mapping.score_category, "rule_perc_score|perc_total_integ_score|score_perc_rule_chpt");
    EXPECT_EQ(scores.score_mapping.max_score, 5.0f);
    const score_percent_chpt_cfg& fluency = *scores.score_mapping.percent_chpt_items.at("perc_total_integ_score");
    EXPECT_EQ(fluency.score_name, "fluency_score");
    EXPECT_EQ(fluency.score_eftr_list, "word_ave_wpp|good_word_ratio");
  }
}

// A chapter is read from its paper: the streaming alignment and recognition, the speaker
// adaptation over the recognised sentences (one global transform from the sentences whose phones'
// mean posterior is above the measured threshold), then the whole-item alignment with the adapted
// model and the recognition of its phones, which the features, the error detection and the
// read_sentence scores read; the result tree is the chapter layout the client's chapter reader
// walks.
TEST(DefaultHome, AChapterIsAlignedAdaptedToTheReaderAndAlignedAgain) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  cfgunit* category = holder.find("read_chapter");
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(chain_of(category), "textproc|speechproc|decinvoke|featextract|detectcalc|exceptcheck|scorecalc|outputctl");
  std::string parser;
  EXPECT_EQ(category->get_value("parser_type", &parser, "module\\textproc\\param"), 0);
  EXPECT_EQ(parser, "read_chapter");
  // The audio-quality checks run first, for the exception checks.
  cfghelper_speechproc speech;
  ASSERT_EQ(load_module_cfg(speech, holder.find("speechproc"), category, "speechproc"), 0);
  EXPECT_EQ(speech.sub_module.value, "tonal_invoking|mfcc_off_cmn|model_vad|pitch_base|waveform_feature");
  cfghelper_decinvoke cfg;
  ASSERT_EQ(load_module_cfg(cfg, holder.find("decinvoke"), category, "decinvoke"), 0);
  EXPECT_EQ(cfg.sub_module.value, "on_1st_fa|on_1st_rec|adp|off_2ndfa_after_adp|off_2ndrec_after_adp|off_ctc_rec");
  EXPECT_EQ(cfg.adp_attribute.select_strategy, "sent_segment");
  EXPECT_FALSE(cfg.adp_attribute.tone_adapt);
  EXPECT_GT(cfg.adp_attribute.selete_label_gete, -100.0f) << "the measured threshold, not the take-all value";
  EXPECT_TRUE(cfg.adp_strategy.global);
  EXPECT_EQ(cfg.adp_strategy.using_rec_module, "on_1st_rec");
  const offline_rec_param* second = cfg.offline_rec_params.find("off_2ndrec_after_adp");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->using_fa_module, "off_2ndfa_after_adp");
  EXPECT_FALSE(second->needed_result_of_beam);
  const online_rec_param* first = cfg.online_rec_params.find("on_1st_rec");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->condition_of_beam) << "the first pass asks for the second";
  EXPECT_EQ(cfg.flow.rec_paper_name, "rec_paper");

  // The features and scores of read_sentence.
  cfgunit* sentence = holder.find("read_sentence");
  ASSERT_NE(sentence, nullptr);
  cfghelper_featextract features, sentence_features;
  ASSERT_EQ(load_module_cfg(features, nullptr, category, "featextract"), 0);
  ASSERT_EQ(load_module_cfg(sentence_features, nullptr, sentence, "featextract"), 0);
  EXPECT_EQ(features.score_eftr_list, sentence_features.score_eftr_list);
  cfghelper_scorecalc scores, sentence_scores;
  ASSERT_EQ(load_module_cfg(scores, holder.find("scorecalc"), category, "scorecalc"), 0);
  ASSERT_EQ(load_module_cfg(sentence_scores, holder.find("scorecalc"), sentence, "scorecalc"), 0);
  EXPECT_EQ(scores.sub_module, "score_mapping");
  EXPECT_EQ(scores.score_mapping.score_category, sentence_scores.score_mapping.score_category);

  const std::vector<std::pair<std::string, std::vector<std::string>>> walked = {
      {"read_chapter", {"version", "accuracy_score", "fluency_score", "integrity_score", "standard_score", "total_score",
                        "content"}},
      {"rec_paper", {}},
      {"sentence", {}},
      {"word", {"content", "total_score", "dp_message", "werr_msg", "beg_pos", "end_pos"}},
      {"syll", {"serr_msg"}},
      {"phone", {"content", "gwpp"}},
  };
  expect_rules_keep(category, walked);
}

// Free reading of a book is the chapter scored with the region "free_reading": the region's value
// unit turns the instance's copy of the unit into the free-reading chain. It recognises, searches
// the book, aligns and scores: the chain "trc|search|sfr" finds every key, the search its three
// resources of package "en", the recogniser's tree hangs apart from the aligned paper, the
// features and the free-reading score read every key and both of its models are registered, and
// the result XML carries the total on both forms of the aligned paper's root, the search's
// verdict and every phone's posterior. The error detection follows on the aligned paper (its
// contours from the feature module), and the result XML carries its marks. Another region leaves
// the chapter's chain.
TEST(DefaultHome, FreeReadingRecognisesSearchesTheBookAndAligns) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  cfgunit* shipped = holder.find("read_chapter");
  ASSERT_NE(shipped, nullptr);
  // The instance's copies of the unit, as setting the region makes them.
  auto with_region = [&](const char* region) {
    auto unit = std::make_unique<cfgunit_ini>(*static_cast<cfgunit_ini*>(shipped));
    param_set params;
    EXPECT_EQ(params.add_param("region", "string", "none|[!,~~~~]"), 0);
    EXPECT_EQ(params.set_param_linked("region", region, unit.get()), 0) << region;
    return unit;
  };
  for (const char* other : {"none", "ielts"}) {
    auto unit = with_region(other);
    cfghelper_decinvoke chapter;
    ASSERT_EQ(load_module_cfg(chapter, holder.find("decinvoke"), unit.get(), "decinvoke"), 0);
    EXPECT_EQ(chapter.sub_module.value, "on_1st_fa|on_1st_rec|adp|off_2ndfa_after_adp|off_2ndrec_after_adp|off_ctc_rec") << other;
  }
  const std::unique_ptr<cfgunit_ini> free_unit = with_region("free_reading");
  cfgunit* category = free_unit.get();
  std::string parser;
  EXPECT_EQ(category->get_value("parser_type", &parser, "module\\textproc\\param"), 0);
  EXPECT_EQ(parser, "topic");
  EXPECT_EQ(chain_of(category), "textproc|speechproc|decinvoke|featextract|detectcalc|scorecalc|outputctl");
  cfghelper_speechproc speech;
  ASSERT_EQ(load_module_cfg(speech, holder.find("speechproc"), category, "speechproc"), 0);
  EXPECT_EQ(speech.sub_module.value, "mfcc_off_cmn|model_vad|pitch_base|waveform_feature");
  cfghelper_decinvoke cfg;
  ASSERT_EQ(load_module_cfg(cfg, holder.find("decinvoke"), category, "decinvoke"), 0);
  EXPECT_EQ(cfg.sub_module.value, "trc|search|sfr");
  EXPECT_FALSE(cfg.trc_strategy.is_use_speech_network);  // the decoder's words, as its models were fitted on
  EXPECT_EQ(cfg.sub_module.tree_maker, "tree_en_common");
  EXPECT_NE(cfg.trc_strategy.rec_paper_name, cfg.flow.rec_paper_name);
  std::string registered;
  {
    std::ifstream in(fs::path(VEK_ENGINE_HOME) / "cfg" / "pexares.cfu");
    registered.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const std::string& name : {cfg.search_res.stop_words_res_name, cfg.search_res.styma_words_res_name,
                                  cfg.search_res.index_res_name, cfg.sub_module_res.error_list,
                                  cfg.sub_module_res.embed_dict, cfg.sub_module_res.customer_dict,
                                  std::string("search_dict")}) {
    ASSERT_FALSE(name.empty());
    EXPECT_NE(registered.find("[resource\\en\\" + name + "]"), std::string::npos) << name;
  }
  EXPECT_TRUE(cfg.sfr_strategy.is_sel_data);
  EXPECT_TRUE(cfg.flow.is_output_str) << "the recognition's texts on the recogniser's tree";

  cfghelper_featextract features;
  ASSERT_EQ(load_module_cfg(features, nullptr, category, "featextract"), 0);
  EXPECT_EQ(features.score_eftr_list, "time_len|speech_frm_ratio|ros|rsp_gwpp");
  EXPECT_FALSE(features.calc_sent_eftr);
  EXPECT_FALSE(features.calc_word_eftr);
  cfghelper_scorecalc scores;
  ASSERT_EQ(load_module_cfg(scores, holder.find("scorecalc"), category, "scorecalc"), 0);
  EXPECT_EQ(scores.sub_module, "score_mapping");
  EXPECT_EQ(scores.score_mapping.score_category, "score_subitem_free_reading_acc");
  const score_subitem_free_reading_cfg& free = *scores.score_mapping.subitem_free_reading_items.at(
      "score_subitem_free_reading_acc");
  EXPECT_EQ(free.score_name, "total_score");
  EXPECT_EQ(free.max_score, 5.0f);
  // The first for a found passage, the second for recognised sentences only.
  EXPECT_EQ(free.lr_res_default, "free_read_lr|free_read_sent_lr");
  for (const char* model : {"free_read_lr", "free_read_sent_lr"}) {
    EXPECT_NE(registered.find("[resource\\en\\" + std::string(model) + "]"), std::string::npos) << model;
    EXPECT_TRUE(fs::exists(fs::path(VEK_ENGINE_HOME) / "data" / "en" / (std::string(model) + ".txt"))) << model;
  }

  const std::vector<std::pair<std::string, std::vector<std::string>>> written = {
      {"read_chapter", {"version", "total_score"}}, {"rec_paper", {}}, {"word", {"content", "beg_pos", "end_pos", "werr_msg"}},
      {"syll", {"content", "serr_msg"}}, {"phone", {"content", "gwpp"}},
      {"trc_rec_paper", {"is_search_paper", "book_text"}}, {"split_tree_root", {"total_score"}}};
  expect_rules_keep(category, written);
}

// A shipped category runs the flow decision only where it has a flow to judge: the decision
// weighs the totals of the flows its strategy names ("pld_flow1", "pld_flow2"); under any other
// value it decides nothing, and a chain that lists it then runs a step that does nothing.
TEST(DefaultHome, TheScoreChainsListTheFlowDecisionOnlyWhereItJudgesAFlow) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  int scored = 0;
  for (const std::string& name : shipped_categories(holder)) {
    SCOPED_TRACE(name);
    cfgunit* category = holder.find(name.c_str());
    ASSERT_NE(category, nullptr);
    if (("|" + chain_of(category) + "|").find("|scorecalc|") == std::string::npos) continue;
    ++scored;
    cfghelper_scorecalc cfg;
    ASSERT_EQ(load_module_cfg(cfg, holder.find("scorecalc"), category, "scorecalc"), 0);
    EXPECT_NE(("|" + cfg.sub_module + "|").find("|score_mapping|"), std::string::npos) << cfg.sub_module;
    if (("|" + cfg.sub_module + "|").find("|flow_decision|") == std::string::npos) continue;
    const flow_decision_cfg& fd = cfg.flow_decision;
    const std::string& judged =
        fd.flow_decision_strategy == "fd_js" ? fd.fd_js.decision_flow : fd.fd_gd.decision_flow;
    EXPECT_TRUE(judged == "pld_flow1" || judged == "pld_flow2")
        << cfg.sub_module << " lists the flow decision, whose " << fd.flow_decision_strategy << " judges \""
        << judged << "\"";
  }
  EXPECT_GE(scored, 3);
}

// Every shipped category that runs the exception checks lists the abnormal-reading check with the
// off-topic strategy (a chapter and a single word over their own models, which the package also
// holds for answers without the speech network), and the module reads every key (every section, listed or
// not) from its unit and the category; the strategies' models are ones the package "en" registers.
TEST(DefaultHome, TheExceptionModuleRunsTheOffTopicCheckInEveryShippedCategory) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  std::string registered;
  {
    std::ifstream in(fs::path(VEK_ENGINE_HOME) / "cfg" / "pexares.cfu");
    registered.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int checked = 0;
  for (const std::string& name : shipped_categories(holder)) {
    SCOPED_TRACE(name);
    cfgunit* category = holder.find(name.c_str());
    ASSERT_NE(category, nullptr);
    std::string modules;
    ASSERT_EQ(category->find_child("module")->get_value("value", &modules), 0);
    if (("|" + modules + "|").find("|exceptcheck|") == std::string::npos) continue;
    ++checked;
    cfghelper_exceptcheck cfg;
    ASSERT_EQ(load_module_cfg(cfg, holder.find("exceptcheck"), category, "exceptcheck"), 0);
    EXPECT_EQ(cfg.sub_module, "abnormal_reading");
    EXPECT_NE(("|" + cfg.strategy + "|").find("|stra_nonsense_base|"), std::string::npos) << cfg.strategy;
    // A chapter and a single word over their own models, each with its twin for answers without
    // the network's evidence (without it the network's model would check them).
    const std::map<std::string, std::string> own = {{"read_chapter", "rej_svm_chapter"}, {"read_word", "rej_svm_word"}};
    if (own.count(name)) {
      EXPECT_EQ(cfg.nonsense_base.svm_res, own.at(name));
      EXPECT_NE(registered.find("[resource\\en\\" + own.at(name) + "_no_network]"), std::string::npos);
    }
    EXPECT_EQ(cfg.res.package, "en");
    for (const std::string& model : {cfg.nonsense_base.svm_res, cfg.nonsense_2_svm.svm_res, cfg.nonsense_2_svm.svm_res_2,
                                     cfg.nonsense_vsm_svm.svm_res})
      EXPECT_NE(registered.find("[resource\\en\\" + model + "]"), std::string::npos) << model;
  }
  EXPECT_GE(checked, 1);
}

// Loads the configuration of one module of a chain: 0 with no unknown key, else the load's code
// (or -1 for an unknown key, its sections and names in *unknown).
template <class Cfg>
int load_checked(cfg_holder& holder, cfgunit* category, const char* module, std::string* unknown) {
  Cfg cfg;
  const int rc = load_module_cfg(cfg, holder.find(module), category, module);
  for (const auto& [section, key] : cfg.unknown_keys(cfg.registry())) *unknown += section + " - " + key + "\n";
  return rc != 0 ? rc : unknown->empty() ? 0 : -1;
}

TEST(DefaultHome, EveryShippedChainReadsItsModulesKeysAndNoOthers) {
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  std::string categories;
  ASSERT_EQ(holder.find("global\\param\\category")->get_value("value", &categories), 0);
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= categories.size();) {
    const std::size_t bar = std::min(categories.find('|', at), categories.size());
    names.push_back(categories.substr(at, bar - at));
    at = bar + 1;
  }
  for (const std::string& name : names) {
    cfgunit* category = holder.find(name.c_str());
    ASSERT_NE(category, nullptr) << name;
    const std::string chain = chain_of(category) + "|";
    for (std::size_t at = 0; at < chain.size();) {
      const std::size_t bar = chain.find('|', at);
      const std::string module = chain.substr(at, bar - at);
      at = bar + 1;
      SCOPED_TRACE(name + " " + module);
      std::string unknown;
      int rc = 0;
      if (module == "textproc") rc = load_checked<textproc::cfghelper_textproc>(holder, category, "textproc", &unknown);
      else if (module == "speechproc") rc = load_checked<cfghelper_speechproc>(holder, category, "speechproc", &unknown);
      else if (module == "decinvoke") rc = load_checked<cfghelper_decinvoke>(holder, category, "decinvoke", &unknown);
      else if (module == "featextract") rc = load_checked<cfghelper_featextract>(holder, category, "featextract", &unknown);
      else if (module == "detectcalc") rc = load_checked<cfghelper_detectcalc>(holder, category, "detectcalc", &unknown);
      else if (module == "exceptcheck") rc = load_checked<cfghelper_exceptcheck>(holder, category, "exceptcheck", &unknown);
      else if (module == "scorecalc") rc = load_checked<cfghelper_scorecalc>(holder, category, "scorecalc", &unknown);
      else if (module == "outputctl") rc = load_checked<outputctl::cfghelper_outputctl>(holder, category, "outputctl", &unknown);
      else ADD_FAILURE() << "a module this test does not know";
      EXPECT_EQ(rc, 0) << unknown;
    }
  }
}
