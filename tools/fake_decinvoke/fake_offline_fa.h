#pragma once
// The decoding module's recognition-paper stand-in (row "fa_rec_paper" of the sub-module table)
// until the whole-item recogniser exists: it decodes nothing. Its ready is the base's; its
// final_run writes a recognition paper from the item's paper tree (the paper's sentences and
// words, each word with its "content", "dp_message" 0 and times spread evenly over the item's
// MFCC frames, the last word ending at the last frame) and adds it to the shared record's
// recognition trees as the recognisers do (update_worked_data). The tree is the sub-module's own,
// made anew at every final_run and kept until the next one or the sub-module's end, so the
// evaluation tree that hangs it can still write it out.
#include "engine/decode/decinvoke/sub_module_base.h"

class paper_info_mgr_i;

namespace fake_decinvoke {

class fake_offline_fa : public decinvoke::sub_module_base {
 public:
  explicit fake_offline_fa(const char* name) : sub_module_base(name) {}
  ~fake_offline_fa() override;

  // 0 with the paper written and added; 0x80000000 "FAIL" without a record, data manager, MFCC
  // buffer or paper tree object; a tree write's code.
  int final_run(int pass) override;
  // Appends {name, tree, 1, false} to the record's recognition trees: 0, FAIL without a tree.
  int update_worked_data() override;

  paper_info_mgr_i* tree() const { return tree_; }

 private:
  paper_info_mgr_i* tree_ = nullptr;
};

// Installs the stand-in's maker into the factory's "fa_rec_paper" row (once per library).
void install();

}  // namespace fake_decinvoke
