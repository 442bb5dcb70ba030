/*
 * Fills the home page of one read-write paper and leads from it into the practice or the last
 * report. RefreshPage first copies the shared record and the stored parts into the window's
 * fields, and the display steps then work from those fields. The wording and visibility of the
 * conditions line and the practice button are chosen by static functions that take plain values
 * and touch no control. Clicks on the button or the last score go through RunLoadTask, which has
 * LoadPaper reload the paper, and only a zero code leads on to a page request to the main window.
 */
#include "client/practice/Write/write_home_page_frame.h"

#include <ctime>

#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/homework_list.h"
#include "client/db/read_write_table.h"
#include "client/db/tbl_opr.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/practice/textbook/practice_stat_recorder.h"
#include "client/server/homework_info.h"
#include "client/server/read_write_req.h"
#include "client/server/wrongbook_util.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "client/ui/module_table.h"

using namespace DuiLib;

namespace {

constexpr const char* kLoadFailed = "获取数据失败, 请重试";
// Tolerance for a completion in percent: below it the paper counts as having no progress, and
// within it of 100 as fully answered.
constexpr double kTiny = 0.000001;
// The points column of the part list: "100.0分" in the list's font.
constexpr int kPointsWidth = 64;

CString FromUtf8(const CString& text) { return CStringUtil::Utf8ToAnsiString(text.GetString()); }

// Formats seconds since the epoch in the machine's time zone. The buffer takes 63 characters and
// the terminator; the deadline's format yields 16, so a much longer format needs a larger buffer.
CString LocalTime(std::int64_t time, const char* format) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, format, &local);
  return CString(text);
}

// A part's points: a combination's total, a composition's maximum (none without its row).
bool PartPoints(const WriteNaviEntry& part, double& points, CString& name) {
  if (part.isComposition) {
    // False makes BuildCategoryList leave the part out of both the rows and the totals.
    if (!part.essay.exRow) return false;
    points = part.essay.exRow->MaxScore;
    name = FromUtf8(part.essay.Name);
    return true;
  }
  if (!part.combination) return false;
  points = part.combination->TotalPoint;
  name = part.combination->Name;
  return true;
}

// The format must take two ints, minutes then seconds. Minutes are not split into hours: 754
// seconds give 12 and 34, 6000 give 100 and 0.
CString Remaining(int seconds, const char* format) {
  CString text;
  text.Format(format, seconds / 60, seconds % 60);
  return text;
}

// The paper's answers and scores loaded again, on the pool: the homework's information and record,
// or the exam's stored answers cleared before its score details; then the wrongbook check.
int LoadPaper(const JobServices::Requests& requests, WriteSharedData& held, WriteMode mode, const CString& paperId,
              bool viewLast) {
  int code = 0;
  if (mode == WriteMode::kHomework) {
    std::shared_ptr<RWDataStruct::UISharedData> shared = held.Current(false);
    // Without a homework record in the shared data the time used goes out as 0.
    int useTime = shared->homework ? shared->homework->UseTime : 0;
    code = HomeworkList::ReloadHomeworkInfo(requests, paperId, useTime, viewLast);
    // Read after the reload, so that the record put into the shared data is the one the reload
    // left in store. This step does not depend on the reload's code.
    tag_HomeworkItem record;
    HomeworkList::LoadHomework(paperId, record);
    held.Update([&record](RWDataStruct::UISharedData& data) { data.SetHomework(record); });
  } else if (mode == WriteMode::kOwnPractice) {
    code = WriteUtil::ReloadOwnPractice(requests, held, paperId, viewLast);
  }
  std::vector<CString> open;
  // The check runs in either mode and after a failed reload too. Its list is dropped here, and the
  // returned code is the reload's alone.
  WrongbookUtil::CheckReadWriteMistake(requests, mode == WriteMode::kHomework ? 2 : 0, paperId, open);
  return code;
}

}  // namespace

void CWriteHomePageFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                        const JobServices::Requests& requests, WriteSharedData& shared,
                                        const ModuleTable& modules) {
  // The lambda runs later, each time a window is made, so the four captured objects must live as
  // long as the maker stays registered.
  makers.Register("CWriteHomePageFrame", [&openers, &requests, &shared, &modules](const FrameArgs&) {
    auto* frame = new CWriteHomePageFrame(openers, requests, shared, modules);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

const std::vector<std::string>& CWriteHomePageFrame::ClientClasses() const {
  // Static because the caller gets a reference, which has to stay valid after the return.
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

void CWriteHomePageFrame::RefreshPage() {
  // Must come first: the four steps after it take the paper's data from the fields it sets.
  LoadExamData();
  ShowUnitInfo();
  ShowHomeworkInfo();
  ShowPracticeButton();
  BuildCategoryList();
}

void CWriteHomePageFrame::LoadExamData() {
  std::shared_ptr<RWDataStruct::UISharedData> shared = m_shared.Current(false);
  m_mode = shared->mode;
  m_paperId = shared->homeworkId;
  const bool homework = m_mode == WriteMode::kHomework;
  // Cleared so that a second run does not list the parts twice.
  m_parts.clear();
  RwCombList combinations;
  // The first argument selects own practice (true) or homework (false). The combinations are
  // turned into entries before the essays are appended, so compositions come last in the part
  // list.
  CReadWriteTable::getCombs(!homework, m_paperId, CString(), combinations);
  WriteUtil::BuildNaviEntries(combinations, m_parts);
  const CString module = m_modules.FindByType("10").name;
  m_catalogue.Format("%s > %s > %s", module.GetString(), FromUtf8(shared->column).GetString(),
                     FromUtf8(shared->unitName).GetString());
  m_paperName = FromUtf8(shared->name);
  m_lastScore = shared->pointOrNone;
  m_totalPoints = shared->totalPoint;
  m_difficulty = shared->difficulty;
  std::vector<EssayRow> essays;
  if (homework) {
    EssayTbl::GetHomeworkEssays(m_paperId, essays);
  } else {
    EssayTbl::GetExamEssays(m_paperId, essays);
  }
  for (const EssayRow& essay : essays) WriteUtil::AddEssayEntry(essay, m_parts);
  // Own practice ends here with the stored completion. The fields below describe a homework's
  // conditions and keep their defaults.
  if (!homework) {
    m_completion = shared->completion;
    return;
  }
  m_practiseOnce = CTblOpr::getHomeworkExam(m_paperId);
  // A missing record is replaced by a default one, so the fields below get its default values and
  // no null is followed.
  const tag_HomeworkItem record = shared->homework ? *shared->homework : tag_HomeworkItem{};
  m_publicationMode = record.ShowAnswerTime;
  m_status = record.Status;
  m_expired = record.Expire;
  m_deadline = record.End;
  m_start = record.Begin;
  m_teacherMessage = record.Remark;
  m_limitTime = record.LimitTime;
  m_useTime = record.UseTime;
  // Status 0 takes the stored completion; status 1 counts it from m_parts, which is why both
  // combinations and essays must be in the list by now. Another status leaves the value as it was,
  // 0 in a new window.
  if (m_status == 0) {
    m_completion = shared->completion;
  } else if (m_status == 1) {
    m_completion = ComputeCompletion(m_parts);
  }
}

// A composition is one item and a combination has one item per answer row, so parts weigh by their
// rows and not by their points. One composition with a draft and a combination with 4 of 9 rows
// answered make 5 of 10 items, or 50.
float CWriteHomePageFrame::ComputeCompletion(const std::vector<WriteNaviEntry>& parts) {
  int items = 0, done = 0;
  for (const WriteNaviEntry& part : parts) {
    if (part.isComposition) {
      ++items;
      // The draft in the detail row wins when that row exists; the entry's own draft is used only
      // without it.
      const CString& text = part.essay.exRow ? part.essay.exRow->Draft : part.essay.Draft;
      if (!text.IsEmpty()) ++done;
      continue;
    }
    if (!part.combination) continue;
    for (const auto& question : part.combination->Questions) {
      if (!question) continue;
      for (const auto& row : question->Infos) {
        if (!row) continue;
        ++items;
        if (row->Answered) ++done;
      }
    }
  }
  // Without items the division would be by zero, so an empty paper reports 0.
  return items == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(items) * 100.0f;
}

void CWriteHomePageFrame::ShowUnitInfo() {
  CControlUI* name = Find("LbUnitName");
  CControlUI* catalogue = Find("LbUnitCatalog");
  if (name == nullptr || catalogue == nullptr) return;
  name->SetText(m_paperName.GetString());
  catalogue->SetText(m_catalogue.GetString());
  if (CControlUI* rate = Find("LbDifficultyRate")) {
    // A difficulty of 0 is a real value and is shown, while the default of -1 hides the control.
    // The small margin keeps a zero with rounding error visible.
    const bool show = m_difficulty > -0.00001;
    rate->SetVisible(show);
    if (show) {
      CString text;
      // The control's text from the layout is the format and needs a placeholder for one double.
      // The result replaces it, so this step relies on a freshly built layout.
      text.Format(rate->GetText().c_str(), m_difficulty);
      rate->SetText(text.GetString());
    }
  }
}

CString CWriteHomePageFrame::HomeworkInfoLine(int status, int expired, std::int64_t deadline, int limitSeconds,
                                              bool practiseOnce, int publicationMode) {
  // Expiry is tested first and wins over completion: status 1 with expired 1 reads "已过期". Any
  // other status that is not 1 reads "待完成".
  CString line = status == 2 || expired == 1 ? "已过期" : status == 1 ? "已完成" : "待完成";
  line += " | " + LocalTime(deadline, "%Y-%m-%d %H:%M") + "截止";
  // A limit of 0 means none and adds no words. The minutes are whole: 1800 seconds read 30, and 90
  // seconds read 1.
  if (limitSeconds != 0) {
    CString limit;
    limit.Format(" | 限%d分钟之内完成", limitSeconds / 60);
    line += limit;
  }
  line += practiseOnce ? " | 只能练习一次" : " | 可重复练习";
  line += publicationMode == 1 ? " | 截止后公布答案" : " | 完成后公布答案";
  return line;
}

void CWriteHomePageFrame::ShowHomeworkInfo() {
  CControlUI* info = Find("LyHomeworkInfo");
  CControlUI* content = Find("LyContent");
  CControlUI* category = Find("LyCategory");
  if (info == nullptr || content == nullptr || category == nullptr) return;
  // Own practice has no conditions to show, so the panel shrinks to a fixed height and the rounded
  // borders go; the two homework texts are not touched.
  if (m_mode != WriteMode::kHomework) {
    info->SetFixedHeight(50);
    info->SetAttribute("padding", "0,0,0,0");
    info->SetAttribute("inset", "54,24,0,0");
    info->SetAttribute("borderround", "0,0");
    content->SetAttribute("borderround", "0,0");
    category->SetAttribute("borderround", "0,0");
    return;
  }
  CControlUI* line = Find("LbUnitInfo");
  CControlUI* words = Find("LbUnitWords");
  if (line == nullptr || words == nullptr) return;
  line->SetText(
      HomeworkInfoLine(m_status, m_expired, m_deadline, m_limitTime, m_practiseOnce, m_publicationMode).GetString());
  words->SetText(m_teacherMessage.IsEmpty() ? "练习留言: 暂无" : ("练习留言: " + m_teacherMessage).GetString());
}

// Picks the text by progress first, then by last score (own practice) or status (homework).
// Homework at 40 percent with 600 of 1800 seconds used has 1200 left and reads "继续练习", "已完成40%"
// and "剩余20:00". The "未交卷" words join in only at 100 percent, when everything is answered but the
// paper is still open.
CWriteHomePageFrame::ButtonState CWriteHomePageFrame::PracticeButton(WriteMode mode, double completion, double lastScore,
                                                                     int status, int useTime, int limitTime) {
  ButtonState state;
  const CString unsubmitted = 100 - completion < kTiny ? "(未交卷)" : "";
  // Time left is shown only when there is a limit and some of it has been used.
  const bool timed = useTime != 0 && limitTime != 0;
  const int remaining = limitTime - useTime;
  if (mode != WriteMode::kHomework) {
    if (completion >= kTiny) {
      state.text.Format("继续练习\n(已完成%.lf%% %s)", completion, unsubmitted.GetString());
    } else {
      state.text = lastScore < 0 ? "开始练习" : "重新练习";
    }
    // A last score below 0 stands for no earlier result; 0 is a score and is shown.
    state.showLast = lastScore >= 0;
    state.hideLast = !state.showLast;
    return state;
  }
  if (completion >= kTiny) {
    // Time used beyond the limit is shown as 00:00, not as a negative time.
    const CString left = timed ? Remaining(remaining > 0 ? remaining : 0, ",剩余%02d:%02d") : CString();
    state.text.Format("继续练习\n(已完成%.lf%%%s%s)", completion, left.GetString(), unsubmitted.GetString());
    state.hideLast = true;
  } else if (status == 1) {
    state.showLast = true;
    const CString left = timed ? Remaining(remaining, "(剩余%02d:%02d)") : CString();
    state.text.Format("重新练习%s", left.GetString());
  } else if (status == 0) {
    state.text = "开始练习";
    state.hideLast = true;
  }
  // Homework without progress and with a status other than 0 or 1 arrives here with empty text and
  // both flags false.
  return state;
}

void CWriteHomePageFrame::ShowPracticeButton() {
  CControlUI* button = Find("BtnPractice");
  CControlUI* score = Find("LbLastScore");
  CControlUI* star = Find("LbLastStar");
  CControlUI* last = Find("LayoutLast");
  CControlUI* under = Find("LayoutUnderPannel");
  if (button == nullptr || score == nullptr || star == nullptr || last == nullptr || under == nullptr) return;
  const ButtonState state = PracticeButton(m_mode, m_completion, m_lastScore, m_status, m_useTime, m_limitTime);
  if (state.showLast) {
    CString text;
    text.Format("上次成绩: %.1f分", m_lastScore);
    score->SetText(text.GetString());
    CString image;
    image.Format("file='Symbol/%s' dest='0,14,59,24'",
                 ScoreBands::GetStarImageName(static_cast<float>(m_lastScore)).GetString());
    star->SetBkImage(image.GetString());
    last->SetVisible(true);
    // The area below the button grows to make room for the score and stars, and returns to 64 when
    // they are hidden. With neither flag set its height stays as the layout gave it.
    under->SetFixedHeight(100);
  } else if (state.hideLast) {
    last->SetVisible(false);
    under->SetFixedHeight(64);
  }
  score->SetVisible(state.showLast);
  star->SetVisible(state.showLast);
  button->SetText(state.text.GetString());
  if (auto* label = static_cast<CLabelUI*>(button->GetInterface("Label"))) {
    const SIZE size = ControlDisplay::MeasureText(&m_pm, state.text.GetString(), label->GetFont());
    const RECT padding = label->GetTextPadding();
    // Widens the button only when the text and its side paddings do not fit. A text 150 wide with
    // paddings of 10 needs 170, so a button of 160 is refitted and one of 200 keeps its width.
    if (button->GetFixedWidth() < size.cx + padding.left + padding.right) ControlDisplay::FitLabelWidth(button, &m_pm);
  }
}

void CWriteHomePageFrame::BuildCategoryList() {
  auto* box = dynamic_cast<CContainerUI*>(Find("LayoutCategory"));
  if (box == nullptr) return;
  // Dropping the old children lets the list be built again without doubling.
  box->RemoveAll();
  auto* header = new CHorizontalLayoutUI;
  header->SetFixedHeight(40);
  // Added before the list so that it stands above it, but filled only after the loop, when the
  // count and the sum are known.
  box->Add(header);
  auto* list = new CVerticalLayoutUI;
  list->SetAttribute("vscrollbar", "true");
  box->Add(list);
  ApplyThinScrollBar(list);
  int count = 0;
  double sum = 0;
  for (const WriteNaviEntry& part : m_parts) {
    double points = 0;
    CString name;
    if (!PartPoints(part, points, name)) continue;
    // Counts only the parts shown, so the shading of odd rows keeps alternating when a part is
    // skipped, and the caption's count matches the rows.
    ++count;
    sum += points;
    auto* row = new CHorizontalLayoutUI;
    row->SetFixedHeight(40);
    auto* inner = new CHorizontalLayoutUI;
    if (count % 2 == 1) inner->SetAttribute("bkcolor", "#fff5f8fa");
    auto* title = new CLabelUI;
    title->SetAttribute("font", "1");
    title->SetAttribute("textpadding", "15,0,0,0");
    title->SetAttribute("endellipsis", "true");
    title->SetText(name.GetString());
    auto* value = new CLabelUI;
    CString text;
    text.Format("%.1f分", points);
    value->SetAttribute("font", "1");
    value->SetFixedWidth(kPointsWidth);
    value->SetAttribute("textcolor", "#ff9a9d9d");
    value->SetAttribute("align", "right");
    value->SetAttribute("valign", "center");
    value->SetAttribute("textpadding", "0,0,10,0");
    value->SetText(text.GetString());
    inner->Add(title);
    // An empty control without a fixed width takes up free space between the name and the points,
    // which keeps the points at the right edge.
    inner->Add(new CControlUI);
    inner->Add(value);
    row->Add(inner);
    auto* margin = new CControlUI;
    margin->SetFixedWidth(10);
    row->Add(margin);
    list->Add(row);
  }
  auto* caption = new CLabelUI;
  CString text;
  text.Format("共分为%d个部分,%.1f分", count, sum);
  caption->SetAttribute("font", "2");
  caption->SetAttribute("textpadding", "15,0,0,0");
  caption->SetText(text.GetString());
  header->Add(caption);
  header->SetBkImage("file='Symbol/Icon_Tree_Expand.png' dest='0,12,6,27'");
}

// The practice and report branches can wait behind the loading window, and this window may go
// meanwhile. No member may be used after the chain of branches.
void CWriteHomePageFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
  } else if (name == "BtnPractice") {
    StartPractice();
  } else if (name == "LbLastScore" || name == "LbLastStar") {
    OpenLastReport();
  } else if (name == "LbDifficultyRate") {
    m_openers.ShowDifficultyRate(m_hWnd);
  }
}

// Copies mode and paper id, so the job on the pool does not reach into the window. The alive token
// is held weakly: it expires with the window and is tested before any member is used again, which
// is also why the callers just return on a nonzero code.
int CWriteHomePageFrame::RunLoadTask(bool viewLast) {
  const WriteMode mode = m_mode;
  const CString paperId = m_paperId;
  HWND self = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  const int code = WriteUtil::RunBehindLoading(m_openers, self, "read-write home page's paper " + paperId + " loaded",
                                               [mode, paperId, viewLast, requests = m_requests, &shared = m_shared] {
                                                 return LoadPaper(requests, shared, mode, paperId, viewLast);
                                               });
  if (alive.expired() || !::IsWindow(self)) return -1;
  if (code != 0) m_openers.ShowWarning(self, 0, kLoadFailed, 3000, 0, 0);
  return code;
}

void CWriteHomePageFrame::StartPractice() {
  const CString paperId = m_paperId;
  if (RunLoadTask(false) != 0) return;
  // The request is moved into the post, so it must be complete before that and cannot be used
  // after it.
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_ITEM, std::move(request));
  PracticeStatRecorder().Record(2, paperId);
}

void CWriteHomePageFrame::OpenLastReport() {
  if (RunLoadTask(true) != 0) return;
  auto request = std::make_unique<MainWndMsgParam>();
  request->recreate = true;
  // The follow-up goes with the request to open the report, so both travel in one message.
  request->followUpMsg = WM_WRITE_REPORT_VIEW;
  request->followUpWParam = 1;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WRITE_REPORT, std::move(request));
}
