// The practice window itself: controls, the item tree, showing an item, listening and replaying,
// the translation option, the close and redo buttons.
#include "client/exam/practice_item_frame.h"

#include <cJSON.h>
#include <tinyxml2.h>

#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/record_files.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/db/homework_list.h"
#include "client/db/paper_items.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/item_scroll_bar.h"
#include "client/exam/step_scripts.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/paper/paper_v2_reader.h"
#include "client/practice/textbook/practice_stat_recorder.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/control_display.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

bool IsVisible(CControlUI* control) { return control != nullptr && control->IsVisible(); }

// The kit has no tree control: the tree document's nodes become a column of section buttons
// ("TreeParent_n", each followed by the box "TreeGroup_n" of its items) and item rows (the
// button "TreeChild_n" with the score label "score_n").
CControlUI* BuildTreeControls(tinyxml2::XMLDocument& doc) {
  auto* column = new CVerticalLayoutUI;
  column->SetName("ItemTree");
  tinyxml2::XMLElement* window = doc.FirstChildElement("Window");
  tinyxml2::XMLElement* tree = window != nullptr ? window->FirstChildElement("TreeView") : nullptr;
  if (tree == nullptr) return column;
  for (tinyxml2::XMLElement* parent = tree->FirstChildElement("TreeNode"); parent != nullptr;
       parent = parent->NextSiblingElement("TreeNode")) {
    const char* name = parent->Attribute("name");
    auto* header = new CButtonUI;
    header->SetName(name != nullptr ? name : "");
    header->SetText(parent->Attribute("text") != nullptr ? parent->Attribute("text") : "");
    header->SetFixedHeight(29);
    header->SetAttribute("align", "left");
    header->SetAttribute("font", "2");
    header->SetAttribute("textcolor", "#FF323232");
    header->SetAttribute("textpadding", "12,0,0,0");
    const bool visible = parent->Attribute("visible") == nullptr || std::string(parent->Attribute("visible")) != "false";
    header->SetVisible(visible);
    column->Add(header);
    auto* group = new CVerticalLayoutUI;
    CString groupName = CString(name != nullptr ? name : "");
    groupName.Replace("TreeParent", "TreeGroup");
    group->SetName(groupName.GetString());
    int height = 0;
    for (tinyxml2::XMLElement* child = parent->FirstChildElement("TreeNode"); child != nullptr;
         child = child->NextSiblingElement("TreeNode")) {
      auto* row = new CHorizontalLayoutUI;
      row->SetFixedHeight(29);
      auto* item = new CButtonUI;
      item->SetName(child->Attribute("name") != nullptr ? child->Attribute("name") : "");
      item->SetText(child->Attribute("text") != nullptr ? child->Attribute("text") : "");
      item->SetAttribute("align", "left");
      item->SetAttribute("font", "1");
      item->SetAttribute("textcolor", "#FF323232");
      item->SetAttribute("textpadding", "18,0,15,0");
      item->SetAttribute("endellipsis", "true");
      row->Add(item);
      tinyxml2::XMLElement* box = child->FirstChildElement("HorizontalLayout");
      tinyxml2::XMLElement* score = box != nullptr ? box->FirstChildElement("Text") : nullptr;
      if (score != nullptr) {
        auto* label = new CTextUI;
        label->SetName(score->Attribute("name") != nullptr ? score->Attribute("name") : "");
        label->SetText(score->Attribute("text") != nullptr ? score->Attribute("text") : "");
        if (const char* color = score->Attribute("textcolor")) label->SetAttribute("textcolor", color);
        label->SetAttribute("valign", "vcenter");
        label->SetAttribute("font", "1");
        label->SetFixedWidth(44);
        row->Add(label);
      }
      group->Add(row);
      height += 29;
    }
    group->SetFixedHeight(height);
    column->Add(group);
  }
  return column;
}

