// The module's configuration over three in-memory units: where a key is taken from, how values
// convert, what the first missing key does, and the shipped unit.
#include "engine/speech/module/cfghelper_speechproc.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/speech/module/testutil/speech_world.h"

namespace {

// The module unit is a copy of the shipped unit; the section and common units start empty.
struct units {
  units() {
    cfgunit_ini_root root;
    cfgunit_ini::parse_text(&root, speech_test::shipped_unit_text(), 0, "speechproc", "speechproc.cfu");
    module = std::make_unique<cfgunit_ini>(*static_cast<cfgunit_ini*>(root.find_child("speechproc")));
  }
  static void put(cfgunit_ini* unit, const std::string& path, const std::string& key, const std::string& value) {
    speech_test::put_item(unit, path, key, value);
  }
  int load() { return cfg.load_cfg_vars(module.get(), &section, &common); }

  std::unique_ptr<cfgunit_ini> module;
  cfgunit_ini section{"speechproc", nullptr};
  cfgunit_ini common{"common", nullptr};
  cfghelper_speechproc cfg;
};

TEST(SpeechprocConfig, TheShippedUnitLoads) {
  units u;
  ASSERT_EQ(u.load(), 0);
  EXPECT_EQ(u.cfg.sub_module.value, "mfcc_off_cmn|model_vad");
  EXPECT_FALSE(u.cfg.model_vad.snr_pass);  // the optional key is absent
  EXPECT_EQ(u.cfg.res.package, "en");
  // The front end of the acoustic model, in both MFCC sections.
  EXPECT_EQ(u.cfg.mfcc.NUMCHANS, 25);
  EXPECT_EQ(u.cfg.mfcc.FTBKNUMCHANS, 40);
  EXPECT_EQ(u.cfg.mfcc.FTBKNUMCEPS, 39);
  EXPECT_TRUE(u.cfg.mfcc_trk.USEPOWER);
  EXPECT_FLOAT_EQ(u.cfg.mfcc_trk.LOFREQ, 130.0f);
  EXPECT_FLOAT_EQ(u.cfg.mfcc_trk.HIFREQ, 6800.0f);
  EXPECT_FLOAT_EQ(u.cfg.mfcc_trk.PREEMCOEF, 0.97f);
  EXPECT_EQ(u.cfg.mfcc.TARGETKIND, "MFCC_0_D_A_Z");
  EXPECT_EQ(u.cfg.mfcc_off_cmn.mvad_cmn.vad_snr.min_pause, 20);
  EXPECT_EQ(u.cfg.mlp_ac_ftr.softmax.min_score, "-100.0");
  EXPECT_EQ(u.cfg.seqnet_gpu_ac_ftr.strategy.gpu_id, 0);
  EXPECT_TRUE(u.cfg.ftr_mngr_cn.cmn.online_cmn);
}

// The DNN scorer's strategy is built on the scorers' shared strategy record: its section holds the
// nine keys it always has (no more, no fewer), and each field takes its key's value.
TEST(SpeechprocConfig, TheDnnScorersStrategyReadsItsNineKeysIntoTheirFields) {
  units u;
  const std::vector<std::pair<const char*, const char*>> values = {
      {"is_ivect_adapt", "true"}, {"proc_type", "2"},        {"is_skip_frame", "true"},
      {"do_softmax", "false"},    {"sgdout_bitq", "7"},      {"is_ring_buf", "true"},
      {"is_use_vec_buf", "true"}, {"is_need_vad_info", "1"}, {"no_ret_use_all", "false"}};
  std::set<std::string> expected;
  for (const auto& [key, value] : values) {
    units::put(&u.section, "mlp_ac_ftr\\strategy", key, value);
    expected.insert(key);
  }
  ASSERT_EQ(u.load(), 0);
  std::set<std::string> registered;
  for (const cfg_key& k : u.cfg.registry().keys)
    if (k.section == "mlp_ac_ftr\\strategy") registered.insert(k.name);
  EXPECT_EQ(registered, expected);
  const auto& s = u.cfg.mlp_ac_ftr.strategy;
  EXPECT_TRUE(s.is_ivect_adapt);
  EXPECT_EQ(s.proc_type, 2);
  EXPECT_TRUE(s.is_skip_frame);
  EXPECT_FALSE(s.do_softmax);
  EXPECT_EQ(s.sgdout_bitq, 7);
  EXPECT_TRUE(s.is_ring_buf);
  EXPECT_TRUE(s.is_use_vec_buf);
  EXPECT_TRUE(s.is_need_vad_info);
  EXPECT_FALSE(s.no_ret_use_all);
  // The shipped values: the softmax on, the segments not ending the run, the rest off.
  units shipped;
  ASSERT_EQ(shipped.load(), 0);
  const auto& d = shipped.cfg.mlp_ac_ftr.strategy;
  EXPECT_TRUE(d.do_softmax);
  EXPECT_TRUE(d.no_ret_use_all);
  EXPECT_EQ(d.sgdout_bitq, 5);
  EXPECT_FALSE(d.is_ivect_adapt || d.is_skip_frame || d.is_ring_buf || d.is_use_vec_buf || d.is_need_vad_info);
  EXPECT_EQ(d.proc_type, 0);
}

TEST(SpeechprocConfig, CommonWinsOverSectionWinsOverModule) {
  struct row {
    const char* section_value;  // null: the section unit lacks the key
    const char* common_value;
    bool section_has_other_key;  // the section unit holds the section with another key only
    const char* expected;
  } rows[] = {
      {nullptr, nullptr, false, "mlp_dnn"},     // only the module unit
      {"from_section", nullptr, false, "from_section"},
      {"from_section", "from_common", false, "from_common"},
      {nullptr, "from_common", false, "from_common"},
      {nullptr, nullptr, true, "mlp_dnn"},      // the section without the key passes the search on
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    units u;
    if (r.section_value) units::put(&u.section, "sub_module\\res", "mlp_dnn", r.section_value);
    if (r.common_value) units::put(&u.common, "sub_module\\res", "mlp_dnn", r.common_value);
    if (r.section_has_other_key) units::put(&u.section, "sub_module\\res", "rnn_res", "other");
    ASSERT_EQ(u.load(), 0);
    EXPECT_EQ(u.cfg.sub_module.res.mlp_dnn, r.expected);
  }
}

TEST(SpeechprocConfig, ValuesConvertByType) {
  struct row {
    const char* section;
    const char* key;
    const char* text;
    double expected;
  } rows[] = {
      {"sub_module\\mvad", "no_ret_use_all", "TRUE", 1},   {"sub_module\\mvad", "no_ret_use_all", "True", 1},
      {"sub_module\\mvad", "no_ret_use_all", "FALSE", 0},  {"sub_module\\mvad", "no_ret_use_all", "0", 0},
      {"sub_module\\mvad", "no_ret_use_all", "00", 0},     {"sub_module\\mvad", "no_ret_use_all", "1", 1},
      {"sub_module\\mvad", "no_ret_use_all", "2", 1},      {"sub_module\\mvad", "no_ret_use_all", "-1", 1},
      {"sub_module\\mvad", "no_ret_use_all", "0x10", 1},   {"sub_module\\mvad", "no_ret_use_all", " 1", 1},
      {"sub_module\\mvad", "no_ret_use_all", "yes", 0},    {"sub_module\\mvad", "no_ret_use_all", "on", 0},
      {"sub_module\\mvad", "no_ret_use_all", "", 0},       {"auto_record", "silence_time", "0x1F", 31},
      {"auto_record", "silence_time", "010", 8},           {"auto_record", "silence_time", "12abc", 12},
      {"auto_record", "silence_time", "abc", 0},           {"auto_record", "silence_time", "", 0},
      {"sub_module\\res", "white_noise_avg_energy", "1e3", 1000.0},
      {"sub_module\\res", "white_noise_avg_energy", "abc", 0},
      {"sub_module\\res", "white_noise_avg_energy", "", 0},
      {"mfcc", "ceplifter", "7", 7},  // names match in any case
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + "=" + r.text);
    units u;
    units::put(&u.common, r.section, r.key, r.text);
    ASSERT_EQ(u.load(), 0);
    double got = 0;
    if (std::string(r.key) == "no_ret_use_all") got = u.cfg.sub_module.mvad.no_ret_use_all;
    else if (std::string(r.key) == "silence_time") got = u.cfg.auto_record.silence_time;
    else if (std::string(r.key) == "ceplifter") got = u.cfg.mfcc.CEPLIFTER;
    else got = u.cfg.sub_module.res.white_noise_avg_energy;
    EXPECT_DOUBLE_EQ(got, r.expected);
  }
  // An empty text is found and empty; an empty chain is a valid configuration.
  units u;
  units::put(&u.common, "sub_module", "value", "");
  units::put(&u.common, "ivect_extract", "phone_border_rec_paper", "");
  ASSERT_EQ(u.load(), 0);
  EXPECT_EQ(u.cfg.sub_module.value, "");
  EXPECT_EQ(u.cfg.ivect_extract.phone_border_rec_paper, "");
  // Of two items whose names differ in case, the first of the list is taken.
  const cfg_item_list twins{{"ceplifter", "7"}, {"CEPLIFTER", "9"}};
  int value = 0;
  ASSERT_EQ(cfg_item_int(twins, "CEPLIFTER", &value), 0);
  EXPECT_EQ(value, 7);
}

