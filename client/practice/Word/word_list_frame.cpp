/*
 * Shows a unit's words in two prebuilt views, the unmastered ones and the whole list, and starts
 * practice or the detail window from them. InitWindow sets up the handler, takes snapshots of the
 * words and builds both views; after that, switching the option just changes visibility. Rows are
 * found by material id through one map per view, which lets playback and favourite changes reach
 * both rows of a word. A favourite change runs on the pool and comes back as a posted task, while
 * the detail and practice windows are opened by requests posted to the main window.
 */
#include "client/practice/Word/word_list_frame.h"

#include <cstdlib>
#include <utility>

#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/db/word_prac_hist_table.h"
#include "client/practice/Word/word_detail_frame.h"
#include "client/practice/Word/word_prac_frame.h"
#include "client/practice/Word/word_result_frame.h"
#include "client/practice/Word/word_small_frames.h"
#include "client/practice/Word/word_wnd_controller.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/practice/Word/word_window_util.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

using WordWindow::IdText;
using WordWindow::UserDataNumber;

// The prompt also serves as state: OnClick takes a button with exactly this text as masked and
// reveals its translation.
constexpr char kTransPrompt[] = "点击查看单词释义";
constexpr char kTransMaskedColour[] = "#FFE6F0FA";
constexpr char kTransShownColour[] = "#FFF0F6FD";

void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

// A translation button showing its translation (its user data) or the prompt.
void ShowTranslation(CControlUI* button, bool shown) {
  if (button == nullptr) return;
  if (shown) {
    button->SetText(button->GetUserData().c_str());
    button->SetAttribute("bkcolor", kTransShownColour);
  } else {
    button->SetText(kTransPrompt);
    button->SetAttribute("bkcolor", kTransMaskedColour);
  }
}

}  // namespace

// The handler copies the catalogs here, so the list store must hold the unit's words before the
// window is made.
CWordListFrame::CWordListFrame(const CString& taskId, int unitId, WordStores& stores, const WindowOpeners& openers,
                               const CStudyContext& study, const JobServices::Requests& requests)
    : m_stores(stores),
      m_openers(openers),
      m_requests(requests),
      m_handler(stores.list, study),
      m_taskId(taskId),
      m_unitId(unitId) {}

CWordListFrame::~CWordListFrame() = default;

// The stored value is read anew on each call. A missing value counts as masked, so the prompts are
// the default; a value such as "0" shows the translations.
bool CWordListFrame::TranslationsMasked() {
  CString value;
  CConfigTable::GetValue("WordList", "MaskTrans", value);
  return value.IsEmpty() || value == "1";
}

CControlUI* CWordListFrame::Sub(CControlUI* parent, const char* name) {
  return parent != nullptr ? m_pm.FindSubControlByName(parent, name) : nullptr;
}

void CWordListFrame::InitWindow() {
  // The unit must be set before GetUnitName is asked below, and the owner window before audio is
  // played, as the end-of-audio message goes there.
  m_handler.SetTaskId(m_taskId);
  m_handler.SetUnit(m_unitId);
  m_handler.SetOwnerWindow(m_hWnd);
  m_handler.GetAllWords(m_allWords);
  m_handler.GetUnmasteredWords(m_unmasteredWords);

  auto container = [this](const char* name) {
    CControlUI* control = m_pm.FindControl(name);
    return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface("Container")) : nullptr;
  };
  m_notGraspView = container("LyTopicList_NotGrasp");
  m_allView = container("LyTopicList_All");
  m_viewParent = container("LyTopicListParent");
  CControlUI* option = m_pm.FindControl("OpNotGrasp");
  m_viewOption = option != nullptr ? static_cast<COptionUI*>(option->GetInterface("Option")) : nullptr;
  SetThinVScrollBar(m_viewParent);
  // Selected without a notification, since the rows don't exist yet; ShowView at the end applies
  // the choice.
  if (m_viewOption != nullptr) m_viewOption->Selected(true, false);
  SetControlText("ItemName", m_handler.GetUnitName().GetString());

  m_notGraspRows.clear();
  m_allRows.clear();
  BuildView(false);
  BuildView(true);
  UpdateCounts();
  ShowView();
}

