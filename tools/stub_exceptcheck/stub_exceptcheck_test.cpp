#include "tools/stub_exceptcheck/stub_exceptcheck.h"

#include <gtest/gtest.h>

#include "engine/data/exception.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/vad_endpoint.h"
#include "engine/scoring/scorecalc/testutil/scorecalc_world.h"

namespace {

int exception_code(DOMElement* node) {
  TException* ex = nullptr;
  return get_exception_attr(node, &ex) == 0 && ex ? ex->code() : 0;
}

TEST(StubExceptcheck, EmptySpeechBoundsReportSilence) {
  const struct {
    const char* what;
    bool bounds;
    bool speech;
    int earlier;  // an exception already on the result node
    int want;
  } cases[] = {
      {"no bounds node: nothing", false, false, 0, 0},
      {"bounds with speech: nothing", true, true, 0, 0},
      {"empty bounds: silence", true, false, 0, 0x7001},
      {"a better-ranked exception stays", true, false, 0x7011, 0x7011},
  };
  for (const auto& c : cases) {
    scorecalc_test::tree_world w;
    DOMElement* result = w.make_node("NODE_RESULT");
    paper_info_mgr* rec = w.rec_paper("rec_paper", {});
    vad_ns::vad_endpoint bounds;
    if (c.speech) bounds.segments.push_back({3, 40});
    if (c.bounds) put_slot_data(&w.heap, w.make_node("NODE_WORKED_VAD_BOUND"), &w.tree, &bounds);
    TException earlier;
    if (c.earlier) {
      earlier.set_code(c.earlier, false);
      put_exception_attr(&w.heap, result, &earlier);
    }
    EXPECT_EQ(stub_exc::check_silence(&w.tree, "rec_paper"), c.bounds && !c.speech ? 1 : 0) << c.what;
    EXPECT_EQ(exception_code(result), c.want) << c.what;
    if (!c.earlier) {
      EXPECT_EQ(exception_code(rec->get_root()), c.want) << c.what;
    }
  }
}

}  // namespace
