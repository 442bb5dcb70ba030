// ControlDisplay: the display helpers that work on the window kit's controls and frames: star
// icons, score labels, homework read counts, text measuring, option groups, full-screen frames,
// bringing a running window forward and the screen capture.
#include "client/core/bitmap_file.h"
#include "client/core/item_text.h"
#include "client/ui/control_display.h"

#include <algorithm>
#include <memory>

#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/db/homework_list.h"
#include "platform/dui/dui.h"
#include "platform/base/mutex.h"

using namespace DuiLib;

namespace {

// The client takes the monitor's work area as its screen.
SIZE ScreenSize() {
  // Only the size is kept; the work area's own left and top are dropped.
  const RECT work = win::WorkAreaRect();
  return SIZE{work.right - work.left, work.bottom - work.top};
}

// Known window titles of the client, in the order BringRunningWindowToFront tries them: page
// suffixes after the product name (an empty suffix is the product name itself), and fixed titles.
struct KnownTitle {
  const char* text;
  bool pageSuffix;
};
const KnownTitle kKnownTitles[] = {
    {"", true},
    {"-启动", true},
    {"-登录", true},
    {"ExamineModeSelectWnd", false},
    {"SoundTestWnd", false},
    {"-语音测试", true},
    {"-模考模式", true},
    {"-练习模式", true},
    {"-专项训练", true},
    {"-同步练习", true},
    {"-同步练习-列表页", true},
    {"-听说同步", true},
    {"TransLayoutFrameWnd", false},
    {"LoadingFrameWnd", false},
    {"TLMLog", false},
    {"ListenSelectWnd", false},
    {"-音标练习-答题卡", true},
    {"-音标练习-学习页", true},
    {"-音标练习-练习页", true},
    {"-作文题", true},
    {"-课文跟读", true},
    {"-课文跟读-学习页", true},
    {"-课文跟读-结果页", true},
    {"-课文跟读-练习页", true},
};

// Paint managers of the frames the screen capture shows, in registration order.
vek::Mutex g_captureMutex;
// The pointers are not owned, and the order is the stacking order: CaptureScreen paints later
// entries over earlier ones.
std::vector<CPaintManagerUI*> g_captureFrames GUARDED_BY(g_captureMutex);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stars, score labels and read counts
// ---------------------------------------------------------------------------------------------

void ControlDisplay::SetStarIcons(CControlUI* container, double score) {
  // GetInterface gives null for a control that is not a container, and nothing is changed then.
  auto* box = container ? static_cast<CContainerUI*>(container->GetInterface("IContainer")) : nullptr;
  if (!box) return;
  // Five stars stay for scores above 94.99999; the small gap below 95 absorbs rounding in a
  // computed score.
  double stars = 5;
  if (!(score > 0)) {
    stars = 0;  // every star off (also for a score that is not a number)
  } else if (score <= 94.99999) {
    // Each star is worth 20 points and a remainder of 10 or more adds a half: 75 gives 3 whole
    // stars with 15 left, so 3.5, while 69 leaves 9 and stays at 3.
    int whole = static_cast<int>(score / 20);
    stars = whole;
    if (score - 20.0 * whole >= 10) stars += 0.5;
  }
  for (int i = 1; i <= 5; ++i) {
    CControlUI* star = box->GetItemAt(i - 1);
    // A container with fewer than five children just shows fewer stars.
    if (!star) continue;
    star->SetVisible(true);
    star->SetMouseEnabled(false);
    // With 3.5 stars, images 1 to 3 are on, the fourth is half because 3.5 > 3.499999, and the
    // fifth is off. The extra 0.000001 lets an exact half pass the strict comparison.
    if (stars >= i)
      star->SetBkImage("ListItem\\Bg_ListItem_SortList_Star_On.png");
    else if (stars > i - 0.500001)
      star->SetBkImage("ListItem\\Bg_ListItem_SortList_Star_Half.png");
    else
      star->SetBkImage("ListItem\\Bg_ListItem_SortList_Star_Off.png");
  }
}

void ControlDisplay::SetScoreLabel(CControlUI* label, double score, double fullScore, double percentage,
                                bool usePercentage) {
  if (!label) return;
  // The colour follows the percentage even when the score itself is shown, so callers must pass a
  // meaningful percentage in both modes.
  const CString colour = ScoreBands::GetScoreColor(percentage, 2);
  CString shown = CStringUtil::FormatDecimal(usePercentage ? percentage : score);
  CString full = CStringUtil::FormatDecimal(usePercentage ? 100 : fullScore);
  CString text;
  text.Format("{f 4}{c %s}%s{/c} {c #666666}/ %s分{/c}{/f}", colour.GetString(), shown.GetString(), full.GetString());
  label->SetText(text.GetString());
}

void ControlDisplay::ShowHomeworkReadCount(CControlUI* label, const CString& homeworkId, bool doneFlag1,
                                        bool doneFlag2) {
  // On each early return here the label keeps its old text and visibility; a caller that reuses
  // labels has to reset them itself.
  if (!label || !IsNonZeroText(homeworkId)) return;
  tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId);
  if (homework.FirstColumnID != "4" && homework.FirstColumnID != "9") return;
  if (homework.PractiseCount <= 1) return;
  CString text;
  // With 3 readings required and 1 completed, a set flag shows 1 reading done, while without a
  // flag the text names reading 2 as the current one, hence the + 1.
  if (doneFlag1 || doneFlag2)
    text.Format("整个作业要求读%d遍，已读%d遍", homework.PractiseCount, homework.CompleteCount);
  else
    text.Format("整个作业要求读%d遍，当前第%d遍", homework.PractiseCount, homework.CompleteCount + 1);
  label->SetVisible(true);
  label->SetText(text.GetString());
}

