/*
 * Drives the word tab's small windows and creates them for the frame makers. The practice settings
 * read two word totals and the stored count, keep the count list, estimate and tip in step with
 * the chosen pool, then load the word structures before posting the page request. The settings
 * window writes the same "WordList" entries that the practice settings read when they open. The
 * tip places itself over its owner, fills its controls from its own copy of the word and watches
 * the foreground by timer. Counts travel as display text such as "15个", so the text helpers at the
 * top are shared by both settings windows.
 */
#include "client/practice/Word/word_small_frames.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "client/core/client_settings.h"
#include "client/core/main_wnd_records.h"
#include "client/core/program_config.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/practice/Word/word_handler.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/frame_makers.h"
#include "platform/win/clock.h"

using namespace DuiLib;

namespace {

// Both a list row and a value: CountOfText turns it into 0, and the settings window stores it as
// "0".
constexpr char kAll[] = "全部";
// Used when no count is stored; a pool smaller than this shows "全部" instead.
constexpr int kDefaultWordCount = 15;

COptionUI* OptionOf(CPaintManagerUI& pm, const char* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<COptionUI*>(control->GetInterface("Option")) : nullptr;
}

CComboUI* ComboOf(CPaintManagerUI& pm, const char* name) {
  CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<CComboUI*>(control->GetInterface("Combo")) : nullptr;
}

// The chosen row's text, else the box's own text.
CString ComboText(CComboUI* combo) {
  if (combo == nullptr) return CString();
  // The qualified CControlUI call reads the box's own text, which is where SetComboText leaves a
  // count that has no row.
  return combo->GetCurSel() >= 0 ? CString(combo->GetText().c_str()) : CString(combo->CControlUI::GetText().c_str());
}

// The row of that text is chosen; without one the box shows the text with no row chosen.
void SetComboText(CComboUI* combo, const CString& text) {
  if (combo == nullptr) return;
  for (int i = 0; i < combo->GetCount(); ++i) {
    if (combo->GetItemAt(i)->GetText() == text.GetString()) {
      combo->SelectItem(i);
      return;
    }
  }
  // The selection is cleared before the text is set, so ComboText takes the box's text and not a
  // row's. A stored count of 12 has no row in the practice list, yet "12个" is shown and still
  // counts as 12.
  combo->SelectItem(-1);
  combo->SetText(text.GetString());
}

CString CountItemText(int n) {
  CString text;
  text.Format("%d个", n);
  return text;
}

CString StoredValue(const char* entry) {
  CString value;
  CConfigTable::GetValue("WordList", entry, value);
  return value;
}

}  // namespace

int RunWordStructLoad(const JobServices::Requests& requests, HWND owner, std::vector<int> wordIds,
                      WordStructStore& structure, const WindowOpeners& openers) {
  // The job owns the ids but holds the store by reference, so the store must outlive the job. The
  // job's last step hands its result to CloseLoading, which ends the wait the caller is in.
  const bool queued = WordJobs::Run("RequestWordStruct", [ids = std::move(wordIds), &structure, openers, requests] {
    ::Sleep(1000);
    CString msg;
    const int result = WordUtil::RequestWordStruct(requests, ids, msg, structure);
    openers.CloseLoading(result);
    return result;
  });
  // The loading window opens only for a queued job: CloseLoading is called from inside the job, so
  // after a refusal nothing here would end the wait.
  return queued ? openers.ShowLoading(owner, 0, 0) : -1;
}

// ---- CWordSelFrame -----------------------------------------------------------------------------

void CWordSelFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "Sel_1") {
    Close(kContinue);
  } else if (name == "Sel_3") {
    Close(kCancel);
  } else if (name == "Sel_2") {
    // Starting again drops the saved practice, so it needs a confirmation; any answer but 1 leaves
    // this window open for another choice.
    if (m_openers.ShowConfirm(m_hWnd, "{p 5}{g 1}重新练习将删除上一次练习保存\n确定继续?{/g}{/p}", "", "", 0, 0, 0) == 1) {
      Close(kStartAgain);
    }
  }
}

// ---- CWordPracSettingFrame ------------------------------------------------------------------------

int CWordPracSettingFrame::CountOfText(const CString& text) {
  if (text == kAll) return 0;
  // atoi stops at the first non-digit, so "12个" gives 12. Empty text gives 0 too and is therefore
  // treated like "全部".
  return std::atoi(text.GetString());
}

