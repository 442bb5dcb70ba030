#pragma once
// Tests only: the error-detection module's configuration (the shipped detectcalc.cfu as the own
// unit, an empty module section, the shipped read_sentence category's "module\common" as the
// category section), the package "en" with the test's own threshold lists, error lists and SVM
// models, and an evaluation tree whose current item has a task paper, a recognised paper built
// level by level with its attributes, a result node and, on request, amplitude and pitch tracks.
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/submod_data.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/svm_res.h"
#include "engine/scoring/mapping/mapping_strategies.h"
#include "platform/win/file.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace detectcalc_test {

using submod_test::unit_at;

struct units : submod_test::module_units<cfghelper_detectcalc> {
  units() : module_units(submod_test::shipped_cfg_text("detectcalc.cfu"), "own", "detectcalc", "detectcalc.cfu") {}
};

// A linear SVM over n features (each standardised with mean 0 and scale 1): one support vector of
// the weights and rho, so the decision value is the weighted sum minus rho.
inline std::string linear_svm(const std::vector<float>& weights, float rho) {
  std::string names = "ftrname =", mean = "max =", scale = "min =", sv = "1";
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::string at = " " + std::to_string(i + 1) + ":";
    names += at + "f" + std::to_string(i + 1);
    mean += at + "0";
    scale += at + "1";
    sv += at + std::to_string(weights[i]);
  }
  return "kernel_type = 0\n" + names + "\n" + mean + "\n" + scale + "\nthreshold = " + std::to_string(rho) + "\n" + sv +
         "\n";
}

// The package "en" of the tests' resources, published to the module's lookup.
struct models {
  models() {
    mngr.packages = {&en};
    map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(&mngr);
  }
  ~models() { map_stg::mapping_stra_ctrl::set_pack_mngr_for_tests(nullptr); }
  models(const models&) = delete;
  models& operator=(const models&) = delete;

  // A list resource from its text lines (the resource files' data lines).
  template <class R>
  R* list(const std::string& name, const std::string& lines) {
    auto r = std::make_unique<R>();
    const std::string path = dir.path() + "/" + name + ".txt";
    testutil::WriteText(path, "[data]\n" + lines);
    if (r->LoadFromTextFile(path.c_str(), false) != 0) return nullptr;
    return static_cast<R*>(hold(name, std::move(r)));
  }
  sres::cost_weight_res* weights(const std::string& name, const std::string& lines) {
    return list<sres::cost_weight_res>(name, lines);
  }
  sres::err_list_res* errors(const std::string& name, const std::string& lines) {
    return list<sres::err_list_res>(name, lines);
  }
  sres::svm_res* svm(const std::string& name, const std::string& text) {
    auto r = std::make_unique<sres::svm_res>();
    r->load_from_text_content(text.c_str());
    return static_cast<sres::svm_res*>(hold(name, std::move(r)));
  }
  sres::SRes_Resource* hold(const std::string& name, std::unique_ptr<sres::SRes_Resource> r) {
    r->set_name(name.c_str());
    r->set_package(&en);
    en.resources[name] = r.get();
    owned.push_back(std::move(r));
    return owned.back().get();
  }

  testutil::ScratchDir dir{"/tmp/detectcalc_testXXXXXX"};
  fake_res::pack en{"en"};
  fake_res::pack_mngr mngr;
  std::vector<std::unique_ptr<sres::SRes_Resource>> owned;
};

// One attribute of a node: an integer, a float or a text.
using value = std::variant<std::int32_t, float, std::string>;
using attrs = std::initializer_list<std::pair<const char*, value>>;

// The evaluation tree of one item: task paper, recognised paper "rec_paper" (root, then levels
// made by the helpers), result node.
class tree_world : public submod_test::tree_world {
 public:
  tree_world() {
    task = hang_tree("NODE_PAPER");
    rec = hang_tree("rec_paper");
    make_node("NODE_RESULT");
  }

  DOMElement* add(DOMElement* parent, const char* level, attrs values) {
    DOMElement* n = rec->create_child(parent, -1, level, 1, 1, 1);
    set(n, values);
    return n;
  }
  DOMElement* sentence(attrs values = {}) { return add(rec->get_root(), "sentence", values); }
  void set(DOMElement* n, attrs values) {
    for (const auto& [name, v] : values) {
      if (const auto* i = std::get_if<std::int32_t>(&v))
        put_heap_value(&heap, name, n, *i, 0x101);
      else if (const auto* f = std::get_if<float>(&v))
        put_heap_float(&heap, n, name, *f, 0x101);
      else
        put_heap_string(&heap, std::get<std::string>(v).c_str(), n, name, 0x101);
    }
  }
  std::int32_t int_of(DOMElement* n, const char* name, std::int32_t fallback = -999) {
    std::int32_t v = fallback;
    get_private_attr_int(nullptr, n, name, &v, false);
    return v;
  }
  float float_of(DOMElement* n, const char* name, float fallback = -999.0f) {
    float v = fallback;
    get_private_attr_float(name, n, nullptr, &v);
    return v;
  }
  // Frame amplitudes at NODE_WAV_AMPLITUDE.
  void amplitudes(const std::vector<std::int32_t>& a) { put_list("NODE_WAV_AMPLITUDE")->assign(a.begin(), a.end()); }
  // A pitch track (one value per frame) at NODE_PITCH.
  feature_buffer<float>* pitch_track(const std::vector<float>& pitch) {
    drop_node("NODE_PITCH");
    track = std::make_unique<feature_buffer<float>>();
    track->set_dims(1, 3, 24000);
    for (float p : pitch) {
      const float frame[3] = {p, 0.0f, 0.0f};
      track->write(frame, sizeof frame);
    }
    put_slot_data(&heap, make_node("NODE_PITCH"), &tree, track.get());
    return track.get();
  }

  paper_info_mgr* task = nullptr;
  paper_info_mgr* rec = nullptr;
  std::unique_ptr<feature_buffer<float>> track;
};

// The engine's configuration with its home in a scratch folder, published while the object lives:
// the module's debug files go below it.
struct scratch_home {
  scratch_home() {
    conf.set_home(home.path().c_str());
    *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf);
  }
  ~scratch_home() { *pexa::get_srconf() = nullptr; }
  scratch_home(const scratch_home&) = delete;
  scratch_home& operator=(const scratch_home&) = delete;
  // This thread's debug folder of the module.
  std::string debug_folder() {
    char sub[40];
    std::snprintf(sub, sizeof sub, "detectcalc_0x%lx", static_cast<unsigned long>(pthread_self()));
    return win::NormalizePath(std::string(conf.log_folder()) + "/" + sub);
  }
  testutil::ScratchDir home{"/tmp/detectcalc_home_XXXXXX"};
  cfg::srconf conf;
};

// Configuration, models, tree and the record over them (the module's pools are the test's).
struct world {
  world() {
    load_rc = u.load();
    d.cfg = &u.cfg;
    d.data_mgr = &t.tree;
    d.attr_pools = &pools;
  }
  int load_rc = 0;
  units u;
  models m;
  tree_world t;
  heap_mgr pools;
  detectcalc::submod_data d;
};

}  // namespace detectcalc_test
