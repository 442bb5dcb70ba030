// A dub's structure as "m/dub/struct" and dubbing homeworks carry it: the work, its words and
// its timed sentences.
#include <cjson/cJSON.h>

#include <string>

#include "client/practice/dub/dub_struct.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string body = in.rest();
  cJSON* root = cJSON_ParseWithLength(body.data(), body.size());
  DubStruct dub;
  dub.id = "kept";
  const bool read = DubStructReader::Read(root, "", dub);
  // A refused value leaves the record untouched.
  if (!read && dub.id != "kept") __builtin_trap();
  int index = 0;
  for (const DubSentence& s : dub.sentences) {
    // Every time text is 12 characters and every sentence has its own score record.
    if (s.time_begin.GetLength() != 12 || s.time_end.GetLength() != 12 || !s.score) __builtin_trap();
    if (s.index <= index) __builtin_trap();
    index = s.index;
  }
  if (!dub.score_detail || !dub.video) __builtin_trap();
  cJSON_Delete(root);
  return 0;
}