CString CWordPracSettingFrame::EstimateText(int count, int secondsPerWord) {
  // 10 words at 16 seconds are 160 / 60 = 2.67 and show as 3 minutes; 2 words at 10 seconds are
  // 0.33 and are raised to 1.
  const double minutes = std::max(1.0, count * static_cast<double>(secondsPerWord) / 60.0);
  CString text;
  text.Format("预计时长%.0lf分钟", minutes);
  return text;
}

bool CWordPracSettingFrame::Selected(const char* option) {
  COptionUI* o = OptionOf(m_pm, option);
  // An option missing from the layout counts as not selected, so Pool then falls back to all
  // words.
  return o != nullptr && o->IsSelected();
}

int CWordPracSettingFrame::Pool() { return Selected("OpNotGrasp") ? m_notMastered : m_total; }

// The order matters: the pool option is settled first, because FillCountList and the choice of the
// shown count both ask Pool(), and the time and tip are built last from the count text.
void CWordPracSettingFrame::InitWindow() {
  m_count = ComboOf(m_pm, "CbWordCount");
  CString text;
  text.Format("未掌握单词 (%d个)", m_notMastered);
  SetControlText("OpNotGrasp", text.GetString());
  text.Format("全部单词 (%d个)", m_total);
  SetControlText("OpAll", text.GetString());
  COptionUI* notGrasp = OptionOf(m_pm, "OpNotGrasp");
  COptionUI* all = OptionOf(m_pm, "OpAll");
  // A choice that would make no difference is hidden: with nothing left to master only "all"
  // remains, and with nothing mastered the two pools are equal, so "not mastered" remains. If both
  // totals are 0, the first branch wins.
  if (m_notMastered == 0) {
    if (notGrasp != nullptr) notGrasp->SetVisible(false);
    if (all != nullptr) all->Selected(true, false);
  } else if (m_notMastered == m_total) {
    if (all != nullptr) all->SetVisible(false);
    if (notGrasp != nullptr) notGrasp->Selected(true, false);
  }
  FillCountList(true);

  const int pool = Pool();
  const CString stored = StoredValue("WordCount");
  CString shown;
  // With a pool of 12, a stored "20" shows "全部" and a stored "10" shows "10个"; with nothing
  // stored, 12 is below the default of 15 and also shows "全部". A pool of 40 with nothing stored
  // shows "15个".
  if (stored == "0") {
    shown = kAll;
  } else if (pool < std::atoi(stored.GetString()) || (stored.IsEmpty() && pool < kDefaultWordCount)) {
    shown = kAll;
  } else if (stored.IsEmpty()) {
    shown = CountItemText(kDefaultWordCount);
  } else {
    shown = stored + "个";
  }
  SetCountText(shown);
  UpdateTime();
  UpdateTip();
}

CString CWordPracSettingFrame::CountText() { return ComboText(m_count); }

void CWordPracSettingFrame::SetCountText(const CString& text) { SetComboText(m_count, text); }

void CWordPracSettingFrame::FillCountList(bool first) {
  if (m_count == nullptr) return;
  // The chosen text must be read before RemoveAll, which takes away the row it comes from.
  CString remembered = first ? CString() : CountText();
  m_count->RemoveAll();
  const int pool = Pool();
  auto addItem = [this](const CString& text, const char* data) {
    auto* item = new CListLabelElementUI;
    item->SetText(text.GetString());
    if (data != nullptr) item->SetUserData(data);
    item->SetFixedHeight(25);
    m_count->Add(item);
  };
  // Rows go in steps of five up to the pool and never past 30: a pool of 18 gives 5, 10 and 15, a
  // pool of 3 gives none, and "全部" follows in either case.
  for (int n = 5; n <= pool && n <= 30; n += 5) {
    CString data;
    data.Format("%d", n);
    addItem(CountItemText(n), data.GetString());
  }
  addItem(kAll, nullptr);
  // On the first fill the choice is left to InitWindow, which takes it from the stored setting.
  if (first || remembered.IsEmpty()) return;
  // When the pool shrinks from 40 to 12, "20个" becomes "全部" while "10个" stays.
  if (remembered != kAll && CountOfText(remembered) > pool) remembered = kAll;
  SetCountText(remembered);
}

void CWordPracSettingFrame::UpdateTime() {
  int count = CountOfText(CountText());
  const int pool = Pool();
  // "全部" arrives as 0 and is estimated as the whole pool, as is a count larger than the pool.
  if (count == 0 || count > pool) count = pool;
  const ClientSettingValues settings = ProgramConfigRecord::ClientSettings(m_requests.config);
  const int seconds = Selected("OpStudyAll") ? settings.voc_comprehensive_time : settings.voc_fast_time;
  SetControlText("PlanUseTime", EstimateText(count, seconds).GetString());
}

