/*
 * Registers a maker that hands out the frame together with its own paint manager, and closes the
 * notice with 1 when "confirm" is clicked; other clicks do nothing here.
 */
#include "client/practice/Write/limit_reached_frame.h"

#include "client/ui/frame_makers.h"

void CLimitReachedFrame::RegisterMaker(FrameMakers& makers) {
  makers.Register("CLimitReachedFrame", [](const FrameArgs&) {
    auto* frame = new CLimitReachedFrame;
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

const std::vector<std::string>& CLimitReachedFrame::ClientClasses() const {
  static const std::vector<std::string> kClasses = {"ButtonUI", "OptionUI"};
  return kClasses;
}

void CLimitReachedFrame::OnClick(DuiLib::TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "confirm") Close(1);
}
