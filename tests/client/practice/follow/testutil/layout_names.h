#pragma once
// Test-only: the controls a layout of the skin must name for its page. Each layout is built as
// the pages build it (the client's own controls registered) and every name looked up below its
// root; the result is the names missing ("" when the layout cannot be built).
#include <memory>
#include <string>
#include <vector>

#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/dui.h"

namespace followtest {

struct LayoutNames {
  const char* file;  // below the skin folder
  std::vector<const char*> names;
};

inline std::vector<std::string> MissingNames(const LayoutNames& layout) {
  RegisterOwnControls();
  DuiLib::CPaintManagerUI pm;
  DuiLib::CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  std::unique_ptr<DuiLib::CControlUI> root(builder.Create(layout.file, nullptr, &callback, &pm, nullptr));
  if (!root) return {""};
  std::vector<std::string> missing;
  for (const char* name : layout.names) {
    if (root->GetName() != name && pm.FindSubControlByName(root.get(), name) == nullptr) missing.push_back(name);
  }
  return missing;
}

}  // namespace followtest
