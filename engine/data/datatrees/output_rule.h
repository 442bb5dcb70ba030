#pragma once
// The output rules of the result XML: which elements a result carries and which of their values.
// The output-control module builds the list and hands its address to the data manager
// (data_mgr_impl::set_output_rules); the data manager reads it while it writes a result and
// neither copies nor frees it. Names are narrow engine text and compare exactly.
//
// An element survives when it carries the "output" mark and, with a list, some rule names it.
// A value of a surviving element is written when its record has flag 0x100 and, with a list, a
// rule names the element and the value and the walk from the element up through its ancestors
// reaches an element named as the rule's scope.
#include <string>
#include <vector>

struct output_rule {
  std::string element;
  std::vector<std::string> attributes;
  std::string scope;
};

using output_rule_list = std::vector<output_rule>;
