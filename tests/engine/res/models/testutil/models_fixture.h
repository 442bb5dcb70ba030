#pragma once
// Fixtures of the model resource tests.
#include <climits>
#include <string>
#include <unistd.h>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/srconf.h"
#include "tests/engine/res/testutil/res_files.h"

namespace sres::test {

// The engine home set to one folder and the current folder moved to another for the life of the
// object, both restored afterwards (tests of relative resource file names).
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

// The warning and error lines logged while the object lives, in a file of its own folder.
class captured_log {
 public:
  captured_log() {
    write_file(dir_.file("s.ini"), "[logger]\nfile = " + dir_.file("m.log") + "\nstyle = none\nlevel = 0x06\n");
    ok_ = log_cfg_read_section(nullptr, dir_.file("s.ini").c_str(), "logger") == 0;
  }
  ~captured_log() { log_release(); }
  bool ok() const { return ok_; }
  std::string text() {
    if (scom::module_logger()) scom::module_logger()->flush_output();
    return read_file(dir_.file("m.log"));
  }

 private:
  temp_folder dir_;
  bool ok_ = false;
};

}  // namespace sres::test
