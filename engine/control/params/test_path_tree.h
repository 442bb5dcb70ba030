#pragma once
// Tests only: the path tree of the test data-manager module (tools/fake_data_mngr) standing in for
// the module's "path_tree_mngr", and the library start-up the tests need.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/control/params/path_tree.h"
#include "engine/framework/text.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace params_test {

class xerces_env : public ::testing::Environment {
 public:
  void SetUp() override { XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize(); }
  void TearDown() override { XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate(); }
};

using dom_path_tree = fake_dm::path_tree;

}  // namespace params_test
