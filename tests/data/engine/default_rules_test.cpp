// The staged default engine home against its keys' rules: every module of every shipped category
// loads with its values checked, and one value planted out of its rule in a category's module
// section stops that module's load with the line naming the section, the key and the value; a
// sub-module the category does not run keeps whatever its section holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/control/outputctl/outputctl.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cfgunit.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/text/textproc/module/cfghelper_textproc.h"

namespace {

// A fresh module configuration of the module's name.
std::unique_ptr<cfghelper_global> module_cfg(const std::string& module) {
  // The names compared here are the ones a category's chain uses between its "|" marks. A module
  // added to a shipped chain needs a branch here too, or the first test stops at it.
  if (module == "textproc") return std::make_unique<textproc::cfghelper_textproc>();
  if (module == "speechproc") return std::make_unique<cfghelper_speechproc>();
  if (module == "decinvoke") return std::make_unique<cfghelper_decinvoke>();
  if (module == "featextract") return std::make_unique<cfghelper_featextract>();
  if (module == "detectcalc") return std::make_unique<cfghelper_detectcalc>();
  if (module == "exceptcheck") return std::make_unique<cfghelper_exceptcheck>();
  if (module == "scorecalc") return std::make_unique<cfghelper_scorecalc>();
  if (module == "outputctl") return std::make_unique<outputctl::cfghelper_outputctl>();
  // An unknown or empty name gives null. category_module::load() uses the result without looking
  // at it, so a caller with a name from outside checks it first, as the first test does.
  return nullptr;
}

// The shipped home with the module's configuration of one category, loaded as the module loads
// it: its own unit, the category's section of the module, the category's common section.
struct category_module {
  // Each instance opens the home for itself, so a planted value is gone with its instance and does
  // not reach the next row. The category pointer comes from this holder and is used only while the
  // holder lives beside it.
  cfg_holder_ini holder;
  cfgunit* category = nullptr;
  std::string module;

