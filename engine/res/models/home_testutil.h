#pragma once
// Tests of relative resource file names: the engine home set to one folder and the current
// folder moved to another for the life of the object, both restored afterwards.
#include <climits>
#include <string>
#include <unistd.h>

#include "engine/framework/srconf.h"

namespace sres::test {

class home_elsewhere {
 public:
  home_elsewhere(const std::string& home, const std::string& cwd) : old_home_(cfg::srconf::instance().home()) {
    cfg::srconf::instance().set_home(home.c_str());
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf)) old_cwd_ = buf;
    moved_ = ::chdir(cwd.c_str()) == 0;
  }
  ~home_elsewhere() {
    if (!old_cwd_.empty() && ::chdir(old_cwd_.c_str()) != 0) old_cwd_.clear();
    cfg::srconf::instance().set_home(old_home_.c_str());
  }
  bool moved() const { return moved_; }

 private:
  std::string old_home_, old_cwd_;
  bool moved_ = false;
};

}  // namespace sres::test