// ---------------------------------------------------------------------------------------------
// Text measuring and option groups
// ---------------------------------------------------------------------------------------------

SIZE ControlDisplay::MeasureText(CPaintManagerUI* pm, const char* text, int fontIndex) {
  if (!pm || !text) return SIZE{0, 0};
  return pm->MeasureText(text, fontIndex);
}

void ControlDisplay::FitLabelWidth(CControlUI* control, CPaintManagerUI* pm) {
  auto* label = control ? static_cast<CLabelUI*>(control->GetInterface("Label")) : nullptr;
  if (!label) return;
  // A text 60 wide with paddings of 5 and 5 gives a fixed width of 70. Without a paint manager the
  // text measures 0 and only the padding remains.
  SIZE size = ControlDisplay::MeasureText(pm, label->GetText().c_str(), label->GetFont());
  RECT padding = label->GetTextPadding();
  label->SetFixedWidth(size.cx + padding.left + padding.right);
}

CString ControlDisplay::GetSelectedOptionText(CPaintManagerUI* pm, const CString& groupName) {
  // A missing paint manager or an unknown group gives the same empty result as a group with
  // nothing selected.
  std::vector<CControlUI*>* group = pm ? pm->GetOptionGroup(groupName.GetString()) : nullptr;
  if (!group) return CString();
  for (CControlUI* control : *group) {
    auto* option = static_cast<COptionUI*>(control->GetInterface("Option"));
    if (option && option->IsSelected()) return CString(option->GetText());
  }
  return CString();
}

// ---------------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------------

void ControlDisplay::SetFullScreen(HWND window) {
  // The size is that of the work area, so the window covers that much and not necessarily the
  // whole monitor.
  SIZE screen = ScreenSize();
  ::SetWindowPos(window, nullptr, 0, 0, screen.cx, screen.cy, SWP_NOZORDER);
  ::ShowWindow(window, SW_SHOW);
}

