// The advert record the client hands the advert window: a UTF-16 WM_COPYDATA payload, its split
// into positions and what the window builds from them.
#include <string>
#include <vector>

#include "advert/bannerly/advert_record.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> bytes(data, data + size);
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(bytes.size());
  cds.lpData = bytes.empty() ? nullptr : bytes.data();
  const std::vector<std::string> items = SplitAdvertRecord(ReadAdvertPayload(&cds));
  if (items.empty() || items.size() > AdvertRecord::kFields) __builtin_trap();
  AdvertRecord record;
  record.Assign(items);
  LoggedRecord(record);
  AdvertIdNumber(record.AdvertId());
  BuildReport(record, "2:曝光", AdvertIdNumber(record.AdvertId()), "", "");
  TelemetryParams(record);
  return 0;
}
