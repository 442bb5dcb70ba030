#pragma once
// The category check of a run: after every element is parsed, the paper must fit its paper type.
// The strategy holds the checker of the type: content and sentence papers, word papers and topic
// papers need their necessary elements; a choice paper also needs every key word in its main text;
// a select paper needs every key-word phrase among its choices, whose numbers become the
// "answer_id" of its keywords element. Other types are not checked.
#include <string>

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
  // Every "|"-separated element name must have been in the paper: 0, or 28693 with the error
  // record {3, 3} naming the first missing one.
  virtual int check_necessary_node(const std::string& names);

 protected:
  parser_base* context_ = nullptr;
  paper_info_mgr_i* tree_ = nullptr;
};

class category_checker_content : public category_checker_base {
 public:
  int process() override;
};

class category_checker_word : public category_checker_base {
 public:
  int process() override;
};

class category_checker_topic : public category_checker_base {
 public:
  int process() override;
};

class category_checker_choice : public category_checker_base {
 public:
  int process() override;
  // Every key word must have been met in the main text: 0, or 28682 with the error record
  // {3, 5} on "keywords" (the missing ones joined by ",").
  int check_keyword_intxt();
};

class category_checker_select : public category_checker_base {
 public:
  int process() override;
  // Each key-word phrase must equal a choice word for word: their numbers become "answer_id" on
  // the keywords element; 28693 for a phrase without its choice or no phrase at all.
  int check_keyword_in_choice();
};

class category_check_strategy {
 public:
  explicit category_check_strategy(int paper_type);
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
