#pragma once
// Tests only: a sub-module factory whose products are scripted. Every name produces a
// scripted_submod (which records "<name>:<step>" in a shared journal and answers the code set for
// that step, by default 0, or for ready the bare sub-module's answer when the script asks for it),
// except the names listed as unknown, which produce nothing. Products
// count their lives, so a test sees that a factory deleted them all.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/speech/submodules/module_proxy.h"
#include "engine/speech/submodules/sub_module_base.h"
#include "engine/speech/submodules/submod_data.h"

namespace speech_test {

struct script {
  std::vector<std::string> journal;
  std::map<std::string, int> answers;  // "<name>:<step>" -> code
  std::set<std::string> unknown;
  std::vector<speechproc::submod_data*> records;  // the record each product was handed, in order
  int alive = 0;
  bool base_ready = false;  // ready answers as the bare sub-module's unless a code is set
};

class scripted_submod : public speechproc::sub_module_base {
 public:
  scripted_submod(std::string name, script* s) : name_(std::move(name)), script_(s) { ++script_->alive; }
  ~scripted_submod() override { --script_->alive; }

  int set_submod_data(speechproc::submod_data* data) override {
    script_->records.push_back(data);
    return sub_module_base::set_submod_data(data);
  }
  int init() override { return step("init"); }
  int fini() override { return step("fini"); }
  int reset() override { return step("reset"); }
  int ready() override { return step("ready", script_->base_ready ? sub_module_base::ready() : 0); }
  int run(int) override { return step("run"); }
  int first_run(int) override { return step("first_run"); }
  int final_run(int) override { return step("final_run"); }
  int clear() override { return step("clear"); }

 private:
  int step(const char* what, int code = 0) {
    const std::string key = name_ + ":" + what;
    script_->journal.push_back(key);
    auto it = script_->answers.find(key);
    return it == script_->answers.end() ? code : it->second;
  }

  std::string name_;
  script* script_;
};

class scripted_factory : public speechproc::speechproc_submod_factory {
 public:
  explicit scripted_factory(script* s) : script_(s) {}
  speechproc::sub_module_i* create(const char* name) override {
    if (script_->unknown.count(name)) return nullptr;
    return new scripted_submod(name, script_);
  }

 private:
  script* script_;
};

inline std::unique_ptr<speechproc::module_proxy> scripted_proxy(script* s) {
  return std::make_unique<speechproc::module_proxy>(std::make_unique<scripted_factory>(s));
}

}  // namespace speech_test