TEST(SpeechprocConfig, FlagsWithoutKeysAreNeverRead) {
  units u;
  units::put(&u.common, "online_seqnet_ac_ftr\\strategy", "is_need_vad_info", "1");
  units::put(&u.common, "seqnet_gpu_ac_ftr\\strategy", "is_need_vad_info", "1");
  units::put(&u.common, "seqnet_gpu_ac_ftr\\strategy", "no_ret_use_all", "1");
  ASSERT_EQ(u.load(), 0);
  EXPECT_FALSE(u.cfg.online_seqnet_ac_ftr.strategy.is_need_vad_info);
  EXPECT_FALSE(u.cfg.seqnet_gpu_ac_ftr.strategy.is_need_vad_info);
  EXPECT_FALSE(u.cfg.seqnet_gpu_ac_ftr.strategy.no_ret_use_all);
}

TEST(SpeechprocConfig, NoUnitsFailAtTheFirstKey) {
  pexapi_test::test_log log;
  cfghelper_speechproc cfg;
  EXPECT_EQ(cfg.load_cfg_vars(nullptr, nullptr, nullptr), 23);
  EXPECT_NE(log.text().find("speechproc::cfghelper::reg_cfg_var1 cannot find cfg \"sub_module\" - \"value\""),
            std::string::npos)
      << log.text();
}

