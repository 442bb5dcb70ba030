// The output strategy of the output-control module as its configuration gives it: parsed into
// output rules, which then shape the result XML of a sentence's result tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/control/outputctl/outputctl.h"
#include "tests/engine/data/datatrees/testutil/result_trees.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string strategy(reinterpret_cast<const char*>(data), size);
  output_rule_list rules;
  outputctl::parse_strategy(strategy, &rules);
  datatrees_test::result_tree r;
  datatrees_test::build_read_sentence(r);
  r.tree.set_output_rules(&rules);
  r.xml();
  r.tree.set_output_rules(nullptr);
  return 0;
}
