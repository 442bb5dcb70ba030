#pragma once
// CLimitReachedFrame: the small notice the read-write paper window opens when a timed paper's
// answer time has run out. Its texts come from "Layout\Write\LimitReachedFrame.xml"; "confirm"
// closes it with 1 (the result of a modal run). Dragged by the layout's caption except over a
// button or option; no system menu of its own (SC_CLOSE goes to the default procedure).
// Opened through WindowOpeners::ShowLimitReached (the window factory: a visible pop-up with a dialog
// frame over its owner).
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"

class FrameMakers;

class CLimitReachedFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "LimitReachedFrame";
  // The maker "CLimitReachedFrame".
  static void RegisterMaker(FrameMakers& makers);

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Write\\LimitReachedFrame.xml"; }
  unsigned Routes() const override { return kRouteCreate | kRouteSize | kRouteNcHitTest | kRouteNcActivate; }
  const std::vector<std::string>& ClientClasses() const override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
};
