#pragma once
// Tests only: the evaluation data manager of the test data-manager module (tools/fake_data_mngr)
// and that module joined into this program's module ring, with a foundry that makes one manager
// per request (refuse makes it hand out none; live holds what is handed out).
//
// Tree: the root is item 0 and is named after the category; a category the parameter store
// structures into items gets one child node per further item (items 1..n, named like the store's
// atoms). A category the store does not know gets no tree at all.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/control/ifaces/eva_data_if.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/module.h"
#include "engine/framework/text.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace inst_test {

using eval_data = fake_dm::data_mgr;
using eval_data_foundry = fake_dm::foundry;

// Links the in-process "data_mngr" module into the ring once (after the main module); returns its
// foundry.
inline eval_data_foundry& data_module() {
  static fake_dm::in_process_module* module = new fake_dm::in_process_module(scom::main_module());
  return module->objects();
}

}  // namespace inst_test
