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

namespace {

// The table together with the end of the scheduler. The scheduler is made before the table, so
// the process ends it after the table; the table's end first stops the scheduler (waking and
// joining its workers and forgetting its instances) and only then deletes the instances, which
// neither a worker nor the scheduler's own end may touch afterwards.
struct process_table {
  process_table() { pexa::inst_scheduler::instance(); }
  ~process_table() { pexa::inst_scheduler::instance().fini(); }
  process_table(const process_table&) = delete;
  process_table& operator=(const process_table&) = delete;

  table object;
};

}  // namespace

table& instance() {
  static process_table owned;
  return owned.object;
}

}  // namespace se_inst_mngr
