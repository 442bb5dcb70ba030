// The thin scroll bar of the item windows.
#include "client/exam/item_scroll_bar.h"

#include "platform/dui/dui.h"

using namespace DuiLib;

void ThinItemScrollBar(CControlUI* control) {
  // The cast gives null for a null control too, so one check covers both cases.
  auto* container = dynamic_cast<CContainerUI*>(control);
  if (container == nullptr) return;
  // DuiLib creates the vertical bar in this call, so it has to come before the bar is fetched.
  container->EnableScrollBar(true, false);
  if (CScrollBarUI* bar = container->GetVerticalScrollBar()) {
    bar->SetAttribute("showbutton1", "false");
    bar->SetAttribute("showbutton2", "false");
    // The corner keeps 2 pixels at top and bottom unstretched.
    bar->SetAttribute("thumbnormalimage", "file='Common\\Icon_ScrollBar_Normal.png' corner='0,2,0,2'");
    bar->SetAttribute("thumbhotimage", "file='Common\\Icon_ScrollBar_Hover.png' corner='0,2,0,2'");
    bar->SetAttribute("thumbpushedimage", "file='Common\\Icon_ScrollBar_Pushed.png' corner='0,2,0,2'");
    bar->SetAttribute("width", "7");
  }
}