// Runs once for each view, so an unmastered word gets two rows and a mastered one (grasp 1) a row
// in the full view only. Both runs add to m_transButtons, through which MaskTranslations reaches
// the two views together.
void CWordListFrame::BuildView(bool all) {
  CContainerUI* view = all ? m_allView : m_notGraspView;
  if (view == nullptr) return;
  std::map<int, CControlUI*>& rows = all ? m_allRows : m_notGraspRows;
  const bool masked = TranslationsMasked();
  for (const WordListCatalog& catalog : m_handler.Catalogs()) {
    CControlUI* topic = CWordBaseHandler::CreateControl("Layout\\Word\\WordList_topic.xml");
    if (topic == nullptr) continue;
    if (CControlUI* name = Sub(topic, "LblTopicName")) {
      name->SetText(catalog.name.GetString());
      name->SetVisible(!catalog.name.IsEmpty());
    }
    CControlUI* found = Sub(topic, "LyTopicWords");
    auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
    for (std::size_t i = 0; i < catalog.words.size(); ++i) {
      const WordPracData& word = catalog.words[i];
      if (!all && word.grasp == 1) continue;
      CControlUI* row = CWordBaseHandler::CreateControl("Layout\\Word\\WordList_topic_word.xml");
      if (row == nullptr) continue;
      // OnClick reads this id from the parent of the clicked speaker or translation button, so in
      // the layout those buttons have to be direct children of the row.
      row->SetUserData(IdText(word.material_id).GetString());
      row->SetAttribute("bkcolor", i % 2 == 1 ? "#FFFFFFFF" : "#FFF8FBFF");
      CString text = word.ex.content;
      if (word.in_class == 0) text += " *";
      if (CControlUI* label = Sub(row, "LblItemWordTxt")) label->SetText(text.GetString());
      if (CControlUI* trans = Sub(row, "BtnShowTrans")) {
        trans->SetUserData(word.ex.translate.GetString());
        // When masked, the button keeps its layout text, which has to equal the prompt for the
        // first click to reveal the translation.
        if (!masked) ShowTranslation(trans, true);
        m_transButtons.push_back(trans);
      }
      if (CControlUI* speaker = Sub(row, "BtnItemSpeaker")) speaker->SetUserData(word.ex.audio_url.GetString());
      SetVisible(Sub(row, "LblFloatGrasp"), all && word.grasp == 1);
      if (CControlUI* fav = Sub(row, "OpItemFav")) {
        // The favourite control carries its own id, as ToggleFavourite reads it from the control
        // and not from the row.
        fav->SetUserData(IdText(word.material_id).GetString());
        if (auto* option = static_cast<COptionUI*>(fav->GetInterface("Option"))) option->Selected(word.collect == 1, false);
      }
      rows[word.material_id] = row;
      if (list == nullptr || !list->Add(row)) delete row;
    }
    view->Add(topic);
    auto* spacer = new CControlUI;
    spacer->SetFixedHeight(20);
    view->Add(spacer);
  }
}

void CWordListFrame::UpdateCounts() {
  int notMastered = 0, total = 0;
  m_handler.CountWords(notMastered, total);
  CString text;
  text.Format("未掌握单词%d个", notMastered);
  SetControlText("LblNotGrasp", text.GetString());
  text.Format("已掌握单词%d个", total - notMastered);
  SetControlText("LblGrasp", text.GetString());
  CControlUI* found = m_pm.FindControl("ProgGrasp");
  if (auto* bar = found != nullptr ? static_cast<CProgressUI*>(found->GetInterface("Progress")) : nullptr) {
    // Multiplying first keeps the integer division useful: 30 words with 12 unmastered give 18 *
    // 100 / 30 = 60, where 18 / 30 would already be 0. With no words the divisor is 100, which
    // gives 0 instead of a division by zero.
    bar->SetValue((total - notMastered) * 100 / (total != 0 ? total : 100));
  }
}

void CWordListFrame::ShowView() {
  // Without the option control the unmastered view is the default. SetPlaying and OpenDetail use
  // the same test and must agree with this one, or they would act on the hidden view.
  const bool notGraspView = m_viewOption == nullptr || m_viewOption->IsSelected();
  int notMastered = 0, total = 0;
  if (notGraspView) m_handler.CountWords(notMastered, total);
  // A unit without words also has 0 unmastered ones and so shows LyAllGrasp.
  SetVisible(m_pm.FindControl("LyAllGrasp"), notGraspView && notMastered == 0);
  SetVisible(m_notGraspView, notGraspView && notMastered != 0);
  SetVisible(m_allView, !notGraspView);
  if (m_viewParent != nullptr) m_viewParent->SetScrollPos(SIZE{0, 0});
}

void CWordListFrame::OnSelectChanged(TNotifyUI& msg) {
  FrameSkeleton::OnSelectChanged(msg);
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  // The selected state is checked so that an option that has lost its selection doesn't trigger a
  // refresh.
  if ((name == "OpNotGrasp" || name == "OpAll") && option != nullptr && option->IsSelected()) ShowView();
}

