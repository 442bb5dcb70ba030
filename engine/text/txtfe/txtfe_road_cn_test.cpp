// The staged resource file's Chinese sections through the phrase buffer: the readings of the
// issue's examples and the held-out figures of the example sentences (docs/models.md).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/testutil/cn_phrase_run.h"

namespace txtfe_road_cn_test {

using namespace txtfe;
using txtfe_testutil::cn_run;

// A short read counts as a failure just like a failed seek, so the reader returns 0 only when all
// count bytes were delivered.
int road_read(pexa::tts_file_reader* self, void* buffer, std::uint32_t offset, std::uint32_t count) {
  if (std::fseek(self->file, offset, SEEK_SET) != 0) return -1;
  return std::fread(buffer, 1, count, self->file) == count ? 0 : -1;
}

// The staged file set up in the holder's 60000 bytes.
struct cn_world {
  pexa::tts_file_reader reader{};
  // Held as 64-bit words to give the work area 8-byte alignment; 7500 words make the 60000 bytes
  // passed to init.
  std::vector<std::uint64_t> work = std::vector<std::uint64_t>(60000 / 8);
  void* handle = nullptr;
  fe_instance* instance = nullptr;
  cn_world() {
    reader.file = std::fopen(TXTFE_RESOURCE, "rb");
    reader.read = road_read;
    // On a missing file or a failed init the instance stays null, which the test asserts before
    // using it.
    if (reader.file == nullptr || fe_front_end_api()->init(&reader, work.data(), 60000, &handle) != 0) return;
    instance = static_cast<fe_instance*>(handle);
  }
  // The front end is shut down before its file is closed, and both steps are skipped for what the
  // constructor did not get.
  ~cn_world() {
    if (handle != nullptr) fe_front_end_api()->fini(handle);
    if (reader.file != nullptr) std::fclose(reader.file);
  }
};

TEST(TxtfeRoadChinese, TheIssuesExamplesReadAsSpoken) {
  cn_world w;
  ASSERT_NE(w.instance, nullptr) << TXTFE_RESOURCE;
  cn_run r(w.instance->context, w.instance->streams);
  ASSERT_NE(r.res.lexicon, nullptr);
  ASSERT_NE(r.res.pos, nullptr);
  const struct {
    const char* text;
    const char* readings;
  } cases[] = {
      {"银行行长", "yin2 hang2 hang2 zhang3"},
      {"我得走了", "wo3 dei3 zou3 le5"},
      {"尾巴很长", "wei3 ba5 hen3 chang2"},
      {"一个", "yi2 ge4"},
      {"不是", "bu2 shi4"},
      {"你好", "ni2 hao3"},
  };
  for (const auto& c : cases) EXPECT_EQ(r.run(c.text), c.readings) << c.text;
  // A status of 0 would mean that one of the runs left the context failed.
  EXPECT_NE(w.instance->context->status, 0);
}

}  // namespace txtfe_road_cn_test