// Reads the count text as it stands, so it has to run after any change to the list or its
// selection.
void CWordPracSettingFrame::UpdateTip() {
  CString tip;
  tip.Format("练习单词将从%s%s单词", Selected("OpNotGrasp") ? "未掌握单词顺序抽取" : "全部单词随机抽取",
             CountText().GetString());
  SetControlText("LblPracTip", tip.GetString());
}

void CWordPracSettingFrame::Notify(TNotifyUI& msg) {
  // Handled here without reaching the base class. The null test on m_count keeps a message without
  // a sender from matching a missing combo.
  if (msg.sType == DUI_MSGTYPE_ITEMSELECT && msg.pSender == m_count && m_count != nullptr) {
    UpdateTime();
    UpdateTip();
    return;
  }
  FrameSkeleton::Notify(msg);
}

void CWordPracSettingFrame::OnSelectChanged(TNotifyUI& msg) {
  FrameSkeleton::OnSelectChanged(msg);
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  // Only the option that has become selected acts; the one losing its selection is ignored.
  if (option == nullptr || !option->IsSelected()) return;
  if (name == "OpNotGrasp" || name == "OpAll") {
    // The list is rebuilt first because it can change the count text that the tip and the time are
    // built from.
    FillCountList(false);
    UpdateTip();
    UpdateTime();
  } else if (name == "OpStudyAll" || name == "OpStudyQuick") {
    UpdateTime();
  }
}

void CWordPracSettingFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    Close(0);
  } else if (name == "BtnOK") {
    Start();
  }
}

void CWordPracSettingFrame::Start() {
  auto request = std::make_unique<MainWndMsgParam>();
  MainWndWordContext& word = request->wordContext;
  word.wordCount = CountOfText(CountText());
  if (word.wordCount == 0 || word.wordCount > m_total) word.wordCount = m_total;
  word.allWords = Selected("OpAll") ? 1 : 0;
  word.studyAll = Selected("OpStudyAll") ? 1 : 0;
  std::vector<int> ids;
  // Ids of the whole chosen pool are gathered, not just wordCount of them. With allWords at 0,
  // words whose grasp is 1 are left out.
  for (const WordListCatalog& catalog : m_stores.list.CopyCatalogs()) {
    for (const WordPracData& w : catalog.words) {
      if (word.allWords == 1 || w.grasp != 1) ids.push_back(w.id);
    }
  }
  // The structures have to be loaded before the practice page is asked for. On failure nothing is
  // posted and this window stays open, so the user can press the button again.
  if (RunWordStructLoad(m_requests, m_hWnd, std::move(ids), m_stores.structure, m_openers) != 0) {
    m_openers.ShowWarning(m_hWnd, 0, "网络异常, 请重试", 3000, 0, 100);
    return;
  }
  // Ownership of the request passes on with this call; it must not be used afterwards.
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_PRAC, std::move(request));
  Close(1);
}

// ---- CWordSettingFrame ------------------------------------------------------------------------------

void CWordSettingFrame::InitWindow() {
  const CString mask = StoredValue("MaskTrans");
  COptionUI* on = OptionOf(m_pm, "OpOn");
  COptionUI* off = OptionOf(m_pm, "OpOff");
  // Masking is on until the user turns it off: an empty entry counts as "1".
  const bool masked = mask.IsEmpty() || mask == "1";
  if (on != nullptr) on->Selected(masked, false);
  if (off != nullptr) off->Selected(!masked, false);
  const CString count = StoredValue("WordCount");
  // Here the stored count is not measured against a pool: "20" shows as "20个" whatever the list
  // holds.
  SetComboText(ComboOf(m_pm, "CbWordCount"),
               count.IsEmpty() ? CountItemText(kDefaultWordCount) : count == "0" ? CString(kAll) : count + "个");
}

void CWordSettingFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    Close(0);
  } else if (name == "BtnOK") {
    COptionUI* on = OptionOf(m_pm, "OpOn");
    CConfigTable::SetValueNow("WordList", "MaskTrans", on != nullptr && on->IsSelected() ? "1" : "0");
    CString count = ComboText(ComboOf(m_pm, "CbWordCount"));
    // Turns the display text back into the stored form, "全部" into "0" and "20个" into "20", which
    // is what both InitWindow methods expect to read.
    if (count == kAll) count = "0";
    count.Replace("个", "");
    CConfigTable::SetValueNow("WordList", "WordCount", count);
    Close(1);
  }
}