// Overrides the translations the student has opened or hidden one by one, in both views.
void CWordListFrame::MaskTranslations() {
  const bool masked = TranslationsMasked();
  for (CControlUI* button : m_transButtons) ShowTranslation(button, !masked);
}

void CWordListFrame::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const std::string name = sender->GetName();
  if (name == "BtnClose") {
    if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
    Close(0);
  } else if (name == "BtnShowTrans") {
    ShowTranslation(sender, sender->GetText() == kTransPrompt);
  } else if (name == "BtnSetting") {
    m_openers.ShowWordSetting(m_hWnd);
    MaskTranslations();
  } else if (name == "BtnItemSpeaker") {
    const int materialId = UserDataNumber(sender->GetParent());
    // The id's text becomes the player's tag, by which HandleCustomMessage finds the row again.
    // The row is marked at once, even if an http address is still being downloaded.
    m_handler.PlayAudioUrl(sender->GetUserData().c_str(), IdText(materialId));
    SetPlaying(materialId);
  } else if (name == "BtnItemTrans") {
    OpenDetail(UserDataNumber(sender->GetParent()));
  } else if (name == "BtnPrac") {
    StartPractice();
  } else if (name == "OpItemFav") {
    ToggleFavourite(sender);
  }
}

void CWordListFrame::SetRowPlaying(CControlUI* row, bool playing) {
  SetVisible(Sub(row, "GifItemSpeaker"), playing);
  SetVisible(Sub(row, "BtnItemSpeaker"), !playing);
}

// Clears the marks in both views first, then marks the row in the shown view; a material id
// missing there marks none.
void CWordListFrame::SetPlaying(int materialId) {
  for (auto* rows : {&m_allRows, &m_notGraspRows}) {
    for (const auto& [id, row] : *rows) SetRowPlaying(row, false);
  }
  const std::map<int, CControlUI*>& shown = m_viewOption == nullptr || m_viewOption->IsSelected() ? m_notGraspRows : m_allRows;
  auto it = shown.find(materialId);
  if (it != shown.end()) SetRowPlaying(it->second, true);
}

LRESULT CWordListFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (uMsg != WM_MEDIA_END) {
    bHandled = FALSE;
    return 0;
  }
  auto* player = reinterpret_cast<CMediaPlayer*>(wParam);
  // The pointer from the message is compared before it is dereferenced, so an end message from a
  // different player is ignored. Both views are cleared because the student may have switched
  // since playback began.
  if (player != nullptr && player == m_handler.GetPlayer()) {
    const int materialId = std::atoi(player->GetMediaPath().GetString());
    for (auto* rows : {&m_allRows, &m_notGraspRows}) {
      auto it = rows->find(materialId);
      if (it != rows->end()) SetRowPlaying(it->second, false);
    }
  }
  return 0;
}

void CWordListFrame::ToggleFavourite(CControlUI* control) {
  auto* option = static_cast<COptionUI*>(control->GetInterface("Option"));
  if (option == nullptr) return;
  const int materialId = UserDataNumber(control);
  // The option has not changed yet: not selected means the student adds the word.
  const int add = option->IsSelected() ? 0 : 1;
  int wordId = 0;
  for (const WordPracData& word : m_allWords) {
    if (word.material_id == materialId) wordId = word.id;
  }
  const HWND window = m_hWnd;
  // The pool part works on captured values; this is merely passed through to the posted task,
  // because the frame may be gone by the time the request ends.
  WordJobs::Run("AddToNotebook", [this, window, materialId, wordId, add, requests = m_requests] {
    const int result = WordUtil::AddToNotebook(requests, materialId, add);
    // Runs only while this window exists (the window is the task's guard).
    CMessageWindow::Post(window, [this, window, materialId, wordId, add, result] {
      if (result == 0) {
        // Keeps the shared store in step, from which RefreshFavourites reads; a word id of 0 means
        // that no word matched, and the store is left alone.
        if (wordId != 0) m_stores.list.SetCollect(wordId, add);
        if (add == 1) m_openers.ShowWarning(window, 1, "单词已加入生词本", 1000, 0, 100);
        return;
      }
      for (auto* rows : {&m_allRows, &m_notGraspRows}) {
        auto it = rows->find(materialId);
        CControlUI* fav = it != rows->end() ? Sub(it->second, "OpItemFav") : nullptr;
        if (auto* turned = fav != nullptr ? static_cast<COptionUI*>(fav->GetInterface("Option")) : nullptr) {
          // Puts back the state from before the click in both views: a failed add (add 1) gives
          // unselected, a failed removal (add 0) gives selected.
          turned->Selected(add == 0, false);
        }
      }
      m_openers.ShowWarning(window, 0, "网络异常", 3000, 0, 100);
    });
    return result;
  });
}

