// The recognition paper of an evaluated instance, as the road tests read it: the instance's data
// trees through the controller ring, the current item's "rec_paper" node and its paper tree.
#pragma once

#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"

namespace pexapi_test {

// Null when any step is missing (no controller, instance, item or recognition paper yet).
inline paper_info_mgr_i* rec_paper_of(HPXEINST h) {
  auto* ctl = static_cast<pexa::pexactlr_i*>(ring_interface("pexactlr"));
  pexa::pexainst_i* inst = ctl ? ctl->get_inst(h) : nullptr;
  eva_data_mgr_i* data = inst ? inst->data_mgr() : nullptr;
  DOMElement* item = data ? data->current_item() : nullptr;
  DOMElement* node = item ? data->find_by_path("rec_paper", item) : nullptr;
  return node ? data->get_paper_info(node) : nullptr;
}

}  // namespace pexapi_test
