#pragma once
// Tests only: scripted sub-modules for any module built on the sub-module scaffold. Every name a
// scripted_factory is asked for produces a scripted_submod (it records "<name>:<step>" in the
// script's journal, the pass of run, first_run and final_run, and the record it was handed, and
// answers the code set for that step, by default 0, or for ready the module's own base ready when
// the script asks for it; an action set for the step runs first on the record), except the names
// listed as unknown, which produce nothing. Products count their lives, so a test sees that a
// factory deleted them all.
//
// Base is the module's sub_module_base, Factory its sub-module factory.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace submod_test {

template <class Data>
struct script {
  std::vector<std::string> journal;
  std::map<std::string, int> answers;  // "<name>:<step>" -> code
  std::map<std::string, std::function<void(Data&)>> actions;
  std::set<std::string> unknown;
  std::vector<int> passes;     // the arguments of run, first_run and final_run
  std::vector<Data*> records;  // the record each product was handed, in order
  int alive = 0;
  bool base_ready = false;  // ready answers as the module's base unless a code is set
};

template <class Base>
class scripted_submod : public Base {
 public:
  using data_type = typename Base::data_type;

  scripted_submod(const char* name, script<data_type>* s) : Base(name), script_(s) { ++script_->alive; }
  ~scripted_submod() override { --script_->alive; }

  int set_submod_data(data_type* data) override {
    script_->records.push_back(data);
    return Base::set_submod_data(data);
  }
  int init() override { return step("init"); }
  int fini() override {
    Base::fini();
    return step("fini");
  }
  int reset() override { return step("reset"); }
  int clear() override { return step("clear"); }
  int ready() override { return step("ready", script_->base_ready ? Base::ready() : 0); }
  int run(int pass) override { return step("run", 0, pass); }
  int first_run(int pass) override { return step("first_run", 0, pass); }
  int final_run(int pass) override { return step("final_run", 0, pass); }

 private:
  int step(const char* what, int code = 0, int pass = -1) {
    const std::string key = this->name_ + ":" + what;
    script_->journal.push_back(key);
    if (pass >= 0) script_->passes.push_back(pass);
    if (auto a = script_->actions.find(key); a != script_->actions.end() && this->submod_data_)
      a->second(*this->submod_data_);
    auto it = script_->answers.find(key);
    return it == script_->answers.end() ? code : it->second;
  }

  script<data_type>* script_;
};

template <class Base, class Factory>
class scripted_factory : public Factory {
 public:
  using data_type = typename Base::data_type;

  explicit scripted_factory(script<data_type>* s) : script_(s) {}
  typename Factory::product_type* create(const char* name) override {
    if (script_->unknown.count(name)) return nullptr;
    return new scripted_submod<Base>(name, script_);
  }

 private:
  script<data_type>* script_;
};

}  // namespace submod_test