// ---- CWordTipFrame -------------------------------------------------------------------------------------

CWordTipFrame::~CWordTipFrame() = default;

void CWordTipFrame::InitWindow() {
  RECT owner{}, mine{};
  // Offsets are from the owner's top left corner: an owner at (100, 200) puts the tip at (120,
  // 286). Without a live owner the tip stays where it was created.
  if (m_owner != nullptr && ::GetWindowRect(m_owner, &owner) && ::GetWindowRect(m_hWnd, &mine)) {
    ::SetWindowPos(m_hWnd, nullptr, owner.left + 20, owner.top + 86, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CControlUI* detail = m_pm.FindControl("LyDetail");
  auto sub = [this, detail](const char* name) {
    return detail != nullptr ? m_pm.FindSubControlByName(detail, name) : nullptr;
  };
  if (CControlUI* word = sub("Word_detail")) word->SetText(m_word.content.GetString());
  CControlUI* phonics = sub("Phonics_detail");
  // A missing browser control is passed as null, which ShowWordSymbolPage ignores. The final false
  // says the phonetics are not UTF-8 yet and need converting.
  CWordBaseHandler::ShowWordSymbolPage(
      m_dataFolder, phonics != nullptr ? static_cast<CCefBrowserUI*>(phonics->GetInterface("CefBrowser")) : nullptr,
      m_word.phonics, m_word.audio_url, "#F8FBFF", "left", false);
  if (CControlUI* trans = sub("Trans_detail")) trans->SetText(m_word.translate.GetString());
  if (CControlUI* eg = sub("LblEg")) eg->SetVisible(!m_word.eg.IsEmpty());
  if (CControlUI* content = sub("Content_detail")) {
    content->SetText(CWordBaseHandler::FormatTranslations(m_word.eg).GetString());
  }
  ::SetTimer(m_hWnd, kForegroundTimer, kForegroundCheckMs, nullptr);
}

void CWordTipFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnClose") Close(0);
}

LRESULT CWordTipFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam != kForegroundTimer) return 0;
  // Polled every kForegroundCheckMs, so the tip can outlast the loss of the foreground by about
  // half a second. The timer is stopped before Close so that no further tick closes the window
  // again.
  if (::GetForegroundWindow() != m_hWnd) {
    ::KillTimer(m_hWnd, kForegroundTimer);
    Close(0);
  }
  return 0;
}

LRESULT CWordTipFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Taking the foreground when shown belongs with OnTimer: a tip that never got it would be closed
  // at the first tick.
  if (uMsg == WM_SHOWWINDOW && wParam != FALSE) ::SetForegroundWindow(m_hWnd);
  bHandled = FALSE;
  return 0;
}

LRESULT CWordTipFrame::OnClose(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  // Covers closing by "BtnClose", which leaves the timer running.
  if (uMsg == WM_DESTROY) ::KillTimer(m_hWnd, kForegroundTimer);
  bHandled = FALSE;
  return 0;
}

// ---- makers ------------------------------------------------------------------------------------------------

void RegisterWordSmallFrames(FrameMakers& makers, WordStores& stores, const WindowOpeners& openers,
                             const JobServices::Requests& requests) {
  makers.Register("CWordSelFrame", [&openers](const FrameArgs&) {
    auto* frame = new CWordSelFrame(openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CWordPracSettingFrame", [&stores, &openers, &requests](const FrameArgs& args) {
    // Argument 0 is the not-mastered count and 1 the total. Both are ints, so a swap by the opener
    // would go unnoticed by the compiler.
    auto* frame = new CWordPracSettingFrame(args.Get<int>(0), args.Get<int>(1), stores, openers, requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CWordSettingFrame", [](const FrameArgs&) {
    auto* frame = new CWordSettingFrame;
    return MadeFrame{frame, &frame->PaintManager()};
  });
  makers.Register("CWordTipFrame", [&requests](const FrameArgs& args) {
    // The cast from shared_ptr<void> is unchecked, so the opener must pass a WordExData. The frame
    // gets a copy of it, or an empty word for a null pointer.
    auto word = std::static_pointer_cast<WordExData>(args.Get<std::shared_ptr<void>>(1));
    auto* frame = new CWordTipFrame(args.Get<HWND>(0), word ? *word : WordExData(),
                                    ProgramConfigRecord::DataFolder(requests.config));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}
