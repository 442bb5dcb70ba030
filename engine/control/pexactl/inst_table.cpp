#include "engine/control/pexactl/inst_table.h"

#include <atomic>

namespace pexa {
namespace {

std::atomic<instance_maker>& maker_cell() {
  static std::atomic<instance_maker> cell{nullptr};
  return cell;
}

}  // namespace

void set_instance_maker(instance_maker maker) { maker_cell().store(maker); }

instance_maker current_instance_maker() { return maker_cell().load(); }

inst_entry::inst_entry() {
  if (instance_maker maker = maker_cell().load()) made_ = maker();
}

inst_entry::~inst_entry() { delete made_.inst; }

}  // namespace pexa

namespace se_inst_mngr {

table& instance() {
  static table object;
  return object;
}

}  // namespace se_inst_mngr
