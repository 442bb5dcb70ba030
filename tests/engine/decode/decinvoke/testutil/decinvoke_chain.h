#pragma once
// The shipped sentence chain (textproc, speechproc, decinvoke, empty, outputctl) run by the step
// procedure in the test program, with the decoding module's shipped unit in the category and the
// flow naming the MFCC frames, the recognition paper and its text form. The package "en" holds the
// staged English model as "hmm_main" for the alignment and the recognition, the staged error list
// as "error_list" and the staged word lists that the paper's vocabulary element reads
// ("not_envoiced_lst", "not_combine_lst"); the rejection scores' set ("hmm_ci", the same model) and
// garbage list ("error_list_rej") are there too.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/decode/decinvoke/decoder_invoking.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/fa_install.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tests/engine/speech/module/testutil/sentence_chain.h"

namespace decinvoke_test {

struct decinvoke_chain {
  decinvoke_chain() {
    decinvoke::install_fa_submods();
    decinvoke::install_rec_submods();
    model = search_test::staged_model();
    auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
    pack = mngr ? static_cast<fake_res::pack*>(mngr->find_package("en")) : nullptr;
    // The staged model also serves the rejection scores (the shipped unit's "hmm_ci").
    if (pack && model) pack->resources["hmm_main"] = pack->resources["hmm_ci"] = model.get();
    for (auto [list, name] : {std::pair{&errors, "error_list"}, std::pair{&rejection, "error_list_rej"}}) {
      sres::sr_res_cfg rc;
      const std::string path = (search_test::staged_dir() / (std::string(name) + ".txt")).string();
      rc.set_file(path.c_str());
      rc.set_mode(sres::res_mode_text);
      EXPECT_EQ(list->load(&rc), 0) << path;
      if (pack) pack->resources[name] = list;
    }
    for (const char* name : k_lists) {
      auto& dict = lists[name];
      dict = std::make_unique<sres::dict_res>();
      sres::sr_res_cfg rc;
      const std::string path = (search_test::staged_dir() / (std::string(name) + ".txt")).string();
      rc.set_file(path.c_str());
      rc.set_mode(sres::res_mode_text);
      EXPECT_EQ(dict->load(&rc), 0) << path;
      if (pack) pack->resources[name] = dict.get();
    }
    EXPECT_EQ(cfgunit_ini::parse_text(&shipped, shipped_unit_text(), 0, "decinvoke", "decinvoke.cfu"), 0);
    textproc_test::unit_at(&s.w.category, "module\\decinvoke")->copy_to("", shipped.find_child("decinvoke"));
    cfgunit_ini* flow = textproc_test::unit_at(s.w.common, "flow_msg");
    flow->put_item("ac_ftr_name", "NODE_WORKED_MFCC", 0);
    flow->put_item("rec_paper_name", "rec_paper", 0);
    flow->put_item("is_output_str", "true", 0);
    cfgunit_ini* res = textproc_test::unit_at(s.w.common, "res");
    res->put_item("hmm_res", "hmm_main", 0);
    res->put_item("hmm_dict", "dict_main", 0);
  }
  int open() {
    s.chain.open();
    s.chain.set_config(&s.w.category);
    const pcd_set flow{{"textproc", "speechproc", "decinvoke", "empty", "outputctl"}, "cat\\module"};
    const int rc = s.chain.load_modules(&flow);
    s.chain.set_data(s.w.data);
    return rc;
  }
  ~decinvoke_chain() {
    if (!pack) return;
    for (const char* name : {"hmm_main", "hmm_ci", "error_list", "error_list_rej"}) pack->resources.erase(name);
    for (auto& entry : lists) pack->resources.erase(entry.first);
  }
  speech_test::sentence_chain s;
  std::unique_ptr<sres::hmm_res> model;
  sres::err_list_res errors;
  sres::err_list_res rejection;
  static constexpr const char* k_lists[] = {"not_envoiced_lst", "not_combine_lst"};
  std::map<std::string, std::unique_ptr<sres::dict_res>> lists;
  fake_res::pack* pack = nullptr;
  cfgunit_ini_root shipped;
  module_test::in_process_step_module<decinvoke::decinvoke_mngr> decinvoke_library{"decinvoke"};
};

}  // namespace decinvoke_test
