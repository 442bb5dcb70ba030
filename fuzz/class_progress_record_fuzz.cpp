// The classroom's progress record ("Listen_Class_Complete_Rate") as the service returns it: read
// into a map that already holds a lesson, written back, and read again. A text that is not a JSON
// array changes nothing; whatever was read survives its own written form.
#include "client/practice/homework/listen_class_record.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vekfuzz::Input(data, size).rest();
  ClassProgressMap map;
  map["kept"] = ClassProgress{"kept", 50, 1, {"p"}};
  const bool read = ListenClassRecord::Read(CString(text.c_str()), map);
  if (!read && (map.size() != 1 || map["kept"].pages.size() != 1)) __builtin_trap();
  if (map.empty()) __builtin_trap();
  ClassProgressMap again;
  if (!ListenClassRecord::Read(ListenClassRecord::Write(map), again)) __builtin_trap();
  if (again.size() != map.size()) __builtin_trap();
  return 0;
}
