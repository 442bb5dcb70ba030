// The info box opener: a message with one button, modal or left open.
#include "client/frame/info_frame.h"
#include "client/app/frame_factory.h"

DuiLib::CWindowWnd* CFrameFactory::ShowInfo(HWND parent, const std::string& message, const RECT* padding,
                                            const std::string& button, int width, int height, int page, bool centre,
                                            bool modal) {
  const std::string shown = centre ? "{g 1}" + message + "{/g}" : message;
  FrameRequest r;
  r.frameClass = "CInfoFrame";
  // With a padding the texts follow it once the controls exist.
  r.args = padding != nullptr ? FrameArgs::Of(page, std::string(), std::string()) : FrameArgs::Of(page, shown, button);
  r.owner = parent;
  r.title = "提示";
  r.style = frame_styles::kPopup;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  if (padding != nullptr) {
    if (auto* info = dynamic_cast<CInfoFrame*>(made.window)) {
      info->SetMessagePadding(*padding);
      info->SetTexts(shown, button);
    }
  }
  made.window->ResizeClient(width, height);
  made.window->CenterWindow();
  if (!modal) return made.window;
  made.window->ShowModal();
  return nullptr;
}