// "setData(<item data>, <item text>, <paper id>, '')": the data parsed and printed again (one
// string literal when it does not parse), every text a JSON string literal.
CString PracticeSetDataCall(const CString& data, const CString& itemText, const CString& paperId) {
  std::string printedData;
  if (cJSON* parsed = cJSON_Parse(data.GetString())) {
    if (char* printed = cJSON_PrintUnformatted(parsed)) {
      printedData = printed;
      cJSON_free(printed);
    }
    cJSON_Delete(parsed);
  }
  if (printedData.empty()) printedData = ScriptStringLiteral(data);
  CString call;
  call.Format("setData(%s, %s, %s, '')", printedData.c_str(), ScriptStringLiteral(itemText).c_str(),
              ScriptStringLiteral(paperId).c_str());
  return call;
}

}  // namespace

CPracticeItemFrameWnd::CPracticeItemFrameWnd(const JobServices& services, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers)
    : CCommonFrameWnd(services, homeworkTime, run, openers) {
  UseStrategy(m_rules);
}

CPracticeItemFrameWnd::~CPracticeItemFrameWnd() {
  if (m_services.scores.StreamScoreOn() && m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
  if (m_media.recorder.IsRecording()) m_media.recorder.StopRecord();
}

CString CPracticeItemFrameWnd::WindowTitle() { return ProductTexts::Name() + "-同步练习"; }

void CPracticeItemFrameWnd::RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                                          RunState& run,
      const WindowOpeners& openers) {
  // The practice opener hands: resume flag, paper title, publish number, homework id, return
  // window title, follow-up id, request number, wrong-book mode, wrong-book detail, redo.
  makers.Register("CPracticeItemFrameWnd", [&services, &homeworkTime, &run, &openers](const FrameArgs& args) {
    auto* wnd = new CPracticeItemFrameWnd(services, homeworkTime, run, openers);
    const CString homework = args.Get<CString>(3);
    ItemWindowOpening open;
    open.paperName = args.Get<CString>(1);
    open.pubNo = args.Get<CString>(2);
    open.homeworkId = homework.IsEmpty() ? CString("0") : homework;
    open.origin = args.Get<CString>(4);
    open.followUpId = args.Get<CString>(5);
    open.requestNumber = args.Get<int>(6);
    open.wrongbookMode = args.Get<bool>(7);
    open.wrongbookDetail = args.Get<bool>(8);
    wnd->SetOpening(open);
    wnd->SetRedo(args.Get<bool>(9));
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

CPracticeItemFrameWnd::ItemExtra* CPracticeItemFrameWnd::ExtraOf(const PracticeItemInfo* item) {
  if (item == nullptr || item->Number < 1 || item->Number > static_cast<int>(m_extra.size())) return nullptr;
  return &m_extra[static_cast<size_t>(item->Number - 1)];
}

const CPracticeItemFrameWnd::ItemExtra* CPracticeItemFrameWnd::CurrentExtra() const {
  return const_cast<CPracticeItemFrameWnd*>(this)->ExtraOf(m_sel.current);
}

// ---- creation -------------------------------------------------------------------------------------

void CPracticeItemFrameWnd::BindControls() {
  if (auto* panel = dynamic_cast<CContainerUI*>(Find("BottomControlPanel"))) {
    auto* own = new CCommonControlUI("Practice\\PracticeBottomControlPanel");
    own->SetFixedWidth(560);
    panel->Add(own);
  }
  m_underBrowser = Find("UnderBrowserLayout");
  if (auto* under = dynamic_cast<CContainerUI*>(m_underBrowser)) {
    under->Add(new CCommonControlUI("Practice\\PracticeUnderBrowserLayout"));
  }
  m_slots.nextBtn = Find("NextItemBtn");
  m_slots.prevBtn = Find("PrevItemBtn");
  m_slots.listenBtn = Find("ListenBtn");
  m_slots.replayBtn = Find("ReplayBtn");
  m_listenGif = Find("ListenGif");
  m_replayGif = Find("ReplayGif");
  m_translateBtn = Find("TranslateBtn");
  m_translateTxt = Find("TranslateTxt");
  m_remarkBtn = Find("RemarkBtn");
  m_remarkTxt = Find("RemarkTxt");
  m_slots.listenDescBtn = Find("ListenDescBtn");
  m_slots.replayDescBtn = Find("ReplayDescBtn");
  m_treeEx = Find("TreeEx");
  // The common layout names the tree's container "TreeContainer".
  if (m_treeEx == nullptr) m_treeEx = Find("TreeContainer");
  m_recordBtn = Find("RecordBtn");
  m_slots.scoreLoadingGif = Find("ScoreLoadingGif");
  m_recodTxt = Find("RecodTxt");
  m_recodingTxt = Find("RecodingTxt");
  m_scoreLoadingTxt = Find("ScoreLoadingTxt");
  m_slots.materialAnchor = m_slots.listenBtn;
  m_slots.recordAnchor = m_slots.replayBtn;
  if (auto* tabs = dynamic_cast<CTabLayoutUI*>(Find("tbLeftNavi"))) tabs->SelectItem(0);
}

void CPracticeItemFrameWnd::Init() {
  if (HomeworkList::NeedsNextRepetition(m_open.homeworkId)) m_run.restart = true;
  BindControls();

  // Unit title: the first unit row of this paper with a usable unit name.
  std::vector<ResourceDetailRow> units;
  CResourceDetailTable::getUnitRows(m_open.pubNo, units, false, m_services.accounts.CurrentResource());
  for (const ResourceDetailRow& row : units) {
    if (row.PaperPubNo != m_open.pubNo || row.UnitName.IsEmpty() || row.UnitName == "\n") continue;
    m_unitTitle = row.UnitName + " - " + row.ModuleName;
    break;
  }
  m_unitPaper = m_unitTitle.IsEmpty() ? 0 : 1;

  FrameInit();
  if (m_sel.items.empty()) return;

  ThinItemScrollBar(Find("ItemTree"));
  if (m_media.player) m_media.player->SetHwnd(m_hWnd);
  m_busy = false;
  m_runState.itemWindowKind.SetKind("Practice");

  if (m_unitPaper != 0 && !m_open.wrongbookMode && m_controls.itemName != nullptr) {
    if (CResourceDetailTable::isChildPaper(m_open.pubNo)) {
      if (CResourceDetailTable::getPaperType(m_open.pubNo) == "4") m_controls.itemName->SetText("朗读");
    } else {
      CString title;
      title.Format("%s - %s", m_unitTitle.GetString(), CStringUtil::ReplaceLineBreaks(m_open.paperName).GetString());
      title.Replace("\n", " ");
      m_controls.itemName->SetText(title.GetString());
      m_controls.itemName->SetFixedWidth(900);
    }
  }

  if (!m_open.wrongbookMode) m_wrongbook.StartCheck(m_alive, m_services.requests);
  if (m_open.wrongbookMode) {
    if (m_controls.bannerCollapseBtn != nullptr) {
      TNotifyUI click;
      click.sType = DUI_MSGTYPE_CLICK;
      click.pSender = m_controls.bannerCollapseBtn;
      CCommonFrameWnd::OnClick(click);
    }
    SetVisible(m_controls.bannerCollapseBtn, false);
    SetVisible(m_controls.bannerExpandBtn, false);
  }

  // The pre-practice count-down is not counted as practice time.
  std::weak_ptr<bool> alive = m_alive;
  HWND self = m_hWnd;
  CMessageWindow::Post(m_hWnd, [this, alive, self] {
    if (alive.expired() || !::IsWindow(self)) return;
    m_bars.ShowUseTime(false);
    CHomeworkTime& timer = HomeworkTime();
    const std::int64_t started = timer.GetStartTime();
    const std::uint64_t before = ::GetTickCount64();
    const WindowOpeners openers = m_openers;  // the window may close under the modal count-down
    openers.ShowCountDown(self, m_open.homeworkId, "3", false, 0, 0, nullptr);
    if (alive.expired()) return;  // closed under the modal count-down
    const std::int64_t spent = static_cast<std::int64_t>((::GetTickCount64() - before) / 1000);
    if (started != 0 && spent > 0) timer.SetStartTime(started + spent);
    m_bars.ShowUseTime(true);
  });
}

LRESULT CPracticeItemFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg != WM_MEDIA_END) return CCommonFrameWnd::HandleMessage(uMsg, wParam, lParam);
  if (m_media.player) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  if (m_media.wordAudioPlaying) {
    RunPageScript("changeImgsrc()");
    m_media.wordAudioPlaying = false;
  } else {
    if (m_materialOn) ShowMaterialPlaying(false);
    if (m_recordingOn) ShowRecordingPlaying(false);
  }
  for (CAudioControlWnd* control : {MaterialControl(), RecordingControl()}) {
    if (control != nullptr && control->GetHWND() != nullptr && ::IsWindowVisible(control->GetHWND())) {
      control->ScheduleAutoHide();
    }
  }
  return 1;
}

// ---- tree -----------------------------------------------------------------------------------------

void CPracticeItemFrameWnd::BuildItemTree() {
  SetVisible(m_treeEx, true);
  std::vector<PaperItemRow> rows;
  CTblOpr::getPaperItemsWithScores(m_open.pubNo, rows, m_services.tables.HomeworkTables());
  m_sel.count = static_cast<int>(rows.size());
  if (rows.empty()) return;
  m_lastItemId = CTblOpr::getLastAccessItem(rows.front().PaperID, m_open.homeworkId);

  tinyxml2::XMLDocument doc;
  LoadTreeTemplate(doc);
  CString previousSection;
  bool first = true;
  int section = 0;
  int inSection = 0;
  int number = 0;
  for (const PaperItemRow& row : rows) {
    if (first || row.SectionName != previousSection) {
      ++section;
      inSection = 0;
      AddTreeParentNode(doc, row.SectionName, section, m_unitPaper == 0);
      previousSection = row.SectionName;
      first = false;
    }
    ++inSection;
    ++number;
    auto* item = new PracticeItemInfo;
    item->Kind = "Practice";
    item->SetID = m_open.pubNo;
    item->ItemPubID = row.ItemPublishID;
    item->SectionName = row.SectionName;
    item->Category = row.Category;
    item->PaperID = row.PaperID;
    item->SecID = row.SecID;
    item->ItemID = row.ItemID;
    item->Number = number;
    item->FullScore = row.FullScore;
    item->PointScore = row.Score.Score;
    item->Score = row.Score;
    item->Score.PaperID = row.PaperID;
    item->Score.SecID = row.SecID;
    item->Score.ItemID = row.ItemID;
    item->Score.MaxScore = row.FullScore;
    item->HomeworkID = m_open.homeworkId;
    item->DisplayMode = "percent";
    if (!row.WordContent.IsEmpty()) {
      item->ItemName = CRichTextUtil::StripMarkup(row.WordContent);
    } else {
      item->ItemName.Format("%s_%d", row.SectionName.GetString(), inSection);
    }
    ItemExtra extra;
    extra.itemText = row.WordContent;
    extra.audioFile = row.WordAudioFile;
    m_extra.push_back(extra);
    AddTreeChildNode(doc, *item);
    m_sel.items.push_back(item);
  }

  int current = 0;
  if (m_lastItemId > 0) {
    for (PracticeItemInfo* item : m_sel.items) {
      if (item->ItemID == m_lastItemId) current = item->Number;
    }
  } else {
    for (PracticeItemInfo* item : m_sel.items) {
      if (!(item->PointScore > -0.00001)) {
        current = item->Number;
        m_lastItemId = item->ItemID;
        break;
      }
    }
  }
  // The common Init set the index to 1 before it asked for the tree and shows it afterwards.
  if (current > 0) m_sel.index = current;

  if (auto* container = dynamic_cast<CContainerUI*>(m_treeEx)) {
    container->RemoveAll();
    container->Add(BuildTreeControls(doc));
  }
  m_sel.count = static_cast<int>(m_sel.items.size());
}

void CPracticeItemFrameWnd::SelectTreeItem() {
  if (m_sel.items.empty() || m_sel.current == nullptr) return;
  CControlUI* node = Find(m_sel.current->TreeName.GetString());
  if (node == nullptr) return;
  if (m_selectedNode != nullptr && m_selectedNode != node) m_selectedNode->SetAttribute("textcolor", "#FF323232");
  m_selectedNode = node;
  // Expand the section that holds the node.
  for (CControlUI* parent = node->GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (CString(parent->GetName().c_str()).Find("TreeGroup") == 0) {
      parent->SetVisible(true);
      break;
    }
  }
  node->SetAttribute("textcolor", "#FF00B860");
}

void CPracticeItemFrameWnd::OnTreeNodeClick(const CString& name) {
  if (name.Find("TreeChild") >= 0) {
    const int number = ParseNodeIndex(name, 0);
    if (number < 1 || number > static_cast<int>(m_sel.items.size())) return;
    m_sel.index = number;
    RefreshSelectionStatus();
  } else if (name.Find("TreeParent") >= 0) {
    CString groupName = name;
    groupName.Replace("TreeParent", "TreeGroup");
    if (CControlUI* group = Find(groupName.GetString())) group->SetVisible(!group->IsVisible());
  }
}

void CPracticeItemFrameWnd::OnItemClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr) OnTreeNodeClick(CString(msg.pSender->GetName().c_str()));
}

