#pragma once
// What the engine's modules use of the data-manager module "data_mngr": the evaluation data tree
// (eva_data_mgr_i), the paper information tree (paper_info_mgr_i) and the module's interface
// foundry. The module publishes its foundry as "shmod_if_foundry"; callers reach it by the
// module's name through the module ring and never create the trees themselves.
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"

namespace scom {
// The interface foundry of module "data_mngr": create makes a new object on every call and hands
// it out as the interface its name publishes ("paper_info_mgr", "eva_data_mgr", "path_tree_mngr",
// "si_xml_parser"); release destroys an object it made under that name. 0, or -1 for an unknown
// name or an object it did not make.
class data_mngr_foundry_i {
 public:
  virtual int create(const char* name, void** out) = 0;       // 0
  virtual int release(const char* name, void* object) = 0;    // 1

 protected:
  ~data_mngr_foundry_i() = default;
};
}  // namespace scom
