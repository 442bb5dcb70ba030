// The class page's replies: the teacher's class list and the class lock.
#include "client/mainframe/teacher_wnd_controller.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool lock = (in.byte() & 1) != 0;
  const CString body(in.rest().c_str());
  if (lock) {
    int locked = 0;
    CTeacherWndController::ReadClassLock(body, locked);
    return 0;
  }
  CString school, teacher, cover;
  std::vector<CString> entries;
  const int result = CTeacherWndController::ReadClassList(body, school, teacher, cover, entries);
  if (result != 0 && !entries.empty()) __builtin_trap();  // a refused list hands out no entries
  return 0;
}
