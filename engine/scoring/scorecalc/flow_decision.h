#pragma once
// The flow decision ("flow_decision"): at the end of an evaluation it compares the total scores
// of the rec papers the configuration names (flow_decision\fd_gd or \fd_js: rec_paper_flow1,
// rec_paper_flow2, paths below the current item) with the configured thresholds and, when the
// decision comes out false, clears ATTR_FLOW_FLAG of the item and of the item's children that
// carry one (fd_js also of their children). Other modules read the flag.
//
// The strategy named by flow_decision_strategy ("fd_gd" or "fd_js", exact) is made in init and
// destroyed by clear; ready makes a fresh one (decision true) when none is held, so every
// evaluation of a loaded instance decides. An unsupported name is logged in init and fails
// final_run with 513 "申请内存". A rec paper node or its paper tree that is missing fails the
// decision with 2055 "找不到数据", writing nothing; a missing score counts as 0.
#include <memory>

#include "engine/scoring/scorecalc/sub_module_base.h"

namespace scorecalc {

class decision_strategy_i {
 public:
  virtual ~decision_strategy_i() = default;             // 0
  virtual int init() = 0;                               // 1
  virtual void set_submod_data(submod_data* data) = 0;  // 2
  virtual int do_decision() = 0;                        // 3
  virtual int fini() = 0;                               // 4
};

class decision_strategy_base : public decision_strategy_i {
 public:
  int init() override { return 0; }
  void set_submod_data(submod_data* data) override { submod_data_ = data; }
  int do_decision() override { return 0; }
  int fini() override { return 0; }

  bool decision_flag() const { return decision_flag_; }

 protected:
  submod_data* submod_data_ = nullptr;
  bool decision_flag_ = true;
};

// Judges by the total scores alone; clears the flags of the item and its direct children.
class fd_gd : public decision_strategy_base {
 public:
  int do_decision() override;
};

// Also weighs the listening score of the evaluation tree's root; clears the flags two levels
// below the item.
class fd_js : public decision_strategy_base {
 public:
  int do_decision() override;
};

// The strategy of that name with its decision true, or null (an unsupported name is logged when
// log_unsupported is set).
std::unique_ptr<decision_strategy_i> make_decision_strategy(const char* name, bool log_unsupported);

class flow_decision : public sub_module_base {
 public:
  flow_decision() : sub_module_base("flow_decision") {}
  ~flow_decision() override;

  int init() override;
  int fini() override;
  int reset() override { return 0; }
  int clear() override;
  int ready() override;
  int run(int) override { return 0; }
  int first_run(int) override { return 0; }
  int final_run(int pass) override;

  decision_strategy_i* strategy() const { return strategy_.get(); }

 private:
  const char* strategy_name() const;

  std::unique_ptr<decision_strategy_i> strategy_;
};

}  // namespace scorecalc