// ---- the current item -----------------------------------------------------------------------------

CString CPracticeItemFrameWnd::TranslationPagePath() const {
  if (m_sel.current == nullptr) return "";
  return GetViewPath(m_sel.current->ItemPubID, "Word_Translate.html");
}

void CPracticeItemFrameWnd::UpdateTranslationOption() {
  SetVisible(m_translateBtn, false);
  SetVisible(m_translateTxt, false);
  for (CControlUI* option : {m_translateBtn, m_remarkBtn}) {
    if (auto* o = dynamic_cast<COptionUI*>(option)) o->Selected(false);
  }
  bool offered = false;
  if (m_sel.current != nullptr && m_sel.current->Category == "read_chapter" &&
      m_sel.current->SectionName.Find("对话") < 0) {
    // A packaged paper carries no translation page of its own.
    offered = !HasPaperReader() && ::PathFileExists(TranslationPagePath().GetString());
  }
  SetVisible(m_remarkBtn, offered);
  SetVisible(m_remarkTxt, offered);
}

void CPracticeItemFrameWnd::RefreshSelectionStatus() {
  FrameRefreshSelection();
  SetVisible(m_slots.listenBtn, true);
  SetVisible(m_slots.listenDescBtn, true);
  if (m_controls.volumeBtn != nullptr) m_controls.volumeBtn->SetEnabled(true);
  UpdateTranslationOption();
  PlayMaterialAudio(2);
  PlayRecording(2);
  for (CAudioControlWnd* control : {MaterialControl(), RecordingControl()}) {
    if (control != nullptr && control->GetHWND() != nullptr) ::ShowWindow(control->GetHWND(), SW_HIDE);
  }
  if (m_controls.unitName != nullptr) m_controls.unitName->SetText("");

  if (m_sel.current != nullptr) {
    const ItemExtra* extra = ExtraOf(m_sel.current);
    if (!HasPaperReader()) {
      LoadPage(GetViewPath(m_sel.current->ItemPubID, extra != nullptr ? extra->pageFile : CString("Word.html")));
    } else {
      CString page;
      CString data;
      CString materials;
      m_paperReader->GetListenView(m_sel.current->Number, page, data, materials);
      LoadPage(page);
      // Outside text reaches the page only as JSON literals.
      RunPageScript(PracticeSetDataCall(data, extra != nullptr ? extra->itemText : CString(), m_open.pubNo));
    }
    CString zoom;
    zoom.Format("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(m_services.requests.config));
    RunPageScript(zoom);
  }

  ShowReplayButtons(false);
  SetRecordState(RecordState::Idle);
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);

  if (m_open.wrongbookDetail) {
    m_wrongbook.ShowFixBar(true, m_sel.current);
    std::weak_ptr<bool> alive = m_alive;
    HWND self = m_hWnd;
    CMessageWindow::PostDelayed(m_hWnd, 300, [this, alive, self] {
      if (alive.expired() || !::IsWindow(self)) return;
      ShowResult(0);
    });
  } else {
    m_wrongbook.ShowFixBar(false, m_sel.current);
  }
  AfterSelectionRefresh();
}

