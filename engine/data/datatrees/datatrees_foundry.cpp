#include "engine/data/datatrees/datatrees_foundry.h"

#include <cstring>
#include <new>

#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/datatrees/path_tree_mngr.h"
#include "engine/data/datatrees/si_xml_parser.h"

namespace datatrees {

namespace {

enum row : int { row_paper_info = 0, row_eva_data = 1, row_path_tree = 2, row_xml_parser = 3 };
constexpr const char* k_names[] = {"paper_info_mgr", "eva_data_mgr", "path_tree_mngr", "si_xml_parser"};

int row_of(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < static_cast<int>(std::size(k_names)); ++i)
    if (std::strcmp(name, k_names[i]) == 0) return i;
  return -1;
}

// Each object is handed out as the one interface its name publishes.
void destroy(int row, void* object) {
  if (row == row_paper_info)
    delete static_cast<paper_info_mgr_i*>(object);
  else if (row == row_eva_data)
    delete static_cast<eva_data_mgr_i*>(object);
  else if (row == row_path_tree)
    delete static_cast<path_tree_mngr_i*>(object);
  else if (row == row_xml_parser)
    delete static_cast<si_xml_parser_i*>(object);
}

}  // namespace

int foundry::create(const char* name, void** out) {
  const int row = row_of(name);
  if (!out) return -1;
  void* made = nullptr;
  switch (row) {
    case row_paper_info:
      made = static_cast<paper_info_mgr_i*>(new (std::nothrow) paper_info_mgr);
      break;
    case row_eva_data:
      made = static_cast<eva_data_mgr_i*>(new (std::nothrow) eva_data_mgr);
      break;
    case row_path_tree:
      made = static_cast<path_tree_mngr_i*>(new (std::nothrow) path_tree_mngr);
      break;
    case row_xml_parser:
      made = static_cast<si_xml_parser_i*>(new (std::nothrow) si_xml_parser);
      break;
    default:
      return -1;
  }
  if (!made) return -1;
  vek::MutexLock g(lock_);
  made_[made] = row;
  *out = made;
  return 0;
}

int foundry::release(const char* name, void* object) {
  const int row = row_of(name);
  if (row < 0) return -1;
  {
    vek::MutexLock g(lock_);
    auto it = made_.find(object);
    if (it == made_.end() || it->second != row) return -1;
    made_.erase(it);
  }
  destroy(row, object);
  return 0;
}

std::size_t foundry::live() const {
  vek::MutexLock g(lock_);
  return made_.size();
}

}  // namespace datatrees
