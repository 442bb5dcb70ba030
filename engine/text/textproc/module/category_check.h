#pragma once
// The category check of a run: a checker that the paper's elements fit its paper type. Until the
// type-specific checkers arrive, the strategy holds the base checker for every paper type, which
// checks nothing.
#include "engine/data/datatrees/paper_info_mgr_i.h"

namespace textproc {

class parser_base;

class category_checker_i {
 public:
  virtual ~category_checker_i() = default;
  virtual int init() = 0;
  virtual int process() = 0;
  virtual int fini() = 0;
  virtual void set_parser(parser_base* context) = 0;
  virtual void set_paper_info(paper_info_mgr_i* tree) = 0;
};

class category_checker_base : public category_checker_i {
 public:
  int init() override { return 0; }
  int process() override { return 0; }
  int fini() override { return 0; }
  void set_parser(parser_base* context) override { context_ = context; }
  void set_paper_info(paper_info_mgr_i* tree) override { tree_ = tree; }

 protected:
  parser_base* context_ = nullptr;
  paper_info_mgr_i* tree_ = nullptr;
};

class category_check_strategy {
 public:
  explicit category_check_strategy(int /*paper_type*/) : checker_(new category_checker_base()) {}
  virtual ~category_check_strategy() { delete checker_; }
  category_check_strategy(const category_check_strategy&) = delete;
  category_check_strategy& operator=(const category_check_strategy&) = delete;
  virtual int init() { return checker_ ? checker_->init() : 0; }
  virtual int process() { return checker_ ? checker_->process() : 0; }
  // Finishes the checker and deletes it.
  virtual int fini() {
    const int rc = checker_ ? checker_->fini() : 0;
    delete checker_;
    checker_ = nullptr;
    return rc;
  }
  virtual void set_parser(parser_base* context) {
    if (checker_) checker_->set_parser(context);
  }
  virtual void set_paper_info(paper_info_mgr_i* tree) {
    if (checker_) checker_->set_paper_info(tree);
  }

 private:
  category_checker_i* checker_;
};

}  // namespace textproc