void CPracticeItemFrameWnd::LoadPage(const CString& url) {
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_controls.cefContent)) page->LoadUrl(url);
}

void CPracticeItemFrameWnd::RunPageScript(const CString& script) {
  if (auto* page = dynamic_cast<CCefBrowserUI*>(m_controls.cefContent)) page->ExecuteJavaScript(script.GetString());
}

// ---- clicks ---------------------------------------------------------------------------------------

void CPracticeItemFrameWnd::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const CString name = sender->GetName().c_str();
  if (name == "Common_CloseBtn" && m_sel.current != nullptr) {
    // Kept before the common handling closes the window.
    CTblOpr::saveLastAccess(m_sel.current->PaperID, m_sel.current->SecID, m_sel.current->ItemID, m_open.homeworkId);
    PracticeStatRecorder().RecordText(m_open.pubNo);
  }
  std::weak_ptr<bool> alive = m_alive;
  CCommonFrameWnd::OnClick(msg);
  if (alive.expired() || !*alive.lock()) return;

  if (name.Find("TreeChild") == 0 || name.Find("TreeParent") == 0) {
    OnTreeNodeClick(name);
  } else if (sender == m_recordBtn && m_recordBtn != nullptr) {
    StartRecording();
  } else if (name == "RecordStopBtn") {
    StopRecording();
  } else if (sender == m_slots.listenBtn || (name == "ListenDescBtn" && IsVisible(m_slots.listenBtn))) {
    if (MaterialControl() != nullptr && !MaterialControl()->IsVisible()) {
      PlaceControlWindow(MaterialControl(), m_slots.listenBtn);
      MaterialControl()->Show(true);
    }
    if (RecordingControl() != nullptr) RecordingControl()->Show(false);
  } else if (sender == m_slots.replayBtn || (name == "ReplayDescBtn" && IsVisible(m_slots.replayBtn))) {
    if (RecordingControl() != nullptr && !RecordingControl()->IsVisible()) {
      PlaceControlWindow(RecordingControl(), m_slots.replayBtn);
      RecordingControl()->Show(true);
    }
    if (MaterialControl() != nullptr) MaterialControl()->Show(false);
  } else if (sender == m_remarkBtn && m_remarkBtn != nullptr) {
    // The option toggles after its click: the state it had decides.
    auto* option = dynamic_cast<COptionUI*>(m_remarkBtn);
    const bool wasSelected = option != nullptr && option->IsSelected();
    RunPageScript(wasSelected ? "showOriginal()" : "showTranslate()");
  } else if (name == "BtnRedone") {
    OnRedoClick(CString(sender->GetUserData().c_str()));
  }
}

