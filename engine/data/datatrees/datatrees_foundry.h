#pragma once
// The interface foundry of the data-manager module "data_mngr": every create makes a new object
// and every release destroys one, for the names in this order: "paper_info_mgr" (a
// paper_info_mgr_i), "eva_data_mgr" (an eva_data_mgr_i), "path_tree_mngr" (a path_tree_mngr_i) and
// "si_xml_parser" (a si_xml_parser_i). The object is handed out as that interface's pointer. A name outside the table, or an object this foundry did not
// make under that name, gives -1 and changes nothing.
#include <map>

#include "engine/data/heap/data_mngr_if.h"
#include "platform/base/mutex.h"

namespace datatrees {

class foundry final : public scom::data_mngr_foundry_i {
 public:
  foundry() = default;
  foundry(const foundry&) = delete;
  foundry& operator=(const foundry&) = delete;
  ~foundry() = default;

  int create(const char* name, void** out) override;
  int release(const char* name, void* object) override;

  // Objects made and not yet released.
  std::size_t live() const;

 private:
  mutable vek::Mutex lock_;
  std::map<void*, int> made_ GUARDED_BY(lock_);  // object -> row of the table
};

}  // namespace datatrees