TEST(SpeechprocConfig, PitchBaseIsReadAfterEveryOtherKeyAndBeforeTheCommonKeys) {
  pexapi_test::test_log log;
  units u;
  u.module->remove_child("pitch_base");
  EXPECT_EQ(u.load(), 23);
  EXPECT_TRUE(u.cfg.ftr_mngr_cn.cmn.online_cmn);       // read just before
  EXPECT_EQ(u.cfg.seqnet_gpu_ac_ftr.softmax.min_score, "-100.0");
  EXPECT_EQ(u.cfg.res.package, "");                      // the common keys were not read
  EXPECT_NE(log.text().find("speechproc::cfghelper::reg_cfg_var1 cannot find cfg \"pitch_base\" - \"save_pitch\""),
            std::string::npos);
  // A key of a subsection names the second form.
  units v;
  v.module->remove_item("rnn_res", "sub_module\\res");
  EXPECT_EQ(v.load(), 23);
  EXPECT_NE(log.text().find("speechproc::cfghelper::reg_cfg_var2 cannot find cfg \"sub_module\\res\" - \"rnn_res\""),
            std::string::npos);
}

TEST(SpeechprocConfig, AFailedSecondLoadKeepsOldValuesAfterTheMissingKey) {
  units u;
  ASSERT_EQ(u.load(), 0);
  units::put(&u.common, "mfcc", "CEPLIFTER", "30");               // before the missing key
  units::put(&u.common, "model_vad\\algorithm", "threshold", "0.9");
  units::put(&u.common, "auto_record", "silence_time", "9");      // after it
  units::put(&u.common, "sub_module", "value", "model_vad");
  u.module->remove_item("max_pause_snr", "model_vad\\algorithm");
  EXPECT_EQ(u.load(), 23);
  EXPECT_EQ(u.cfg.sub_module.value, "model_vad");
  EXPECT_EQ(u.cfg.mfcc.CEPLIFTER, 30);
  EXPECT_FLOAT_EQ(u.cfg.model_vad.algorithm.vad.threshold, 0.9f);
  EXPECT_EQ(u.cfg.model_vad.algorithm.vad_snr.max_pause, 0);  // the failing key's destination
  EXPECT_EQ(u.cfg.auto_record.silence_time, 3);
  EXPECT_EQ(u.cfg.res.package, "en");
}

}  // namespace