void CPracticeItemFrameWnd::OnRedoClick(const CString& data) {
  if (data == "1") {
    const tag_HomeworkItem homework = HomeworkList::GetHomework(m_open.homeworkId);
    if (homework.Expire == 1) {
      ShowWarningText("该作业已经截止, 不能进行重做", 3000);
      return;
    }
    if (homework.Exam == 1) {
      ShowWarningText("该作业老师设置了只能练习一次, 不能进行重做", 3000);
      return;
    }
    m_run.redo = true;
    m_runState.homeworkReview.store(false);
    m_sel.index = 1;
    RefreshSelectionStatus();
    m_bars.ShowBottomPanel(false);
    m_bars.ShowUseTime(true);
    ShowReplayButtons(false);
    ShowListenButtons(false);
  } else if (data == "2") {
    m_run.redo = false;
    m_runState.homeworkReview.store(false);
    m_bars.ShowBottomPanel(false);
    m_bars.ShowUseTime(true);
    RestartPractice();
  }
}

void CPracticeItemFrameWnd::RestartPractice() {
  for (PracticeItemInfo* item : m_sel.items) {
    if (CControlUI* label = Find(item->ScoreName.GetString())) label->SetText("");
    item->PointScore = -1.0;
    item->Score.Score = -1.0;
    item->Score.RecordFile.Empty();
    item->Score.RecordFileUrl.Empty();
    item->Score.IsRecordDownload = 0;
    item->Score.IsXmlDownload = 0;
  }
  m_run.restart = true;
  InitSeqId();
  UpdateHomeworkPoints();
  m_sel.index = 1;
  RefreshSelectionStatus();
  if (m_controls.multiPractiseTips != nullptr) {
    ControlDisplay::ShowHomeworkReadCount(m_controls.multiPractiseTips, m_open.homeworkId, m_run.redo,
                                          m_runState.homeworkReview.load());
  }
}

