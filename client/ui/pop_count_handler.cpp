#include "client/ui/pop_count_handler.h"

#include <string>

#include "platform/dui/dui.h"
#include "platform/win/sync.h"

using namespace DuiLib;

namespace {

constexpr DWORD kImageStepMs = 25;
constexpr int kImageSteps = 41;
constexpr DWORD kNumberStepMs = 1000;
const char* const kImageFiles[] = {"Follow/count_down_3.png", "Follow/count_down_2.png", "Follow/count_down_1.png"};

bool IsImageMode(int mode) { return mode == 0 || mode == 1; }

}  // namespace

struct CPopCountHandler::StopSignal {
  StopSignal() : event(::CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
  ~StopSignal() { ::CloseHandle(event); }
  bool Set() const { return stopped.load(); }
  // Waits ms on the platform clock; true when the handler stopped meanwhile.
  bool Wait(DWORD ms) const { return ::WaitForSingleObject(event, ms) == WAIT_OBJECT_0 || stopped.load(); }
  void Stop() {
    stopped.store(true);
    ::SetEvent(event);
  }
  std::atomic<bool> stopped{false};
  HANDLE event;
};

CPopCountHandler::CPopCountHandler() : stopping_(std::make_shared<StopSignal>()) {}

CPopCountHandler::~CPopCountHandler() { stopping_->Stop(); }

void CPopCountHandler::Stop() { stopping_->Stop(); }

void CPopCountHandler::Init(CContainerUI* container, Runner runner) {
  runner_ = std::move(runner);
  container_ = container;
  if (container == nullptr) return;
  if (IsImageMode(mode_)) {
    layout_ = new CVerticalLayoutUI;
    layout_->SetAttribute("childvalign", "vcenter");
    layout_->SetAttribute("childalign", "center");
    layout_->SetAttribute("visible", "false");
    container->Add(layout_);
    image_ = new CControlUI;
    image_->SetAttribute("width", "185");
    image_->SetAttribute("height", "185");
    image_->SetAttribute("maxwidth", "185");
    image_->SetAttribute("maxheight", "185");
    image_->SetAttribute("minwidth", "1");
    image_->SetAttribute("minheight", "1");
    layout_->Add(image_);
    std::string skin = CPaintManagerUI::GetResourcePath().GetData();
    if (!skin.empty() && skin.back() != '/' && skin.back() != '\\') skin += '/';
    images_.clear();
    for (const char* file : kImageFiles) images_.emplace_back((skin + file).c_str());
  } else if (mode_ == 2) {
    if (CControlUI* parent = container->GetParent()) {
      parent->SetFixedHeight(300);
      parent->SetFixedWidth(240);
    }
    layout_ = new CVerticalLayoutUI;
    layout_->SetAttribute("childvalign", "vcenter");
    layout_->SetAttribute("childalign", "center");
    container->Add(layout_);
    label_ = new CLabelUI;
    label_->SetAttribute("autocalcwidth", "true");
    label_->SetAttribute("textcolor", "#FFFFFFFF");
    label_->SetAttribute("font", "510");
    layout_->Add(label_);
  }
}


void CPopCountHandler::PostStep(HWND guard, const Stopping& stopping, Task step) {
  CMessageWindow::Post(guard, [stopping, step = std::move(step)] {
    if (!stopping->Set()) step();
  });
}

void CPopCountHandler::Run(Task completion) {
  if (!runner_) return;
  // The task keeps its own copies: it touches the handler only through steps queued to the UI
  // thread, which are skipped once the handler (and its window) is gone.
  auto stopping = stopping_;
  const HWND guard = window_;
  const int mode = mode_;
  const int count = count_;
  const std::size_t images = images_.size();
  const bool built = IsImageMode(mode) ? image_ != nullptr : label_ != nullptr;
  runner_([this, stopping, guard, mode, count, images, built, completion = std::move(completion)] {
    if (built && IsImageMode(mode)) {
      RunImages(guard, stopping, images);
    } else if (built && mode == 2) {
      RunNumbers(guard, stopping, count);
    }
    if (completion && !stopping->Set()) PostStep(guard, stopping, completion);
  });
}

void CPopCountHandler::RunImages(HWND guard, const Stopping& stopping,
                                 std::size_t images) {
  PostStep(guard, stopping, [this] {
    CControlUI* parent = container_ != nullptr ? container_->GetParent() : nullptr;
    layout_->SetVisible(true);
    layout_->SetFloat(true);
    if (parent != nullptr) {
      // The area covers the parent's rectangle, in the container's co-ordinates.
      const RECT outer = parent->GetPos();
      const RECT inner = container_->GetPos();
      RECT relative;
      relative.left = outer.left - inner.left;
      relative.top = outer.top - inner.top;
      relative.right = outer.right - inner.left;
      relative.bottom = outer.bottom - inner.top;
      static_cast<CControlUI*>(layout_)->SetFloatPos(relative);
      layout_->SetPos(outer);
    }
  });
  for (std::size_t j = 0; j < images; ++j) {
    for (int i = 0; i < kImageSteps; ++i) {
      if (stopping->Wait(kImageStepMs)) return;
      PostStep(guard, stopping, [this, j, i] {
        image_->SetBkImage(images_[j].GetString());
        const int dw = (image_->GetMaxWidth() - image_->GetMinWidth()) / 10;
        const int dh = (image_->GetMaxHeight() - image_->GetMinHeight()) / 10;
        if (i <= 10) {
          image_->SetFixedWidth(image_->GetMinWidth() + i * dw);
          image_->SetFixedHeight(image_->GetMinHeight() + i * dh);
        } else if (i >= 30) {
          const int w = image_->GetMinWidth() + (39 - i) * dw;
          const int h = image_->GetMinHeight() + (39 - i) * dh;
          // Below the minimum the kit ignores the size.
          if (w >= image_->GetMinWidth()) image_->SetFixedWidth(w);
          if (h >= image_->GetMinHeight()) image_->SetFixedHeight(h);
        }
      });
    }
  }
  PostStep(guard, stopping, [this] { layout_->SetVisible(false); });
}

void CPopCountHandler::RunNumbers(HWND guard, const Stopping& stopping, int count) {
  for (int n = count; !stopping->Set(); --n) {
    PostStep(guard, stopping, [this, n] { label_->SetText(std::to_string(n).c_str()); });
    if (stopping->Wait(kNumberStepMs)) break;
    if (n == 1) break;
  }
}
