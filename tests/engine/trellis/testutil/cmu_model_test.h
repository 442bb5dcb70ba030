#pragma once
// A GoogleTest fixture whose suite shares one CMU-phone acoustic model (written by acblob once)
// and gives each test a scratch folder.
#include <gtest/gtest.h>

#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "tests/platform/win/testutil/scratch.h"

namespace trellis_fixture {

class CmuModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { model_ = new AcFixture(cmu_desc()); }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(model_->ok()) << model_->error; }
  int16_t ph(const char* name) const { return model_->phone(name); }

  inline static AcFixture* model_ = nullptr;
  testutil::ScratchDir dir_{"/tmp/trellis_XXXXXX"};
};

}  // namespace trellis_fixture
