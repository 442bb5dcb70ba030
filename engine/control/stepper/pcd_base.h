#pragma once
// The bookkeeping every step procedure shares: its lock (made and deleted with it), the finished
// flag, and the callback with its context that the procedure hands to its modules.

#include "engine/control/ifaces/pcd_if.h"

namespace pcd {

class pcd_base : public procedure_i {
 public:
  pcd_base() = default;
  ~pcd_base() override = default;
  pcd_base(const pcd_base&) = delete;
  pcd_base& operator=(const pcd_base&) = delete;

  int open() override { return 0; }
  int close() override { return 0; }
  // Finished, no callback, no context.
  int reset() override;
  void set_finished(bool finished) override { finished_ = finished; }
  bool is_finished() override { return finished_; }
  void set_callback(step_callback callback) override { callback_ = callback; }
  void set_callback_context(void* context) override { context_ = context; }
  int reserved_14(int, int, int) override { return 0; }

 protected:
  bool finished_ = true;
  step_callback callback_ = nullptr;
  void* context_ = nullptr;
};

// The step procedure's own interface layer.
class stepper_i : public pcd_base {};

}  // namespace pcd
