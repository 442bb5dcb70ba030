#pragma once
// Tests only: the speech-processing module in a test program: the program as module "main", the
// shipped unit "speechproc" (read from the source tree) as the module-section unit, an empty
// common unit below a category unit (sections "module\speechproc" and "module\common" for the
// step procedure), and an evaluation tree whose current item gets audio and result nodes on
// request. journal_speech is the module over scripted sub-modules whose ready is the bare
// sub-module's, so that a test driving it through the step procedure sees their steps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "engine/data/audio_buffer.h"
#include "engine/speech/module/speech_processing.h"
#include "tests/engine/speech/submodules/testutil/scripted_submods.h"

namespace speech_test {

inline std::string shipped_unit_text() { return submod_test::shipped_cfg_text("speechproc.cfu"); }

// Puts an item into the child of unit at a "\\"-separated path, made as needed.
inline void put_item(cfgunit_ini* unit, const std::string& path, const std::string& key, const std::string& value) {
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = path.find('\\', start);
    unit = unit->add_child_unit(path.substr(start, cut == std::string::npos ? cut : cut - start), 0);
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  unit->put_item(key, value, 0);
}

// The script every journal_speech records into, and the last one made.
inline script& journal() {
  static script s;
  return s;
}

class journal_speech : public speechproc::speech_processing {
 public:
  journal_speech()
      : speech_processing(scripted_proxy(&journal())) {
    made() = this;
  }
  ~journal_speech() override {
    if (made() == this) made() = nullptr;
  }
  static journal_speech*& made() {
    static journal_speech* made = nullptr;
    return made;
  }
};

class journal_mngr final : public pexa::module_mngr_base<journal_speech> {
 public:
  journal_mngr() { init(1024); }
};

class world : public submod_test::tree_world {
 public:
  world() {
    shipped_.reset(new cfgunit_ini_root());
    cfgunit_ini::parse_text(shipped_.get(), shipped_unit_text(), 0, "speechproc", "speechproc.cfu");
    own = static_cast<cfgunit_ini*>(shipped_->find_child("speechproc"));
    cfgunit_ini* module = category.add_child_unit("module", 0);
    section = module->add_child_unit("speechproc", 0);
    common = module->add_child_unit("common", 0);
    section->copy_to("", own);
  }

  // Sets an item of the common unit (it overrides the shipped values).
  void set_common(const std::string& section_path, const std::string& key, const std::string& value) {
    put_item(common, section_path, key, value);
  }
  // An audio buffer of the tree's pools as the content of the item's node name.
  audio_buffer* put_audio(const char* name) {
    audio_buffer* buffer = nullptr;
    alloc_pooled(&heap, &buffer);
    put_audio_buffer(&heap, make_node(name), buffer);
    return buffer;
  }
  // Both audio nodes with content and the result node.
  void put_item_audio() {
    put_audio("NODE_ORI_WAV");
    put_audio("NODE_WORKED_WAV");
    make_node("NODE_RESULT");
  }
  // Both audio nodes holding the same samples, and the result node.
  void put_item_samples(const std::int16_t* samples, std::size_t count) {
    put_item_audio();
    for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
      audio_buffer* b = nullptr;
      get_slot_data(static_cast<eva_data_mgr_i*>(&tree), node(name), &b);
      b->write(samples, static_cast<std::uint32_t>(count * 2));
    }
  }
  // A module over the shipped unit (as module-section unit) and the common unit, on the tree.
  std::unique_ptr<speechproc::speech_processing> make_module() {
    auto m = std::make_unique<speechproc::speech_processing>();
    m->set_cfg_units(section, common);
    m->set_data(static_cast<eva_data_mgr_i*>(&tree));
    return m;
  }

  std::unique_ptr<cfgunit_ini_root> shipped_;
  cfgunit_ini* own = nullptr;  // the shipped unit
  cfgunit_ini category{"cat", nullptr};
  cfgunit_ini* section = nullptr;
  cfgunit_ini* common = nullptr;
};

}  // namespace speech_test