// ---- listening and replaying ----------------------------------------------------------------------

void CPracticeItemFrameWnd::ShowMaterialPlaying(bool playing) {
  SetVisible(m_listenGif, playing);
  SetVisible(m_slots.listenBtn, !playing);
}

void CPracticeItemFrameWnd::ShowRecordingPlaying(bool playing) {
  SetVisible(m_replayGif, playing);
  SetVisible(m_slots.replayBtn, !playing);
}

void CPracticeItemFrameWnd::PlayMaterialAudio(int action) {
  if (!m_media.player) return;
  const int speed = VolumeWindow() != nullptr ? VolumeWindow()->GetVoiceSpeed() : 2;
  if (action == 0) {
    if (m_recordingOn) PlayRecording(2);
    if (m_materialOn && m_media.player->IsPaused()) {
      m_media.player->Resume(speed);
    } else {
      CString path;
      if (HasPaperReader()) {
        if (m_sel.current != nullptr) m_paperReader->GetMaterialPath(m_sel.current->Number, path);
      } else {
        const ItemExtra* extra = ExtraOf(m_sel.current);
        path = GetMaterialPath(extra != nullptr ? extra->audioFile : CString());
      }
      if (m_media.player->Open(path) != 0) m_media.player->Play(speed);
    }
    ShowMaterialPlaying(true);
    m_materialOn = true;
  } else if (action == 1) {
    m_media.player->Pause();
    ShowMaterialPlaying(false);
    m_materialOn = true;
  } else {
    if (m_materialOn) {
      ShowMaterialPlaying(false);
      m_media.player->Stop();
      m_media.player->Release();
    }
    m_materialOn = false;
  }
  m_media.materialPlaying = m_materialOn;
}

