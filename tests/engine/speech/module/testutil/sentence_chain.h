#pragma once
// Tests only: the shipped sentence chain (textproc, speechproc, empty, outputctl) in a test
// program: the text module's world with read_sentence results, the shipped speech unit as the
// category's "module\speechproc", and the four step modules joined in-process.
#include <gtest/gtest.h>

#include "engine/control/empty/empty.h"
#include "tests/engine/control/module/testutil/in_process_step_module.h"
#include "engine/control/outputctl/outputctl.h"
#include "engine/control/stepper/stepper.h"
#include "engine/speech/module/speech_processing.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace speech_test {

struct sentence_chain {
  sentence_chain() {
    textproc_test::unit_at(w.common, "strategy")->put_item("xml_result_type", "read_sentence<node,content", 0);
    EXPECT_EQ(cfgunit_ini::parse_text(&shipped, shipped_unit_text(), 0, "speechproc", "speechproc.cfu"), 0);
    textproc_test::unit_at(&w.category, "module\\speechproc")->copy_to("", shipped.find_child("speechproc"));
  }
  // Opens the step procedure over the chain on the world's tree: 0 or load_modules' code.
  int open() {
    chain.open();
    chain.set_config(&w.category);
    const pcd_set flow{{"textproc", "speechproc", "empty", "outputctl"}, "cat\\module"};
    const int rc = chain.load_modules(&flow);
    chain.set_data(w.data);
    return rc;
  }

  textproc_test::world w;
  cfgunit_ini_root shipped;
  module_test::in_process_step_module<textproc::textproc_mngr> textproc_library{"textproc"};
  module_test::in_process_step_module<speechproc::speechproc_mngr> speechproc_library{"speechproc"};
  module_test::in_process_step_module<ept::empty_mngr> empty_library{"empty"};
  module_test::in_process_step_module<outputctl::outputctl_mngr> outputctl_library{"outputctl"};
  pcd::stepper chain;
};

}  // namespace speech_test
