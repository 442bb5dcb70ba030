#pragma once
// Tests only: a text-processing module object in a test program: the program as module "main"
// with a published package manager (package "en") and path configuration (home in a scratch
// folder, logs in its "log"), the data-manager module in-process, an evaluation tree whose
// current item carries a NODE_PAPER node, and the module's units holding every key.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "tests/engine/data/datatrees/testutil/in_process_module.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "tests/engine/text/paper/testutil/main_module.h"
#include "engine/text/textproc/module/text_proc.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace textproc_test {

// The module's keys with working values, in reading order.
struct key {
  const char* section;
  const char* name;
  const char* value;
};
inline constexpr key k_keys[] = {
    {"param", "engine_type", "EN"},
    {"param", "parser_type", "pt_sentence"},
    {"param", "is_md5_check", "false"},
    {"param", "is_save_std_paper", "false"},
    {"param\\pt_necessary_node", "pt_content", "content"},
    {"param\\pt_necessary_node", "pt_choice", "content|keywords"},
    {"param\\pt_necessary_node", "pt_select", "choice|keywords"},
    {"param\\pt_necessary_node", "pt_word", "word"},
    {"param\\pt_necessary_node", "pt_topic", "topic"},
    {"param\\pt_map", "pt_user", "read_sentence|read_chapter|read_word"},
    {"param\\pt_map", "pt_engine", "pt_sentence|pt_content|pt_word"},
    {"node", "max_widechar_percent", "30"},
    {"node", "max_unknown_percent", "30"},
    {"node\\word", "is_styma_on", "false"},
    {"node\\content", "is_styma_on", "false"},
    {"node\\content", "is_comma_split_sent", "1"},
    {"node\\choice", "is_styma_on", "false"},
    {"node\\topic", "is_styma_on", "false"},
    {"node\\vocabulary", "is_need_syll", "false"},
    {"node\\content_cn", "is_triphone", "false"},
    {"node\\content_cn", "dict_res", "dict_cn"},
    {"node\\content_cn", "pinyin_res", "pinyin_cn"},
};

// A unit path below unit, made as needed ("a\b").
inline cfgunit_ini* unit_at(cfgunit_ini* unit, const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t cut = path.find('\\', start);
    const std::string part = path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    cfgunit_ini* child = static_cast<cfgunit_ini*>(unit->find_child(part.c_str()));
    unit = child ? child : unit->add_child_unit(part, 0);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return unit;
}

class world {
 public:
  world() : dir_("/tmp/vek-textproc-XXXXXX") {
    paper_test::main_module();
    // One package manager for the process: the engine caches the published one.
    static fake_res::pack pack{"en"};
    static fake_res::pack_mngr packs{&pack};
    paper_test::publish("SRes_Pack_Mngr", static_cast<sres::SRes_Pack_Mngr*>(&packs));
    ::mkdir((dir_ / "log").c_str(), 0755);
    ::mkdir((dir_ / "cfg").c_str(), 0755);
    conf_.set_home(dir_.path().c_str());
    paper_test::publish("srconf", static_cast<cfg::srconf_i*>(&conf_));
    *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf_);
    for (const key& k : k_keys) set(own, k.section, k.name, k.value);
    cfgunit_ini* res = unit_at(common, "res");
    for (const char* name : {"hmm_res", "hmm_res_study_part", "is_calc_edit_dist", "hmm_dict"}) res->put_item(name, "x", 0);
    res->put_item("package", "en", 0);
    cfgunit_ini* flow = unit_at(common, "flow_msg");
    for (const char* name : {"ac_ftr_name", "rec_paper_name", "user_model_name", "resplit_rec_paper_name", "is_output_str"})
      flow->put_item(name, "x", 0);
    data = static_cast<eva_data_mgr_i*>(scom::data_mngr_create("eva_data_mgr"));
    DOMElement* root = nullptr;
    data->create_root("eval", &root, &heap);
    const char* items[] = {"eval\\item"};
    data->set_items(items, 1);
    data->select_item(0);
  }
  ~world() {
    module.reset();
    scom::data_mngr_release("eva_data_mgr", data);
    *pexa::get_srconf() = nullptr;
    log_release();
  }
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  static void set(cfgunit_ini* unit, const char* section, const char* name, const char* value) {
    cfgunit_ini* at = unit_at(unit, section);
    at->put_item(name, value, 0);
  }
  // Opens the module log in the scratch folder (every level).
  std::string open_log() {
    const std::string settings = dir_ / "cfg/log.ini", file = dir_ / "log/textproc.log";
    FILE* f = std::fopen(settings.c_str(), "w");
    std::fprintf(f, "[logger]\nfile = %s\nlevel = 255\nflush = 1\n", file.c_str());
    std::fclose(f);
    Log_Cfg_T base(file.c_str(), "Logging");
    log_cfg_read_section(&base, settings.c_str(), "logger");
    return file;
  }
  std::string log_text() {
    log_release();
    return testutil::ReadText(dir_ / "log/textproc.log");
  }
  // A new module object bound to the units and the evaluation tree.
  textproc::text_proc& make() {
    module = std::make_unique<textproc::text_proc>();
    module->set_cfg_units(own, common);
    module->set_data(data);
    return *module;
  }
  // The current item's NODE_PAPER with bytes as its paper.
  void put_paper(const std::string& bytes) {
    DOMElement* item = data->current_item();
    if (DOMElement* old = data->find_by_path("NODE_PAPER", item)) data->delete_node(&old);
    DOMElement* node = data->create_by_path("NODE_PAPER", item, 1, 0, 0);
    paper_ = bytes;
    set_test_paper(&heap, node, data, paper_.data());
    set_ref_attr(node, "content_size", static_cast<std::int32_t>(paper_.size()), 0x101, &heap);
  }
  DOMElement* paper_node() { return data->find_by_path("NODE_PAPER", data->current_item()); }
  std::string folder() const { return dir_.path(); }

  heap_mgr heap;
  cfgunit_ini category{"cat", nullptr};
  cfgunit_ini* own = unit_at(&category, "module\\textproc");
  cfgunit_ini* common = unit_at(&category, "module\\common");
  eva_data_mgr_i* data = nullptr;
  std::unique_ptr<textproc::text_proc> module;

 private:
  testutil::ScratchDir dir_;
  datatrees_test::in_process_module dm_;
  cfg::srconf conf_;
  std::string paper_;
};

}  // namespace textproc_test
