// The home page's replies: the home data (adverts, recommended columns, prediction flag) and the
// study information list.
#include "client/mainframe/homepage_handler.h"
#include "client/mainframe/study_info.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool study = (in.byte() & 1) != 0;
  const std::string text = in.rest();
  if (study) {
    StudyInfoGroup group;
    ReadStudyInfoList(CString(text.c_str()), 4, group);
    for (const auto& row : group.Rows) {
      if (row == nullptr) __builtin_trap();
    }
  } else {
    HomeReply reply;
    CHomepageHandler::ReadHomeReply(CString(text.c_str()), reply);
    for (const auto& advert : reply.adverts) {
      if (advert == nullptr) __builtin_trap();
    }
    CHomepageHandler::IsPlainCoverName(text);
  }
  return 0;
}
