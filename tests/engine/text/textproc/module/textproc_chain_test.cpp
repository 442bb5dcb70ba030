// The text-processing module as the first step of a sentence chain (textproc, empty, outputctl; the shipped chain adds speechproc)
// driven by the stepper: a binary paper on NODE_PAPER becomes the read_sentence paper tree.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/control/empty/empty.h"
#include "engine/control/named/heap_forms.h"
#include "tests/engine/control/module/testutil/in_process_step_module.h"
#include "engine/control/outputctl/outputctl.h"
#include "engine/control/stepper/stepper.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/cipher.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "tests/engine/text/textproc/module/testutil/textproc_world.h"

namespace {

std::string binary_paper(const std::string& text) {
  std::string bytes(204, '\0');
  std::memcpy(&bytes[4], "5.0", 3);
  // 204 fits in one byte, so the other three bytes of the offset can stay zero.
  bytes[200] = static_cast<char>(204);
  bytes += text;
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.data(), bytes.size());
  md5_final(&ctx);
  return bytes + md5_digest(&ctx);
}

// Checks that the module works when a stepper drives it by name, from the binary paper to the
// finished tree, with the digest check switched on.
TEST(TextProcChain, ASentenceChainBuildsThePaperTree) {
  textproc_test::world w;
  textproc_test::world::set(w.own, "param", "is_md5_check", "true");
  textproc_test::unit_at(w.common, "strategy")->put_item("xml_result_type", "read_sentence<node,content", 0);
  // The names given here are those the flow lists below. The three objects are declared before the
  // chain, so they are destroyed after it.
  module_test::in_process_step_module<textproc::textproc_mngr> textproc_library("textproc");
  module_test::in_process_step_module<ept::empty_mngr> empty_library("empty");
  module_test::in_process_step_module<outputctl::outputctl_mngr> outputctl_library("outputctl");
  w.put_paper(binary_paper("[content]Good morning.[lmtext]good morning"));

  pcd::stepper chain;
  chain.open();
  chain.set_config(&w.category);
  const pcd_set flow{{"textproc", "empty", "outputctl"}, "cat\\module"};
  // The configuration is set before the modules are loaded, and the data before the first process
  // call.
  ASSERT_EQ(chain.load_modules(&flow), 0);
  chain.set_data(w.data);
  ASSERT_EQ(chain.process(0, 0), 0);
  paper_info_mgr_i* paper = w.data->get_paper_info(w.paper_node());
  ASSERT_NE(paper, nullptr);
  const textproc::tree::paper_tree t(paper);
  char name[64] = {};
  paper->get_node_name(t.root(), name, sizeof name);
  EXPECT_STREQ(name, "read_sentence");
  DOMElement* content = t.find_by_attr(t.root(), "node", "node_name", "content");
  std::string text;
  // Stops the test if the content node cannot be read, before its text is compared.
  ASSERT_EQ(read_node_text("content", &text, content), 0);
  EXPECT_EQ(text, "Good morning.");
  // Starts as false, so the true expected below must come from the attribute, which version 5.0 in
  // the head turns on.
  bool old = false;
  EXPECT_EQ(get_private_value("ATTR_OLD_PAPER", w.paper_node(), &old), 0);
  EXPECT_TRUE(old);
  // The first call has already built the tree. The chain is expected to be finished after this
  // second one, which passes 1 as its last argument.
  ASSERT_EQ(chain.process(0, 1), 0);
  EXPECT_TRUE(chain.is_finished());
  chain.close();
}

}  // namespace