void CWordListFrame::RefreshFavourites() {
  // Reads the store afresh, since the handler's catalogs are a copy from construction and don't
  // show later changes. A row whose word is no longer in the store keeps its mark.
  std::map<int, int> collect;
  for (const WordListCatalog& catalog : m_stores.list.CopyCatalogs()) {
    for (const WordPracData& word : catalog.words) collect[word.material_id] = word.collect;
  }
  for (auto* rows : {&m_allRows, &m_notGraspRows}) {
    for (const auto& [materialId, row] : *rows) {
      auto it = collect.find(materialId);
      CControlUI* fav = Sub(row, "OpItemFav");
      auto* option = fav != nullptr ? static_cast<COptionUI*>(fav->GetInterface("Option")) : nullptr;
      if (option != nullptr && it != collect.end()) option->Selected(it->second == 1, false);
    }
  }
}

void CWordListFrame::OpenDetail(int materialId) {
  auto request = std::make_unique<MainWndMsgParam>();
  MainWndWordContext& word = request->wordContext;
  word.unitId = m_unitId;
  word.firstMaterialId = materialId;
  word.sourceList = "WordList";
  const bool notGraspView = m_viewOption == nullptr || m_viewOption->IsSelected();
  // These are word ids, as the detail handler looks up a "WordList" by word id, while
  // firstMaterialId is a material id. The shown view decides which words are passed on.
  for (const WordPracData& shown : notGraspView ? m_unmasteredWords : m_allWords) word.idList.push_back(shown.id);
  word.openerWindow = m_hWnd;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_DETAIL, std::move(request));
}

void CWordListFrame::StartPractice() {
  if (m_handler.IsUnitInProgress()) {
    switch (m_openers.ShowWordSel(m_hWnd)) {
      case CWordSelFrame::kContinue: ResumePractice(); return;
      // Starting again deletes the saved rows and goes on to the practice settings below;
      // cancelling leaves them, so the unit still counts as in progress at the next click.
      case CWordSelFrame::kStartAgain: CWordPracHistTable::deleteUnit(m_unitId); break;
      case CWordSelFrame::kCancel: return;
      default: break;
    }
  }
  int notMastered = 0, total = 0;
  m_handler.CountWords(notMastered, total);
  m_openers.ShowWordPracSetting(m_hWnd, notMastered, total);
}

void CWordListFrame::ResumePractice() {
  auto request = std::make_unique<MainWndMsgParam>();
  request->wordContext.studyAll = CWordPracHistTable::getFullMode(m_unitId);
  request->wordContext.resume = true;
  std::vector<int> ids;
  for (const WordPracData& word : m_allWords) ids.push_back(word.id);
  // The load has to succeed before the practice window is asked for. On failure the request is
  // dropped, the saved progress stays and this window remains open for another try.
  const int result = RunWordStructLoad(m_requests, m_hWnd, std::move(ids), m_stores.structure, m_openers);
  if (result != 0) {
    m_openers.ShowWarning(m_hWnd, 0, "网络异常, 请重试", 3000, 0, 100);
    return;
  }
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_PRAC, std::move(request));
  Close(0);
}

void RegisterWordFrames(FrameMakers& makers, ControllerMakers& controllers, const JobServices::Scores& scores, WordStores& stores,
                        const WindowOpeners& openers, const CStudyContext& study,
                        const JobServices::Requests& requests) {
  // The maker keeps references, so stores, openers, study and requests must outlive it. Argument 0
  // has to be the task id as a CString and argument 1 the unit id as an int.
  makers.Register("CWordListFrame", [&stores, &openers, &study, &requests](const FrameArgs& args) {
    auto* frame = new CWordListFrame(args.Get<CString>(0), args.Get<int>(1), stores, openers, study, requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
  RegisterWordSmallFrames(makers, stores, openers, requests);
  CWordPracFrame::RegisterMaker(makers, scores, stores, openers, requests);
  CWordDetailFrame::RegisterMaker(makers, scores, stores, openers, controllers);
  CWordResultFrame::RegisterMaker(makers, stores, openers, scores);
  RegisterWordController(controllers, stores.list);
}
