// Layout XML of the window kit, built into a control tree and laid out without a window.
#include "fuzz/fuzz_util.h"
#include "platform/dui/dui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace DuiLib;
  // Files a layout names (includes, images) are looked up in the work folder only.
  static const bool skin = [] {
    CPaintManagerUI::SetResourcePath(vekfuzz::WorkFolder().c_str());
    return true;
  }();
  (void)skin;
  vekfuzz::Input in(data, size);
  const std::uint8_t cx = in.byte(), cy = in.byte();
  // Text that starts with '<' is a layout; anything else would name a file.
  const std::string xml = "<" + in.rest();
  CPaintManagerUI pm;
  CDialogBuilder builder;
  CControlUI* root = builder.Create(xml.c_str(), nullptr, nullptr, &pm);
  if (!root) return 0;
  pm.SetClientSize(cx * 4, cy * 4);
  pm.AttachDialog(root);
  pm.LayoutNow();
  return 0;
}
