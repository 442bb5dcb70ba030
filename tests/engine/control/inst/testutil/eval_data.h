#pragma once
// Tests only: the evaluation data manager of the data-manager module and that module joined into
// this program's module ring (tools/fake_data_mngr), with a foundry that makes one manager per
// request (refuse makes it hand out none; live holds what is handed out).
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/module.h"
#include "engine/framework/text.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace inst_test {

using eval_data = eva_data_mgr;
using eval_data_foundry = fake_dm::foundry;

// Links the in-process "data_mngr" module into the ring once (after the main module); returns its
// foundry.
inline eval_data_foundry& data_module() {
  static fake_dm::in_process_module* module = new fake_dm::in_process_module(scom::main_module());
  return module->objects();
}

}  // namespace inst_test
