#pragma once
// Tests only: the data-manager module's path tree ("path_tree_mngr"), made in the test program, and
// the library start-up the tests need.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/data/datatrees/path_tree_mngr.h"
#include "engine/framework/text.h"

namespace params_test {

class xerces_env : public ::testing::Environment {
 public:
  void SetUp() override { XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize(); }
  void TearDown() override { XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate(); }
};

using dom_path_tree = path_tree_mngr;

}  // namespace params_test