  category_module(const char* category_name, const char* module_name) : module(module_name) {
    // EXPECT and not ASSERT: a fatal gtest assertion returns from the function, which a
    // constructor does not allow. The constructor therefore goes on after a failed open, and the
    // second test looks at the category pointer before it plants anything.
    EXPECT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
    category = holder.find(category_name);
  }
  // Sets section\key of the category's module section to value.
  void plant(const std::string& section, const std::string& key, const std::string& value) {
    // The lookup hands back the base type, while add_child_unit and put_item are called on the ini
    // unit. The cast relies on the holder being a cfg_holder_ini.
    auto* unit = static_cast<cfgunit_ini*>(category->find_child(("module\\" + module).c_str()));
    std::size_t from = 0;
    // Goes one level down for each part of the path. "mfcc_off_cmn\mvad_cmn" has 21 characters:
    // the first cut is at 12, the second search finds no separator and cuts at 21, and from
    // becomes 22, which ends the loop. A section without a separator takes one round.
    while (from <= section.size()) {
      // find gives npos after the last separator; min turns that into the end of the string, so
      // the last part is handled like the others and cut + 1 does not wrap to 0.
      const std::size_t cut = std::min(section.find('\\', from), section.size());
      // The returned unit is the parent of the next part, so after the loop unit stands for the
      // deepest section, the one that takes the key.
      unit = unit->add_child_unit(section.substr(from, cut - from), 0);
      from = cut + 1;
    }
    unit->put_item(key, value, 0);
  }
  int load() {
    // A new record for each load, dropped on return: callers get only the code, and what was
    // refused has to be read from the log.
    std::unique_ptr<cfghelper_global> cfg = module_cfg(module);
    // The second argument is found by the same path plant() writes under, which is how a planted
    // value reaches the load.
    return cfg->load_cfg_vars(holder.find(module.c_str()), category->find_child(("module\\" + module).c_str()),
                              category->find_child("module\\common"));
  }
};

TEST(DefaultRules, EveryModuleOfEveryShippedCategoryKeepsItsRules) {
  // Made before the first load, and one for the whole test, so the check at the end covers the
  // lines of every module loaded.
  pexapi_test::test_log log;
  cfg_holder_ini holder;
  // This holder serves only to read the category list and the chains; the loads below go through
  // the holder inside each category_module.
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  std::string categories;
  ASSERT_EQ(holder.find("global\\param\\category")->get_value("value", &categories), 0);
  // For "read_sentence|read_word" (23 characters) bar is 13, then 23, and from ends at 24. With <=
  // an empty list still gives one round, with an empty name, instead of passing with nothing
  // looked at.
  for (std::size_t from = 0; from <= categories.size();) {
    const std::size_t bar = std::min(categories.find('|', from), categories.size());
    const std::string name = categories.substr(from, bar - from);
    from = bar + 1;
    std::string chain;
    ASSERT_EQ(holder.find(name.c_str())->find_child("module")->get_value("value", &chain), 0) << name;
    // The same split for the modules. An empty chain or a trailing "|" yields an empty module
    // name, which the null check below turns into a failure.
    for (std::size_t m = 0; m <= chain.size();) {
      const std::size_t cut = std::min(chain.find('|', m), chain.size());
      const std::string module = chain.substr(m, cut - m);
      m = cut + 1;
      SCOPED_TRACE(name + " " + module);
      // Fatal, because load() would go through the null pointer.
      ASSERT_NE(module_cfg(module), nullptr);
      category_module unit(name.c_str(), module.c_str());
      // Not fatal, so one module's failure leaves the remaining modules and categories to be
      // loaded and reported under their own trace.
      EXPECT_EQ(unit.load(), 0);
    }
  }
  // Beyond the codes, no load may have logged a refused value; the whole log is printed when one
  // did.
  EXPECT_EQ(log.text().find("check_cfg_value"), std::string::npos) << log.text();
}

TEST(DefaultRules, AValueOutOfItsRuleStopsItsModulesLoadNamingSectionKeyAndValue) {
  // One row is one load with a single value changed. The section is written relative to the
  // module's own section, with "\" between levels, and the value is the text as it would stand in
  // the unit.
  struct planted {
    const char* category;
    const char* module;
    const char* section;
    const char* key;
    const char* value;
    // Otherwise the text that follows the section in the log line. It is searched as a substring,
    // so a row may stop early: the using_fa_module row ends after "on_1st_fa, " and leaves the
    // rest of the allowed names open.
    const char* refused;  // "" when the category's chain does not run the record's owner
  };
  // Some rows come in pairs that differ only in the category: WINDOWSIZE = 0 in "mfcc_trk" is
  // refused for read_follow and loads for read_sentence. A change to a shipped sub-module list can
  // therefore turn a row's expected result round. An empty value is a planted value like the
  // others, while an empty last column means the load succeeds.
  const planted rows[] = {
      // The speech module: the front end, the mean normalisation, the model VAD, the i-vector.
      {"read_sentence", "speechproc", "mfcc", "PREEMCOEF", "1.5", "PREEMCOEF = 1.5: from 0 to 1"},
      {"read_sentence", "speechproc", "mfcc", "NUMCHANS", "0", "NUMCHANS = 0: 1 or more"},
      {"read_sentence", "speechproc", "mfcc_off_cmn\\mvad_cmn", "itpl_coef", "2", "itpl_coef = 2: from 0 to 1"},
      {"read_sentence", "speechproc", "model_vad\\algorithm", "min_pause_snr", "-1", "min_pause_snr = -1: 0 or more"},
      {"read_sentence", "speechproc", "ivect_extract", "ivct_border_type", "3", "ivct_border_type = 3: from 0 to 1"},
      {"read_sentence", "speechproc", "mlp_ac_ftr\\strategy", "proc_type", "7", ""},
      {"read_follow", "speechproc", "mfcc_trk", "WINDOWSIZE", "0", "WINDOWSIZE = 0: 1 or more"},
      {"read_sentence", "speechproc", "mfcc_trk", "WINDOWSIZE", "0", ""},
      // The decoding module: an instance group, the aligners' network, the checks, the network.
      {"read_sentence", "decinvoke", "on_1st_fa", "beam_thre", "-5", "beam_thre = -5: 0 or more"},
      {"read_sentence", "decinvoke", "fa_decoder_base\\network", "net_type", "tracks",
       "net_type = \"tracks\": one of track, linear_test, complex"},
      {"read_sentence", "decinvoke", "rec_decoder_base\\clr", "wcer", "1.3", "wcer = 1.3: from 0 to 1"},
      {"read_sentence", "decinvoke", "off_ctc_rec", "insert_min_confidence", "nan",
       "insert_min_confidence = nan: a finite number"},
      {"read_sentence", "decinvoke", "auto_track", "track_type", "medium", ""},
      {"read_follow", "decinvoke", "auto_track", "track_type", "medium", "track_type = \"medium\": one of easy, hard"},
      {"topic", "decinvoke", "trc\\strategy", "lm_lamada", "1.2", "lm_lamada = 1.2: from 0 to 1"},
      {"topic", "decinvoke", "off_ctc_rec", "model_res", "", "model_res = \"\": a name, not empty"},
      // A resource entry cannot name a path; a reference names one of the module's sub-modules.
      {"read_sentence", "decinvoke", "sub_module\\res", "error_list", "../error_list",
       "error_list = \"../error_list\": a name without \"/\", \"\\\" or \"..\", or empty"},
      {"read_sentence", "decinvoke", "on_1st_rec", "using_fa_module", "on_1st_fb",
       "using_fa_module = \"on_1st_fb\": one of NULL, \"\", decinvoke_sub_module, on_1st_fa, "},
      {"read_chapter", "decinvoke", "adp\\strategy", "using_rec_module", "on_1st_rec|on_3rd_rec",
       "using_rec_module = \"on_1st_rec|on_3rd_rec\": names separated by \"|\", each one of "},
      {"read_sentence", "decinvoke", "sub_module\\strategy", "decode_type", "4", "decode_type = 4: from 0 to 3"},
      {"read_sentence", "exceptcheck", "abnormal_reading\\stra_nonsense_base", "svm_res", "../rej_svm",
       "svm_res = \"../rej_svm\": a name without \"/\", \"\\\" or \"..\", or empty"},
      // The network's load, the softmax lists, the front end's tables, the features' and the
      // scores' names.
      {"read_sentence", "decinvoke", "off_ctc_rec\\load", "chunk_frames", "0", "chunk_frames = 0: 1 or more"},
      {"read_sentence", "speechproc", "mfcc\\cmn", "initial_cmn_name", "initial_cmn_en",
       "initial_cmn_name = \"initial_cmn_en\": one of initial_cmn_en_exam, initial_cmn_en_study_rnn, "},
      {"read_sentence", "speechproc", "mlp_ac_ftr\\softmax", "sil_id_set", "0,x", ""},
      {"read_sentence", "speechproc", "mfcc_off_cmn\\frame_affine", "scale", "20", "scale = 20: from 0 to 10"},
      {"read_sentence", "speechproc", "mfcc", "HIFREQ", "9000", "HIFREQ = 9000: from -1 to 8000"},
      {"read_sentence", "featextract", "feature_extract", "eftr_factory", "eftr_fixtxt",
       "eftr_factory = \"eftr_fixtxt\": names separated by \"|\", each one of eftr_fixtxt_factory, "},
      {"read_sentence", "featextract", "sub_module\\res", "morph", "../morph",
       "morph = \"../morph\": a name without \"/\", \"\\\" or \"..\", or empty"},
      {"read_sentence", "scorecalc", "score_fusion", "score_fusion_strategy", "fusion_items", ""},
      {"read_sentence", "scorecalc", "score_mapping", "max_score", "-5", "max_score = -5: 0 or more"},
      {"read_sentence", "scorecalc", "flow_decision\\fd_js", "listen_ratio_flow1", "1.5", ""},
      // The error detection.
      {"read_word", "detectcalc", "syll_error\\strategy", "detectcalc_stg_name", "sed_words",
       "detectcalc_stg_name = \"sed_words\": one of sed_sent_en, sed_word_en, err_detectcalc_base"},
      {"read_sentence", "detectcalc", "conti_read\\strategy", "vowel_rate", "-1", "vowel_rate = -1: 0 or more"},
      {"read_sentence", "detectcalc", "rising_tone", "svm_res_name", "", "svm_res_name = \"\": a name, not empty"},
      {"read_word", "detectcalc", "rising_tone", "svm_res_name", "", ""},
      // The exception checks: a listed strategy's section, and one the list leaves out.
      {"read_sentence", "exceptcheck", "abnormal_reading\\stra_nonsense_base", "title_hit_threshold", "6",
       "title_hit_threshold = 6: from 0 to 1"},
      {"read_sentence", "exceptcheck", "abnormal_reading\\stra_distance", "distance_thr", "-0.5",
       "distance_thr = -0.5: 0 or more"},
      {"read_sentence", "exceptcheck", "abnormal_reading\\stra_nonsense_antikeywords", "keywords_hit_threshold", "2",
       ""},
      // The scores.
      {"read_sentence", "scorecalc", "score_mapping", "score_category", "", "score_category = \"\": a name, not empty"},
      {"read_sentence", "scorecalc", "score_mapping\\score_regression_chpt", "del_deduction_thr", "-1",
       "del_deduction_thr = -1: from 0 to 1"},
      // The paper parser.
      {"read_sentence", "textproc", "node", "max_unknown_percent", "130",
       "max_unknown_percent = \"130\": from 0 to 100"},
      {"read_sentence", "textproc", "param\\pt_map", "pt_engine", "pt_sentence|pt_content|pt_wurd|pt_topic|pt_topic",
       "pt_engine = \"pt_sentence|pt_content|pt_wurd|pt_topic|pt_topic\": names separated by \"|\", each one of "},
      {"read_sentence", "textproc", "node\\content_cn", "dict_res", "/usr/share/dict",
       "dict_res = \"/usr/share/dict\": a name without \"/\", \"\\\" or \"..\", or empty"},
  };
  for (const planted& r : rows) {
    SCOPED_TRACE(std::string(r.category) + " " + r.module + " " + r.section + "\\" + r.key + " = " + r.value);
    // One log per row, made before the load, so a line found below comes from this row and not
    // from an earlier one.
    pexapi_test::test_log log;
    category_module unit(r.category, r.module);
    // Fatal, since plant() goes through this pointer at once.
    ASSERT_NE(unit.category, nullptr);
    unit.plant(r.section, r.key, r.value);
    // Looks at the first character: an empty string starts with its terminator. Such a row expects
    // the out-of-rule value to be left alone and the load to give 0.
    if (!*r.refused) {
      EXPECT_EQ(unit.load(), 0) << log.text();
      continue;
    }
    // The code of a load stopped by a refused value. It is the same for every rule, so the texts
    // below tell which value was meant.
    EXPECT_EQ(unit.load(), 23);
    // The expected line is searched in two pieces, leaving open what stands between the opening
    // quote and "module\". For the NUMCHANS row they are: speechproc::cfghelper::check_cfg_value
    // bad cfg " and then module\speechproc\mfcc" - NUMCHANS = 0: 1 or more.
    const std::string line = std::string(r.module) + "::cfghelper::check_cfg_value bad cfg \"";
    const std::string named = std::string("module\\") + r.module + "\\" + r.section + "\" - " + r.refused;
    const std::string text = log.text();
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(text.find(named), std::string::npos) << text;
  }
}

}  // namespace
