#pragma once
// Tests only: the exception-checking module's configuration over in-memory units (a full unit of
// the test's own thresholds as the own unit, an empty module section, the shipped read_sentence
// category's "module\common" as the category section), the package "en" with the test's SVM
// models, and an evaluation tree whose current item has a task paper, a recognised paper (root
// with rejection features), a result node and, on request, an audio-quality result.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/checks/exceptcheck/submod_data.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/exception.h"
#include "engine/res/models/svm_res.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace exceptcheck_test {

using submod_test::unit_at;

// Every section the reader needs; the thresholds are the tests' own.
inline const char* const k_units_text = R"([exceptcheck\sub_module]
value = abnormal_reading
[exceptcheck\abnormal_reading]
strategy = stra_nonsense_base
[exceptcheck\abnormal_reading\stra_nonsense_base]
svm_res = rej_svm
ppr_svm_res = ppr_svm
svm_threshold = 0
is_check_read_title = false
answer_hit_threshold = 0.5
title_hit_threshold = 0.6
[exceptcheck\abnormal_reading\stra_nonsense_2_svm]
svm_res = rej_svm
svm_res_2 = rej_svm_2
ppr_svm_res = ppr_svm
ppr_svm_res_2 = ppr_svm_2
svm_threshold = 0
svm_threshold_2 = 0
is_check_read_title = false
answer_hit_threshold = 0.5
title_hit_threshold = 0.6
[exceptcheck\abnormal_reading\stra_nonsense_vsm_svm]
svm_res = rej_svm
ppr_svm_res = ppr_svm
vsm_svm_name = vsm
svm_threshold = 0
vsm_svm_threshold = 0.5
[exceptcheck\abnormal_reading\stra_decline_base]
min_snr = 10
min_energy = 0
min_speech_energy = 30
min_cutrate = 2
[exceptcheck\abnormal_reading\stra_nonsense_antikeywords]
keywords_hit_threshold = 0.5
antikeywords_hit_threshold = 0.9
[exceptcheck\abnormal_reading\stra_distance]
distance_thr = 0.9
rec_paper_name = dist_paper
)";

struct units : submod_test::module_units<cfghelper_exceptcheck> {
  units() : module_units(k_units_text, "test\\exceptcheck", "exceptcheck", "exceptcheck.cfu") {}
};

// A linear SVM model over the named features: each feature standardised with mean 0 and scale 1,
// one support vector of weights, rho 0, so the decision value is the weighted sum.
inline std::string linear_svm(const std::vector<std::pair<std::string, float>>& weights) {
  std::string names = "ftrname =", mean = "max =", scale = "min =", sv = "1";
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::string at = " " + std::to_string(i + 1) + ":";
    names += at + weights[i].first;
    mean += at + "0";
    scale += at + "1";
    sv += at + std::to_string(weights[i].second);
  }
  return "kernel_type = 0\n" + names + "\n" + mean + "\n" + scale + "\nthreshold = 0\n" + sv + "\n";
}

// The package "en" of the tests' models, published to the score computation's lookup; resources
// made from papers are held by the package.
struct models {
  models() {
    en.make_typed = [](const char*, int) { return std::make_unique<sres::svm_res>(); };
    mngr.packages = {&en};
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  }
  ~models() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }
  models(const models&) = delete;
  models& operator=(const models&) = delete;

  sres::svm_res* svm(const std::string& name, const std::string& text) {
    auto r = std::make_unique<sres::svm_res>();
    r->load_from_text_content(text.c_str());
    r->set_name(name.c_str());
    r->set_package(&en);
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
    return static_cast<sres::svm_res*>(owned.back().get());
  }

  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
};

// The evaluation tree of one item with the nodes every strategy reads.
class tree_world : public submod_test::tree_world {
 public:
  tree_world() {
    task = hang_tree("NODE_PAPER");
    rec = hang_tree("rec_paper");
    make_node("NODE_RESULT");
    put_named_list(&heap, rec->get_root(), "rej_eftr", &rej);
  }

  DOMElement* rec_root() { return rec->get_root(); }
  // The exception object hung on a node, or null.
  TException* exception_on(DOMElement* node) {
    TException* ex = nullptr;
    return node && get_exception_attr(node, &ex) == 0 ? ex : nullptr;
  }
  // A new exception object of that code hung on a node.
  TException* hang_exception(DOMElement* node, int code) {
    exceptions.push_back(std::make_unique<TException>());
    exceptions.back()->set_code(code, true);
    put_exception_attr(&heap, node, exceptions.back().get());
    return exceptions.back().get();
  }
  // The audio-quality result as the content of "NODE_AUDIO_INFO".
  tonal_ns::tonal_list* audio(const tonal_ns::tonal_list& items) {
    tonal.push_back(std::make_unique<tonal_ns::tonal_list>(items));
    put_slot_data(&heap, make_node("NODE_AUDIO_INFO"), &tree, tonal.back().get());
    return tonal.back().get();
  }
  // A text attribute of a node ("" when absent).
  std::string text(DOMElement* node, const char* name) {
    std::string out;
    return node && get_private_attr_text(name, node, &out) == 0 ? out : std::string();
  }

  paper_info_mgr* task = nullptr;
  paper_info_mgr* rec = nullptr;
  eftr::score_list rej;
  std::vector<std::unique_ptr<TException>> exceptions;
  std::vector<std::unique_ptr<tonal_ns::tonal_list>> tonal;
};

// Configuration, models, tree and the record over them (the module's pools are the test's).
struct world {
  world() {
    load_rc = u.load();
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_pools = &pools;
  }
  void feature(const std::string& name, float value) { t.rej.push_back({name, {value, true}}); }

  int load_rc = 0;
  units u;
  models m;
  tree_world t;
  heap_mgr pools;
  exceptcheck::submod_data d;
};

}  // namespace exceptcheck_test
