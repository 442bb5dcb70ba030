#pragma once
// The data-manager module "data_mngr" for tests that script its failures: a foundry that hands
// out the module's real trees ("paper_info_mgr", "eva_data_mgr", "path_tree_mngr", a new object
// per request) and can be told to refuse, with the objects it handed out on record; and the
// module joined to a test program's ring without loading a library (in_process_module). Tests
// that need no failures use the module itself (libdatatrees.so, or datatrees_test's
// in_process_module).
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/module.h"

namespace fake_dm {

class foundry final : public scom::data_mngr_foundry_i {
 public:
  int create(const char* name, void** out) override;
  int release(const char* name, void* object) override;

  // Hands out nothing while set.
  bool refuse = false;
  // Objects handed out and not yet taken back.
  std::set<void*> live;
  // How many of them have the interface name.
  int live_count(const char* name);

 private:
  std::mutex lock_;
  std::map<void*, std::string> names_;
};

// The module "data_mngr" inside a test program: a module object joined into the ring right after
// host (the main module when null) that publishes its own foundry; it leaves the ring when it
// goes.
class in_process_module {
 public:
  explicit in_process_module(scom::i_shdll_mod* host = nullptr);
  ~in_process_module();
  in_process_module(const in_process_module&) = delete;
  in_process_module& operator=(const in_process_module&) = delete;

  foundry& objects() { return foundry_; }

 private:
  foundry foundry_;
  scom::shdll_mod<scom::module_of_unknown> module_;
};

}  // namespace fake_dm
