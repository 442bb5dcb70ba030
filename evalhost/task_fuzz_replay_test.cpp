// The seed corpus of the task fuzz target, replayed through the target itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "platform/win/testutil/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(TaskFuzzSeeds, ReplayWithoutAFinding) {
  const std::filesystem::path corpus = std::filesystem::path(VEK_SOURCE_DIR) / "evalhost/fuzz/corpus/task_request";
  int seeds = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    const std::string bytes = testutil::ReadText(e.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << e.path();
    ++seeds;
  }
  EXPECT_GE(seeds, 5);
}

}  // namespace
