#pragma once
// The abnormal-reading check ("abnormal_reading"), the working sub-module of the exception check.
// It owns the strategies named by "abnormal_reading\strategy" (in list order; a name listed twice
// makes two strategies) and runs every step over them in order, stopping at the first failure.
//
// - ready: the item's "NODE_RESULT" (none: -1); its "ATTR_EXCEPTION" becomes this evaluation's
//   exception object, else a new one is taken from the module's pools (none: -1); then every
//   strategy's ready.
// - final_run: every strategy's final_run, then update_recpaper_except (the recognised paper's
//   root: its own exception merged in, not forced; then "ATTR_EXCEPTION" and the int
//   "except_info" of the merged code written there) and out_to_tree ("ATTR_EXCEPTION" on
//   "NODE_RESULT"; -1 without it, after the paper was updated).
// - init: the strategies of the list (none listed: 23 "无效配置"; an unknown name: 23); each gets
//   the record and its init.
// - fini: every strategy's fini (kept until the sub-module goes). reset touches nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/checks/exceptcheck/stra.h"
#include "engine/checks/exceptcheck/sub_module_base.h"

namespace exceptcheck {

class abnormal_reading : public sub_module_base {
 public:
  abnormal_reading();
  ~abnormal_reading() override;

  int init() override;
  int fini() override;
  int ready() override;
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  // Makes the strategy of that name and appends it to list: 0, or 23 for an unknown name.
  virtual int get_exceptcheck_strategy(const std::string& name, std::vector<std::unique_ptr<stra_i>>* list);

  const std::vector<std::unique_ptr<stra_i>>& strategies() const { return strategies_; }

 private:
  void update_recpaper_except();
  int out_to_tree();

  std::string strategy_list_;
  std::vector<std::unique_ptr<stra_i>> strategies_;
};

}  // namespace exceptcheck
