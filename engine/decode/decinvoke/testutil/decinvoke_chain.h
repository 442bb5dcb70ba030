#pragma once
// The shipped sentence chain (textproc, speechproc, decinvoke, empty, outputctl) run by the step
// procedure in the test program, with the decoding module's shipped unit in the category and the
// flow naming the MFCC frames, the recognition paper and its text form.
#include <gtest/gtest.h>

#include "engine/decode/decinvoke/decoder_invoking.h"
#include "engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/speech/module/testutil/sentence_chain.h"
#include "tools/fake_decinvoke/fake_offline_fa.h"

namespace decinvoke_test {

struct decinvoke_chain {
  decinvoke_chain() {
    fake_decinvoke::install();
    EXPECT_EQ(cfgunit_ini::parse_text(&shipped, shipped_unit_text(), 0, "decinvoke", "decinvoke.cfu"), 0);
    textproc_test::unit_at(&s.w.category, "module\\decinvoke")->copy_to("", shipped.find_child("decinvoke"));
    cfgunit_ini* flow = textproc_test::unit_at(s.w.common, "flow_msg");
    flow->put_item("ac_ftr_name", "NODE_WORKED_MFCC", 0);
    flow->put_item("rec_paper_name", "rec_paper", 0);
    flow->put_item("is_output_str", "true", 0);
  }
  int open() {
    s.chain.open();
    s.chain.set_config(&s.w.category);
    const pcd_set flow{{"textproc", "speechproc", "decinvoke", "empty", "outputctl"}, "cat\\module"};
    const int rc = s.chain.load_modules(&flow);
    s.chain.set_data(s.w.data);
    return rc;
  }
  speech_test::sentence_chain s;
  cfgunit_ini_root shipped;
  module_test::in_process_step_module<decinvoke::decinvoke_mngr> decinvoke_library{"decinvoke"};
};

}  // namespace decinvoke_test
