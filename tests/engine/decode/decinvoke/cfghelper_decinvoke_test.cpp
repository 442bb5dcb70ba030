// The decoding module's parameters over three in-memory units: where a key is taken from, empty
// values, the first missing key, the instance groups, and every key of the shipped unit.
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/decode/submods/ctc_word_verdict.h"

namespace {

using decinvoke_test::put_item;
using decinvoke_test::units;

// The shipped text without the key line of section \ key.
std::string without(const std::string& text, const std::string& section, const std::string& key) {
  std::istringstream in(text);
  std::string line, current, out;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') current = line.substr(1, line.find(']') - 1);
    if (current == section && line.rfind(key + " =", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

// Each value, put in the category's section alone, stops the load with 23 and the rule's line.
struct refused_value {
  const char* key;
  const char* value;
  const char* why;
};
void expect_refused(const char* section, std::initializer_list<refused_value> bad) {
  for (const refused_value& b : bad) {
    pexapi_test::test_log log;
    units u;
    put_item(&u.common, section, b.key, b.value);
    EXPECT_EQ(u.load(), 23) << b.key;
    EXPECT_NE(log.text().find(b.why), std::string::npos) << log.text();
  }
}

TEST(DecinvokeConfig, TheShippedUnitLoads) {
  units u;
  ASSERT_EQ(u.load(), 0);
  const cfghelper_decinvoke& c = u.cfg;
  EXPECT_EQ(c.module_name, "decinvoke");
  EXPECT_EQ(c.sub_module.value, "on_1st_fa|on_1st_rec|rej|off_ctc_rec");
  EXPECT_EQ(c.sub_module.tree_maker, "tree_en_common");
  EXPECT_EQ(c.ctc.model_res, "w2v_model");
  EXPECT_TRUE(c.ctc.mark_words);  // the score models are fitted on the network's codes
  EXPECT_EQ(c.ctc.threads, 2);
  EXPECT_FLOAT_EQ(c.ctc.mark_max_gop, -1.5f);
  EXPECT_FLOAT_EQ(c.ctc.mark_letter_gop, -5.5f);
  EXPECT_FLOAT_EQ(c.ctc.mark_letter_max_gop, -0.4f);
  EXPECT_EQ(c.sub_module.seri_level, 1);
  EXPECT_EQ(c.sub_module_strategy.decode_type, 1);
  EXPECT_FALSE(c.sub_module_strategy.is_need_vad_info);
  EXPECT_EQ(c.sub_module_res.error_list, "error_list");
  EXPECT_EQ(c.sub_module_res.dbn_res, "");
  EXPECT_EQ(c.fa_network.net_type, "track");
  EXPECT_EQ(c.fa_network.net_manager, "com_manager");
  EXPECT_FLOAT_EQ(c.fa_strategy.scale_factor, 1.0f);
  EXPECT_EQ(c.trc_strategy.max_segment_len, 3000);
  EXPECT_EQ(c.trc_strategy.lm_scale, 60);
  EXPECT_FLOAT_EQ(c.trc_strategy.lm_lamada, 0.2f);
  EXPECT_EQ(c.trc_strategy.rec_paper_name, "trc_rec_paper");
  EXPECT_EQ(c.rec_strategy.check_a_type, "clr");
  EXPECT_TRUE(c.rec_strategy.is_entire_rec);
  ASSERT_NE(c.online_rec_params.find("on_1st_rec"), nullptr);
  EXPECT_EQ(c.online_rec_params.find("on_1st_rec")->using_fa_module, "on_1st_fa");
  EXPECT_EQ(c.online_rec_params.find("on_2nd_rec")->using_fa_module, "NULL");  // the group's default
  EXPECT_EQ(c.auto_track.hmm_res_trk, "hmm_main");
  EXPECT_EQ(c.flow.ac_ftr_name, "NODE_WORKED_MFCC");
  EXPECT_EQ(c.flow.rec_paper_name, "rec_paper");
  EXPECT_EQ(c.res.hmm_res, "hmm_main");
  const offline_fa_param* fa = c.offline_fa_params.find("off_1stfa_before_adp");
  ASSERT_NE(fa, nullptr);
  EXPECT_EQ(fa->beam_thre, 300);
  EXPECT_EQ(fa->using_beam_module, "NULL");
  EXPECT_EQ(c.offline_fa_params.find("on_1st_rec"), nullptr);    // another group's instance
  EXPECT_EQ(c.online_rec_params.find("on_1st_fa"), nullptr);     // another group's instance
}

TEST(DecinvokeConfig, KeysAreTakenFromTheFirstUnitThatHasThem) {
  struct row {
    const char* what;
    const char* common;   // category's common section (null: absent)
    const char* section;  // category's module section
    bool in_own;          // left in the module's own unit
    const char* expected_text;
  } rows[] = {
      {"category over module over global", "from_common", "from_section", true, "from_common"},
      {"module section over global", nullptr, "from_section", true, "from_section"},
      {"only the global unit", nullptr, nullptr, true, "trc_rec_paper"},
      {"present and empty in the category", "", nullptr, true, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    units u;
    if (r.common) put_item(&u.common, "trc\\strategy", "rec_paper_name", r.common);
    if (r.section) put_item(&u.section, "trc\\strategy", "rec_paper_name", r.section);
    ASSERT_EQ(u.load(), 0);
    EXPECT_EQ(u.cfg.trc_strategy.rec_paper_name, r.expected_text);
  }
}

TEST(DecinvokeConfig, ValuesConvertAndEmptyNumbersKeepZero) {
  struct row {
    const char* section;
    const char* key;
    const char* value;
    int expected_int;     // max_segment_len or decode_type
    bool expected_bool;   // is_dbn_skip
  } rows[] = {
      {"trc\\strategy", "max_segment_len", "0x10", 16, false},
      {"trc\\strategy", "max_segment_len", "010", 8, false},
      {"trc\\strategy", "max_segment_len", "", 0, false},  // present, empty: the cleared 0
      {"sub_module\\strategy", "is_dbn_skip", "TRUE", 3000, true},
      {"sub_module\\strategy", "is_dbn_skip", "7", 3000, true},
      {"sub_module\\strategy", "is_dbn_skip", "", 3000, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + "=" + r.value);
    units u;
    u.cfg.trc_strategy.max_segment_len = 99;
    u.cfg.sub_module_strategy.is_dbn_skip = true;
    put_item(&u.common, r.section, r.key, r.value);
    ASSERT_EQ(u.load(), 0);
    EXPECT_EQ(u.cfg.trc_strategy.max_segment_len, r.expected_int);
    EXPECT_EQ(u.cfg.sub_module_strategy.is_dbn_skip, r.expected_bool);
  }
}

// The network pass's products: float when the key is left out (the shipped unit), int8 for the
// projections' 8-bit form, any other value refused by the check; its threads as written within
// the pass's bounds (1 to 64), refused outside them.
TEST(DecinvokeConfig, TheNetworkPassTakesItsProductsAndThreads) {
  struct row {
    const char* products;  // null: left out
    const char* threads;
    bool eight_bit;
    int pass_threads;
    const char* refused;  // the rule's text, or null
  } rows[] = {
      {nullptr, "2", false, 2, nullptr},
      {"int8", "2", true, 2, nullptr},
      {"float", "1", false, 1, nullptr},
      {"float", "64", false, 64, nullptr},
      {"float", "0", false, 0, "threads = 0: from 1 to 64"},
      {"float", "100", false, 0, "threads = 100: from 1 to 64"},
      {"int4", "2", false, 2, "products = \"int4\": one of float, int8"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.products ? r.products : "(left out)") + ", threads " + r.threads);
    pexapi_test::test_log log;
    units u;
    if (r.products) put_item(&u.common, "off_ctc_rec", "products", r.products);
    put_item(&u.common, "off_ctc_rec", "threads", r.threads);
    ASSERT_EQ(u.load(), r.refused ? 23 : 0) << log.text();
    if (r.refused) {
      EXPECT_NE(log.text().find(r.refused), std::string::npos) << log.text();
      continue;
    }
    EXPECT_EQ(u.cfg.ctc.pass().eight_bit, r.eight_bit);
    EXPECT_EQ(u.cfg.ctc.pass().threads, r.pass_threads);
  }
}

// The network's verdict thresholds are stated once in code, by the record: a sub-module run
// without the module's record and the verdict rules start from the values the shipped unit gives.
TEST(DecinvokeConfig, TheNetworksThresholdsInCodeAreTheShippedOnes) {
  units shipped;
  ASSERT_EQ(shipped.load(), 0);
  const decinvoke_ctc_options& a = shipped.cfg.ctc;
  const decinvoke_ctc_options record;
  EXPECT_EQ(record.insert_min_confidence, a.insert_min_confidence);
  EXPECT_EQ(record.mark_max_gop, a.mark_max_gop);
  EXPECT_EQ(record.delete_max_gop, a.delete_max_gop);
  EXPECT_EQ(record.mark_letter_gop, a.mark_letter_gop);
  EXPECT_EQ(record.mark_letter_max_gop, a.mark_letter_max_gop);
  const decinvoke::ctc_mark_rules rules;
  EXPECT_EQ(rules.mark_max_gop, a.mark_max_gop);
  EXPECT_EQ(rules.delete_max_gop, a.delete_max_gop);
  EXPECT_EQ(rules.mark_letter_gop, a.mark_letter_gop);
  EXPECT_EQ(rules.mark_letter_max_gop, a.mark_letter_max_gop);
}

TEST(DecinvokeConfig, TheNetworkSearchTakesACategorysBeamOptionsExactly) {
  // Left out: the search's own defaults, bit for bit.
  {
    units u;
    ASSERT_EQ(u.load(), 0);
    const ctc::beam_options got = u.cfg.ctc.beam, want;
    EXPECT_EQ(got.beam, want.beam);
    EXPECT_EQ(got.nbest, want.nbest);
    EXPECT_EQ(got.token_floor, want.token_floor);
    EXPECT_EQ(got.lm_weight, want.lm_weight);
    EXPECT_EQ(got.word_bonus, want.word_bonus);
    EXPECT_EQ(got.join_cost, want.join_cost);
    EXPECT_EQ(got.unknown_log10, want.unknown_log10);
    EXPECT_EQ(got.posterior_scale, want.posterior_scale);
    EXPECT_EQ(got.max_nodes, want.max_nodes);
  }
  // A category's values, each read as the double it writes.
  {
    units u;
    for (const auto& [k, v] : std::map<std::string, std::string>{
             {"beam", "32"}, {"nbest", "4"}, {"lm_weight", "0.3"}, {"join_cost", "2.5"}, {"max_nodes", "1000"}})
      put_item(&u.common, "off_ctc_rec\\beam", k.c_str(), v.c_str());
    ASSERT_EQ(u.load(), 0);
    const ctc::beam_options o = u.cfg.ctc.beam;
    EXPECT_EQ(o.beam, 32);
    EXPECT_EQ(o.nbest, 4);
    EXPECT_EQ(o.lm_weight, 0.3);
    EXPECT_EQ(o.join_cost, 2.5);
    EXPECT_EQ(o.max_nodes, 1000);
    EXPECT_EQ(o.word_bonus, ctc::beam_options{}.word_bonus);
  }
  // A value its rule refuses stops the load.
  expect_refused("off_ctc_rec\\beam", {{"beam", "0", "beam = \"0\": a whole number from 1 to 2147483647"},
                                        {"lm_weight", "heavy", "lm_weight = \"heavy\": 0 or more"},
                                        {"unknown_log10", "2", "unknown_log10 = \"2\": from -1000 to 0"}});
}

TEST(DecinvokeConfig, TheNetworksLoadTakesACategorysOptions) {
  // Left out: the network's own windows and the staged copy in the user's cache.
  {
    units u;
    ASSERT_EQ(u.load(), 0);
    const decinvoke_ctc_load_options& got = u.cfg.ctc.load;
    EXPECT_EQ(got.chunk_frames, w2v::load_options{}.chunk_frames);
    EXPECT_EQ(got.context_frames, w2v::load_options{}.context_frames);
    EXPECT_TRUE(got.staged_copy);
  }
  {
    units u;
    put_item(&u.common, "off_ctc_rec\\load", "chunk_frames", "500");
    put_item(&u.common, "off_ctc_rec\\load", "context_frames", "100");
    put_item(&u.common, "off_ctc_rec\\load", "staged_copy", "false");
    ASSERT_EQ(u.load(), 0);
    EXPECT_EQ(u.cfg.ctc.load.chunk_frames, 500);
    EXPECT_EQ(u.cfg.ctc.load.context_frames, 100);
    EXPECT_FALSE(u.cfg.ctc.load.staged_copy);
  }
  expect_refused("off_ctc_rec\\load", {{"chunk_frames", "0", "chunk_frames = 0: 1 or more"},
                                        {"context_frames", "-1", "context_frames = -1: 0 or more"}});
}

TEST(DecinvokeConfig, TheNetworksEvidenceTakesACategorysOptionsExactly) {
  // Left out: the rules' own values, bit for bit.
  {
    units u;
    ASSERT_EQ(u.load(), 0);
    const ctc::evidence_options got = u.cfg.ctc.evidence, want;
    EXPECT_EQ(got.near_spelling, want.near_spelling);
    EXPECT_EQ(got.near_min_letters, want.near_min_letters);
    EXPECT_EQ(got.near_replace_min_letters, want.near_replace_min_letters);
    EXPECT_EQ(got.substitution_gop, want.substitution_gop);
    EXPECT_EQ(got.run_together_gop, want.run_together_gop);
    EXPECT_GT(got.run_together_gop, 0.0) << "words run together are judged only where a category asks";
    EXPECT_EQ(got.join_breaks, want.join_breaks);
    EXPECT_EQ(got.bounds.direct_bytes, want.bounds.direct_bytes);
    EXPECT_EQ(got.bounds.max_cells, want.bounds.max_cells);
    EXPECT_EQ(got.decoder, nullptr);
  }
  // A category's values, a fraction read as the double it writes and a size past 32 bits.
  {
    units u;
    for (const auto& [k, v] : std::map<std::string, std::string>{{"near_spelling", "0"},
                                                                 {"near_min_letters", "6"},
                                                                 {"substitution_gop", "-0.7"},
                                                                 {"run_together_gop", "-1.5"},
                                                                 {"max_cells", "8589934592"}})
      put_item(&u.common, "off_ctc_rec\\evidence", k.c_str(), v.c_str());
    ASSERT_EQ(u.load(), 0);
    const ctc::evidence_options o = u.cfg.ctc.evidence;
    EXPECT_FALSE(o.near_spelling);
    EXPECT_EQ(o.near_min_letters, 6);
    EXPECT_EQ(o.substitution_gop, -0.7);
    EXPECT_EQ(o.run_together_gop, -1.5);
    EXPECT_EQ(o.bounds.max_cells, std::size_t{8} << 30);
    EXPECT_EQ(o.bounds.direct_bytes, ctc::evidence_options{}.bounds.direct_bytes);
  }
  expect_refused("off_ctc_rec\\evidence", {{"near_min_letters", "0", "near_min_letters = 0: 1 or more"},
                                            {"substitution_gop", "near", "substitution_gop = \"near\": from -1000 to 1000"},
                                            {"run_together_gop", "-2000", "run_together_gop = \"-2000\": from -1000 to 1000"},
                                            {"direct_bytes", "0", "direct_bytes = \"0\": a whole number, 1 or more"}});
}

TEST(DecinvokeConfig, ACountWrittenAsTextIsAWholeNumberOrRefused) {
  // Each count the network's records keep as a text: what a category writes is either read as
  // that very number or stops the load; never read as a part of it ("1e9" as 1).
  struct count_key {
    const char* section;
    const char* key;
    std::int64_t (*read)(const cfghelper_decinvoke&);
  };
  const count_key keys[] = {
      {"off_ctc_rec\\beam", "beam", [](const cfghelper_decinvoke& c) -> std::int64_t { return c.ctc.beam.beam; }},
      {"off_ctc_rec\\beam", "nbest", [](const cfghelper_decinvoke& c) -> std::int64_t { return c.ctc.beam.nbest; }},
      {"off_ctc_rec\\beam", "max_nodes", [](const cfghelper_decinvoke& c) { return c.ctc.beam.max_nodes; }},
      {"off_ctc_rec\\evidence", "direct_bytes",
       [](const cfghelper_decinvoke& c) { return static_cast<std::int64_t>(c.ctc.evidence.bounds.direct_bytes); }},
      {"off_ctc_rec\\evidence", "max_cells",
       [](const cfghelper_decinvoke& c) { return static_cast<std::int64_t>(c.ctc.evidence.bounds.max_cells); }},
  };
  const struct {
    const char* value;
    bool loads;
  } values[] = {{"100", true}, {"1e9", false}, {"2.5", false}, {"-1", false}, {"abc", false}, {"12abc", false}};
  for (const count_key& k : keys)
    for (const auto& v : values) {
      pexapi_test::test_log log;
      units u;
      put_item(&u.common, k.section, k.key, v.value);
      ASSERT_EQ(u.load(), v.loads ? 0 : 23) << k.key << " = " << v.value << "\n" << log.text();
      if (!v.loads) {
        EXPECT_NE(log.text().find(std::string(k.key) + " = \"" + v.value + "\": a whole number"), std::string::npos)
            << log.text();
        continue;
      }
      EXPECT_EQ(k.read(u.cfg), 100) << k.key;
    }
  // Past the field's range: a prefix count an int cannot hold is refused, a size past 32 bits is not.
  expect_refused("off_ctc_rec\\beam", {{"beam", "2147483648", "a whole number from 1 to 2147483647"},
                                        {"max_nodes", "9223372036854775808", "a whole number, 1 or more"}});
}

TEST(DecinvokeConfig, TheViterbiSearchTakesACategorysOptions) {
  // Left out: the search's own values.
  {
    units u;
    ASSERT_EQ(u.load(), 0);
    const search_options got = u.cfg.search, want;
    EXPECT_EQ(got.max_active, want.max_active);
    EXPECT_EQ(got.beam_width, want.beam_width);
    EXPECT_EQ(got.max_states, want.max_states);
    EXPECT_EQ(got.prune, want.prune);
    EXPECT_EQ(got.check_period, want.check_period);
    EXPECT_EQ(got.short_ratio, want.short_ratio);
    EXPECT_EQ(got.min_avg_score, want.min_avg_score);
    EXPECT_EQ(got.word_window, want.word_window);
  }
  // A category's values; the rest keep the search's.
  {
    units u;
    for (const auto& [k, v] : std::map<std::string, std::string>{
             {"beam_width", "180.5"}, {"max_active", "500"}, {"prune", "0"}, {"short_ratio", "0.4"}, {"word_window", "0"}})
      put_item(&u.common, "sub_module\\search", k.c_str(), v.c_str());
    ASSERT_EQ(u.load(), 0);
    EXPECT_EQ(u.cfg.search.beam_width, 180.5f);
    EXPECT_EQ(u.cfg.search.max_active, 500);
    EXPECT_FALSE(u.cfg.search.prune);
    EXPECT_EQ(u.cfg.search.short_ratio, 0.4f);
    EXPECT_EQ(u.cfg.search.word_window, 0);
    EXPECT_EQ(u.cfg.search.max_states, search_options{}.max_states);
  }
  // A value its rule refuses stops the load.
  expect_refused("sub_module\\search", {{"max_active", "0", "max_active = 0: 1 or more"},
                                        {"beam_width", "-5", "beam_width = -5: 0 or more"},
                                        {"max_states", "1", "max_states = 1: 2 or more"},
                                        {"word_window", "-1", "word_window = -1: 0 or more"},
                                        {"short_ratio", "1.5", "short_ratio = 1.5: from 0 to 1"}});
}

TEST(DecinvokeConfig, AMissingComposedKeyStopsTheLoad) {
  pexapi_test::test_log log;
  units u(without(decinvoke_test::shipped_unit_text(), "trc\\strategy", "trvd_type"));
  u.cfg.trc_strategy.rec_paper_name = "before";
  u.cfg.res.package = "before";
  EXPECT_EQ(u.load(), 23);
  EXPECT_EQ(u.cfg.trc_strategy.max_segment_len, 3000);  // read before the miss
  EXPECT_EQ(u.cfg.trc_strategy.rec_paper_name, "before");  // never reached
  EXPECT_EQ(u.cfg.res.package, "before");                  // no common key read
  EXPECT_NE(log.text().find("decinvoke::cfghelper::reg_cfg_var2 cannot find cfg \"trc\\strategy\" - \"trvd_type\""),
            std::string::npos);
}

TEST(DecinvokeConfig, InstanceGroupsTakeTheGroupValueOrTheirOwn) {
  struct row {
    const char* what;
    const char* group;  // beam_thre in [online_fa] (null: removed)
    const char* first;  // in [on_1st_fa]
    const char* second;  // in [on_2nd_fa]
    int rc, defaults, first_value, second_value;
  } rows[] = {
      {"only the instances", nullptr, "11", "22", 0, 0, 11, 22},
      {"group and first instance", "300", "11", nullptr, 0, 300, 11, 300},
      {"first instance only", nullptr, "11", nullptr, 23, 0, 11, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pexapi_test::test_log log;
    const std::string text = decinvoke_test::shipped_unit_text();
    units u(r.group ? text : without(text, "online_fa", "beam_thre"));
    if (r.group) put_item(&u.common, "online_fa", "beam_thre", r.group);
    if (r.first) put_item(&u.common, "on_1st_fa", "beam_thre", r.first);
    if (r.second) put_item(&u.common, "on_2nd_fa", "beam_thre", r.second);
    ASSERT_EQ(u.load(), r.rc);
    const auto& g = u.cfg.online_fa_params;
    EXPECT_EQ(g.defaults.beam_thre, r.defaults);
    EXPECT_EQ(g.find("on_1st_fa")->beam_thre, r.first_value);
    EXPECT_EQ(g.find("on_2nd_fa")->beam_thre, r.second_value);
    if (r.rc)
      EXPECT_NE(log.text().find("decinvoke::cfghelper::reg_cfg_var1 cannot find cfg \"on_2nd_fa\" - \"beam_thre\""),
                std::string::npos);
  }
}

TEST(DecinvokeConfig, InstancesAreHandledInByteOrder) {
  // The key only in the section of the instance listed first: the byte-order first instance
  // ("off_1stfa_after_adp") is handled before it and fails the load.
  struct row {
    const char* group;
    const char* key;
    const char* given;
    const char* failing;
  } rows[] = {
      {"offline_fa", "using_beam_module", "off_1stfa_before_adp", "off_1stfa_after_adp"},
      {"offline_fa", "using_beam_module", "off_1stfa_after_adp", "off_1stfa_before_adp"},
      {"offline_rec", "using_fa_module", "off_1strec_after_adp", "off_1strec_before_adp"},
      {"offline_rec", "using_fa_module", "off_1strec_before_adp", "off_1strec_after_adp"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.group) + " " + r.given);
    pexapi_test::test_log log;
    units u(without(decinvoke_test::shipped_unit_text(), r.group, r.key));
    put_item(&u.common, r.given, r.key, "given");
    EXPECT_EQ(u.load(), 23);
    const std::string line =
        std::string("reg_cfg_var1 cannot find cfg \"") + r.failing + "\" - \"" + r.key + "\"";
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
  }
}

TEST(DecinvokeConfig, EveryShippedKeyIsRequired) {
  // Each key line of the shipped unit removed in turn: the load fails with 23 naming it (for an
  // instance group, the first instance in byte order).
  const std::string text = decinvoke_test::shipped_unit_text();
  const std::map<std::string, std::string> first_instance = {{"online_fa", "on_1st_fa"},
                                                             {"offline_fa", "off_1stfa_after_adp"},
                                                             {"online_rec", "on_1st_rec"},
                                                             {"offline_rec", "off_1strec_after_adp"}};
  // Keys that an instance's own section gives (an override): the group's line is then needed only
  // by the other instances, and the instance's own line by none.
  const std::map<std::string, std::string> second_instance = {{"online_rec", "on_2nd_rec"}};
  std::set<std::string> overridden;  // "instance\\key"
  {
    std::istringstream scan(text);
    std::string line, section;
    while (std::getline(scan, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        section = line.substr(1, line.find(']') - 1);
        continue;
      }
      if (section == "on_1st_rec") overridden.insert(section + "\\" + line.substr(0, line.find(" =")));
    }
  }
  std::istringstream in(text);
  std::string line, section;
  int keys = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const std::string key = line.substr(0, line.find(" ="));
    SCOPED_TRACE(section + "\\" + key);
    pexapi_test::test_log log;
    units u(without(text, section, key));
    if (overridden.count(section + "\\" + key)) {
      EXPECT_EQ(u.load(), 0);  // the group's value applies
      continue;
    }
    EXPECT_EQ(u.load(), 23);
    auto it = first_instance.find(section);
    std::string named = it == first_instance.end() ? section : it->second;
    if (overridden.count(named + "\\" + key)) named = second_instance.at(section);
    const char* form = named.find('\\') == std::string::npos ? "reg_cfg_var1" : "reg_cfg_var2";
    EXPECT_NE(log.text().find(std::string("decinvoke::cfghelper::") + form + " cannot find cfg \"" + named +
                              "\" - \"" + key + "\""),
              std::string::npos);
    ++keys;
  }
  EXPECT_GT(keys, 0);
}

}  // namespace
