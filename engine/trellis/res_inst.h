#pragma once
// The Trellisres handle: one dictionary, language model and lexicon tree over one acoustic
// model and phone table, with a ready flag per resource (whether its last read or load worked).
#include <cstdint>
#include <memory>

#include "engine/trellis/lex_net.h"
#include "engine/trellis/lm_dict.h"
#include "engine/trellis/lm_mode.h"
#include "engine/trellis/trvd_types.h"

struct ResInst {
  std::unique_ptr<trellisres::LmDict> dict;
  std::unique_ptr<trellisres::LmMode> lm;
  std::unique_ptr<trellisres::LexNet> tree;
  const trvd::AcModel* ac = nullptr;
  const trvd::AcPhoneTable* phones = nullptr;
  uint8_t dict_ready = 0;
  uint8_t lm_ready = 0;
  uint8_t tree_ready = 0;
};

namespace trellisres {

// A handle with an LmDict over the phone table, an empty LmMode and LexNet and all flags
// clear; null when out of memory.
ResInst* res_inst_new(const trvd::AcModel* ac, const trvd::AcPhoneTable* phones);
// Destroys the LexNet, the LmMode, the LmDict and the handle.
void res_inst_delete(ResInst* h);

}  // namespace trellisres