bool ControlDisplay::BringRunningWindowToFront() {
  // The table's order decides which window wins when several are open.
  for (const KnownTitle& known : kKnownTitles) {
    CString title = known.pageSuffix ? ProductTexts::PageTitle(known.text) : CString(known.text);
    HWND window = ::FindWindow(nullptr, title);
    // FindWindow yields one window per title; if that one is hidden, the search moves on to the
    // next title.
    if (!window || !::IsWindowVisible(window)) continue;
    ::PostMessage(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    ::SetForegroundWindow(window);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Screen capture
// ---------------------------------------------------------------------------------------------

void ControlDisplay::AddCaptureFrame(CPaintManagerUI* pm) {
  if (!pm) return;
  vek::MutexLock lock(g_captureMutex);
  // Adding a frame twice keeps its first place, and so its stacking position.
  if (std::find(g_captureFrames.begin(), g_captureFrames.end(), pm) == g_captureFrames.end())
    g_captureFrames.push_back(pm);
}

void ControlDisplay::RemoveCaptureFrame(CPaintManagerUI* pm) {
  vek::MutexLock lock(g_captureMutex);
  // The remaining frames keep their order; a pointer that was not registered changes nothing.
  g_captureFrames.erase(std::remove(g_captureFrames.begin(), g_captureFrames.end(), pm), g_captureFrames.end());
}

// Paints each visible registered frame into a renderer, blends the pixels into a black desktop
// buffer at the window's place, and finally converts that buffer to a 24-bit bitmap.
BitmapFile::CaptureBitmap ControlDisplay::CaptureScreen() {
  SIZE screen = ScreenSize();
  // The desktop as 0x00RRGGBB, top row first.
  std::vector<std::uint32_t> desktop(static_cast<std::size_t>(screen.cx) * screen.cy, 0);

  // The list is copied so that painting runs without the lock. The copy holds plain pointers, so
  // the frames must stay alive until the loop has finished.
  std::vector<CPaintManagerUI*> frames;
  {
    vek::MutexLock lock(g_captureMutex);
    frames = g_captureFrames;
  }
  for (CPaintManagerUI* pm : frames) {
    HWND window = pm->GetPaintWindow();
    if (!window || !::IsWindowVisible(window)) continue;
    // Drawn by the frame's own renderer when it draws pixels, else by a renderer of its own.
    auto* renderer = dynamic_cast<CCairoRenderer*>(&pm->GetRenderer());
    // Declared outside the branch so that a renderer made here lives until its pixels have been
    // read.
    std::unique_ptr<CCairoRenderer> own;
    if (!renderer) {
      own = std::make_unique<CCairoRenderer>();
      renderer = own.get();
    }
    pm->PaintTo(*renderer);
    // The client area's corner in screen coordinates places the drawing. Pixels off the screen are
    // skipped: with the corner at x = -10, the first column shown is x = 10.
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    for (int y = 0; y < renderer->Height(); ++y) {
      int sy = origin.y + y;
      if (sy < 0 || sy >= screen.cy) continue;
      for (int x = 0; x < renderer->Width(); ++x) {
        int sx = origin.x + x;
        if (sx < 0 || sx >= screen.cx) continue;
        DWORD argb = renderer->GetPixel(x, y);
        std::uint32_t alpha = argb >> 24;
        std::uint32_t& dst = desktop[static_cast<std::size_t>(sy) * screen.cx + sx];
        std::uint32_t out = 0;
        // Shifts 0, 8 and 16 take blue, green and red in turn; the top byte of the result stays 0.
        for (int shift = 0; shift <= 16; shift += 8) {
          std::uint32_t s = (argb >> shift) & 0xFF;
          std::uint32_t d = (dst >> shift) & 0xFF;
          // Blends with rounding to nearest: s = 200 over d = 100 at alpha 128 is (25600 + 12700 +
          // 127) / 255 = 150. Alpha 255 replaces the pixel and alpha 0 leaves it as it was.
          out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
        }
        dst = out;
      }
    }
  }

  BitmapFile::CaptureBitmap bitmap;
  bitmap.width = screen.cx;
  bitmap.height = screen.cy;
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (120 +
  // 31) / 32 * 4 = 16.
  std::size_t stride = ((24u * static_cast<std::size_t>(screen.cx) + 31) / 32) * 4;
  bitmap.bits.assign(stride * screen.cy, 0);
  for (int y = 0; y < screen.cy; ++y) {
    // Desktop row 0 therefore lands in the last row of the buffer.
    unsigned char* row = bitmap.bits.data() + stride * (screen.cy - 1 - y);  // bottom-up
    for (int x = 0; x < screen.cx; ++x) {
      std::uint32_t rgb = desktop[static_cast<std::size_t>(y) * screen.cx + x];
      // A 24-bit bitmap stores blue, green, red. The padding at the end of the row keeps the 0
      // from assign.
      row[3 * x] = static_cast<unsigned char>(rgb & 0xFF);
      row[3 * x + 1] = static_cast<unsigned char>((rgb >> 8) & 0xFF);
      row[3 * x + 2] = static_cast<unsigned char>((rgb >> 16) & 0xFF);
    }
  }
  return bitmap;
}
