// A courseware's page tree "ppt.res" and page contents "mapping.json" (separated by a zero
// byte in the input), imported into a database without the page table: parsing is what runs.
#include <string>

#include "client/db/base_opr.h"
#include "client/paper/ppt_util.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    CBaseOpr::SetAppDirectoryForTest(vekfuzz::WorkFolder());
    return true;
  }();
  (void)ready;
  vekfuzz::Input in(data, size);
  std::string all = in.rest();
  std::size_t zero = all.find('\0');
  std::string res = all.substr(0, zero);
  std::string mapping = zero == std::string::npos ? std::string() : all.substr(zero + 1);
  vekfuzz::WriteInput("ppt.res", res);
  vekfuzz::WriteInput("mapping.json", mapping);
  CPptUtil::ImportAPaper(vekfuzz::WorkFolder().c_str(), "", "", "");
  return 0;
}
