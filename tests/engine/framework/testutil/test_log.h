#pragma once
// Tests only: the module log of the test program in a file of its own, every level, no prefixes.
#include <string>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "tests/platform/win/testutil/scratch.h"

namespace pexapi_test {

struct test_log {
  testutil::ScratchDir dir{"/tmp/vek-pexapi-parts-XXXXXX"};
  test_log() {
    testutil::WriteText(dir / "log.ini", "[logger]\nfile = " + dir / "pexa.log" + "\nlevel = all\nstyle = 16\n");
    Log_Cfg_T base((dir / "pexa.log").c_str(), "test");
    log_cfg_read_section(&base, (dir / "log.ini").c_str(), "logger");
  }
  ~test_log() { log_release(); }
  std::string text() {
    if (scom::module_logger()) log_flush(scom::module_logger());
    return testutil::ReadText(dir / "pexa.log");
  }
};

}  // namespace pexapi_test