void CPracticeItemFrameWnd::PlayRecording(int action) {
  if (!m_media.player || m_sel.current == nullptr) return;
  const int speed = VolumeWindow() != nullptr ? VolumeWindow()->GetVoiceSpeed() : 2;
  if (action == 0) {
    if (m_materialOn) PlayMaterialAudio(2);
    if (m_recordingOn && m_media.player->IsPaused()) {
      m_media.player->Resume(speed);
      ShowRecordingPlaying(true);
      return;
    }
    const CString debugFlag = ProgramConfigRecord::PostToServerFlag(m_services.requests.config);
    if ((debugFlag.IsEmpty() || debugFlag == "1") && CNetCheck::IsNetworkAvailable(m_services.requests.network)) {
      std::vector<CString> files;
      CTblOpr::getDownloadRecordFile(m_sel.current->ItemID, files, m_services.tables.HomeworkTables());
      if (!files.empty()) {
        if (!FetchServerFiles(files)) return;
        CString lev1;
        CTblOpr::getRecordFiles(m_open.pubNo, m_sel.current->ItemPubID, m_sel.current->Score.RecordFile, lev1, m_services.tables.HomeworkTables());
      }
    }
    if (m_sel.current->Score.RecordFile.IsEmpty()) {
      ShowWarningText("录音已经过期", 3000);
      return;
    }
    const CString path = GetRecordPath(m_sel.current->Score.RecordFile);
    // True when the file is there; otherwise it has warned.
    if (!RecordFiles::IsRecordExpired(m_openers, path, m_hWnd)) return;
    if (m_media.player->Open(path) != 0) m_media.player->Play(speed);
    ShowRecordingPlaying(true);
    m_recordingOn = true;
  } else if (action == 1) {
    m_media.player->Pause();
    ShowRecordingPlaying(false);
  } else {
    if (m_recordingOn && IsVisible(m_slots.replayDescBtn)) {
      ShowRecordingPlaying(false);
      m_media.player->Stop();
      m_media.player->Release();
    }
    m_recordingOn = false;
  }
}
