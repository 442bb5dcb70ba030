#pragma once
// Rule sections for tests, written by the resource builder's rule writer.
#include "tools/feres/rules.h"

namespace fe_test {

using rule_node = feres::rule_node;

struct rule_section {
  static std::vector<std::uint8_t> build(const std::vector<rule_node>& roots, int version = 2) {
    return feres::rule_section_bytes(roots, version);
  }
};

}  // namespace fe_test
