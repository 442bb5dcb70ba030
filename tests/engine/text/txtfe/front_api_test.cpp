/*
 * Takes the front end's function table through one whole life over a resource in a temporary file:
 * init, language, a text, a request for a unit and fini. A second init, over an empty file, then
 * shows the failure path.
 */
#include "engine/text/txtfe/front_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/text/txtfe/instance.h"
#include "tests/engine/text/txtfe/testutil/resource_file.h"

namespace front_api_test {

using namespace txtfe;

// A short read counts as a failure, so a request running past the end of the file gives -1 and not
// a partly filled buffer.
int front_api_read(pexa::tts_file_reader* self, void* buffer, std::uint32_t offset, std::uint32_t count) {
  if (std::fseek(self->file, offset, SEEK_SET) != 0) return -1;
  return std::fread(buffer, 1, count, self->file) == count ? 0 : -1;
}

TEST(TxtfeFrontApi, SetsUpOverTheHoldersReaderAndReleases) {
  std::vector<std::uint8_t> bytes = txtfe_testutil::resource_bytes(
      {txtfe_testutil::section{fe_front_section_id, {0, 0, 0, 0, 0, 0, 0, 0, 'e', 0}},
       txtfe_testutil::section{fe_trad_table_id, {}}});
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  pexa::tts_file_reader reader;
  reader.file = file;
  reader.read = front_api_read;
  const pexa::tts_front_end_api* api = fe_front_end_api();
  std::vector<std::uint64_t> work(60000 / 8);
  void* handle = nullptr;
  ASSERT_EQ(api->init(&reader, work.data(), 60000, &handle), 0);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(api->apply_language(handle), 0);
  EXPECT_EQ(static_cast<fe_instance*>(handle)->language, 2);
  const std::string text = "word";
  pexa::fe_text_desc desc;
  desc.text = text.data();
  // With length 0 the four letters are not part of the text, so the first request already finds no
  // unit.
  desc.length = 0;
  EXPECT_EQ(api->start_text(handle, &desc), 0);
  pexa::fe_unit unit{};
  EXPECT_EQ(api->next_unit(handle, &unit), fe_no_more_units);
  EXPECT_EQ(api->fini(handle), 0);
  EXPECT_EQ(api->fini(handle), fe_err_handle);  // the tag is cleared
  std::fclose(file);

  // A reader that cannot read: the resource's size is 0.
  reader.file = std::tmpfile();
  EXPECT_EQ(api->init(&reader, work.data(), 60000, &handle), fe_err_resource);
  // The handle still held the first init's value, so this checks that a failed init resets it.
  EXPECT_EQ(handle, nullptr);
  std::fclose(reader.file);
}

}  // namespace front_api_test
