#include "client/ui/frame_controls.h"

#include <string>

using namespace DuiLib;

namespace {
CContainerUI* ContainerOf(CPaintManagerUI& pm, LPCTSTR name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface("IContainer")) : nullptr;
}
}  // namespace

CControlUI* FindParentControl(CControlUI* control, LPCTSTR text, int mode) {
  if (mode != 0 && mode != 1) return nullptr;
  std::string wanted = text != nullptr ? text : "";
  for (CControlUI* c = control; c != nullptr; c = c->GetParent()) {
    std::string value = mode == 0 ? std::string(c->GetClass()) : std::string(c->GetName());
    if (value == wanted) return c;
  }
  return nullptr;
}

COptionUI* FrameUtil::FindSelectedOption(CPaintManagerUI* pm, LPCTSTR containerName) {
  if (pm == nullptr) return nullptr;
  CContainerUI* box = ContainerOf(*pm, containerName);
  if (box == nullptr) return nullptr;
  for (int i = 0; i < box->GetCount(); ++i) {
    auto* option = static_cast<COptionUI*>(box->GetItemAt(i)->GetInterface("Option"));
    if (option != nullptr && option->IsSelected()) return option;
  }
  return nullptr;
}

CControlUI* FrameUtil::GetFirstChild(CPaintManagerUI* pm, LPCTSTR containerName) {
  if (pm == nullptr) return nullptr;
  CContainerUI* box = ContainerOf(*pm, containerName);
  return box != nullptr && box->GetCount() > 0 ? box->GetItemAt(0) : nullptr;
}

bool FrameUtil::UnselectAllOptions(CPaintManagerUI* pm, LPCTSTR containerName) {
  if (pm == nullptr) return false;
  CContainerUI* box = ContainerOf(*pm, containerName);
  if (box == nullptr) return false;
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI* child = box->GetItemAt(i);
    if (auto* option = static_cast<COptionUI*>(child->GetInterface("Option"))) option->Selected(false, false);
    child->Invalidate();
  }
  return true;
}
