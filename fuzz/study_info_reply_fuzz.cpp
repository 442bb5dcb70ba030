// The study information reply ("m/info/list") read into a page of articles: any body gives a
// group with the offset asked for (or the group as it was), never a null row.
#include "client/mainframe/study_info.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int offset = static_cast<int>(in.byte());
  const std::string text = in.rest();
  StudyInfoGroup group;
  group.Offset = -1;
  ReadStudyInfoList(CString(text.c_str()), offset, group);
  if (group.Offset != -1 && group.Offset != offset) __builtin_trap();
  for (const auto& row : group.Rows) {
    if (!row) __builtin_trap();
  }
  return 0;
}
