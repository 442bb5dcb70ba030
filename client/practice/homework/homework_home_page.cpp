// The homework home page's data and header: the homework record, its parts and completion by
// module, the rank requests, the texts of the header, the ring, the rank area, the last score
// with its stars and the score message.
#include "client/practice/homework/homework_home_page.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "client/dialogs/layout_template.h"
#include "client/core/client_settings.h"
#include "client/core/dub_data.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/homework_practice_state.h"
#include "client/db/parse_paper.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/wnd_controller.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/Write/write_page_data.h"
#include "client/practice/Write/write_util.h"
#include "client/practice/homework/homework_jobs.h"
#include "client/ui/control_display.h"
#include "client/ui/frame_makers.h"
#include "client/popups/score_rank_data.h"
#include "client/ui/sound_wave_ui.h"

using namespace DuiLib;

namespace {

// Compares without regard to case; for codes made of digits this gives the same answer as ==.
bool Is(const CString& value, const char* text) { return ::strcasecmp(value.GetString(), text) == 0; }

CString Format(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

}  // namespace

void CHomeworkHomePageFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, const DubData& dubs,
                                           const WordStructStore& words, const WindowOpeners& openers) {
  // The maker keeps references, so the services, dubs, words and openers must outlive it. The
  // arguments are read by position: homework id, set id, then the auto-practise flag.
  makers.Register("CHomeworkHomePageFrame", [&services, &dubs, &words, &openers](const FrameArgs& args) {
    auto* frame = new CHomeworkHomePageFrame(args.Get<CString>(0), args.Get<CString>(1), args.Get<bool>(2), services,
                                             dubs, words, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CHomeworkHomePageFrame::CHomeworkHomePageFrame(const CString& homeworkId, const CString& setId, bool autoPractise,
                                               const JobServices& services, const DubData& dubs,
                                               const WordStructStore& words,
                                               const WindowOpeners& openers)
    : m_homeworkId(homeworkId),
      m_setId(setId),
      m_autoPractise(autoPractise),
      m_services(services),
      m_dubs(dubs),
      m_words(words),
      m_openers(openers) {}

CHomeworkHomePageFrame::~CHomeworkHomePageFrame() = default;

LRESULT CHomeworkHomePageFrame::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  // Taken here and passed on to nobody.
  if (uMsg == WM_HOMEPAGE_IGNORED) return 0;
  // Clearing the flag reports the message as not taken, so that the caller can go on with it; the
  // swallowed message above leaves the flag as it came.
  bHandled = FALSE;
  return 0;
}

void CHomeworkHomePageFrame::InitWindow() { InitControls(); }

void CHomeworkHomePageFrame::InitControls() {
  // A name the layout lacks gives a null pointer, which is why the methods below test a control
  // before they use it.
  m_comRate = m_pm.FindControl("TbComRate");
  m_category = m_pm.FindControl("LayoutCategory");
  m_horRank = m_pm.FindControl("HorRank");
  m_horLastScore = m_pm.FindControl("HorLastScore");
  m_btnClose = m_pm.FindControl("BtnClose");
  m_btnPractice = m_pm.FindControl("BtnPractice");
  m_btnRePractice = m_pm.FindControl("BtnRePractice");
  m_btnFix = m_pm.FindControl("BtnFix");
  m_btnDisabled = m_pm.FindControl("BtnDisabled");
  m_ring = m_pm.FindControl("CirComRate");
  m_lbStar = m_pm.FindControl("LbStar");
  m_lbTotal = m_pm.FindControl("LbTotal");
  m_lbScore = m_pm.FindControl("LbScore");
  m_unitWords = m_pm.FindControl("LbUnitWords");
  m_unitInfo = m_pm.FindControl("LbUnitInfo");
  m_unitTag = m_pm.FindControl("LbUnitTag");
  m_difficulty = m_pm.FindControl("LbDifficultyRate");
  m_useTime = m_pm.FindControl("LbUseTime");
  m_unitName = m_pm.FindControl("LbUnitName");
  m_contest = m_pm.FindControl("LbContest");
  m_region = m_pm.FindControl("LbRegion");

  // The data comes before any drawing, because the choice of list, the header and the rank area
  // depend on the modes, parts and completion set here.
  LoadHomeworkData();
  // A failed load of a wrong-question homework has already closed the page, so nothing more may be
  // drawn on it.
  if (m_closing) return;
  if (m_wrongbookMode) {
    ShowWrongbookList();
  } else if (m_holidayMode) {
    ShowHolidayList();
  } else {
    ShowCategoryList();
  }
  ShowHeader();
  ShowRankArea();
  UpdateButtons();
  ShowScoreMessage();

  if (m_autoPractise) {
    // The weak token tells the delayed task whether the page still exists; without it, a page
    // closed within the delay would be reached through a dangling pointer.
    std::weak_ptr<bool> alive = m_pm.AliveToken();
    CMessageWindow::PostDelayed(m_hWnd, kAutoPractiseMs, [this, alive] {
      auto live = alive.lock();
      if (!live || !*live) return;
      // The button is tested when the task runs and not when it is posted, so the automatic start
      // does no more than a click could do at that moment.
      if (m_btnPractice != nullptr && m_btnPractice->IsVisible() && m_btnPractice->IsEnabled()) OnPractise();
    });
  }
}

// ---- data -------------------------------------------------------------------------------------

void CHomeworkHomePageFrame::LoadHomeworkData() {
  HomeworkList::LoadHomework(m_homeworkId, m_homework);
  // This refers to the member itself, so when the holiday branch replaces the record, h and code
  // show the new values.
  const tag_HomeworkItem& h = m_homework;
  // PassLine is a fraction and AvgPoint a percentage: 0.6 asks for 60, and 59.99995 still passes
  // thanks to the slack of 0.0001. A pass line below zero or an incomplete homework is not judged
  // here and leaves m_passed as it was.
  if (h.PassLine >= -0.00001 && h.Complete > 99.9999) m_passed = h.PassLine * 100 < h.AvgPoint + 0.0001;
  const CString& code = h.FirstColumnID;
  m_wrongbookMode = code == "103";
  if (!m_wrongbookMode) m_holidayMode = code == "112";
  // A competition takes precedence when the mock flag is set as well. The word goes into the hint
  // of ShowRankArea.
  m_categoryWord = h.Competition == 1 ? "比赛" : h.Mock == 1 ? "模考" : "作业";

  // The first matching branch wins, so the order matters: types 2 and 3 are taken as essays before
  // their column code is looked at, and type 4 comes before code "5" and the later codes. Whatever
  // matches nothing is treated as a paper whose sections are its parts.
  if (h.Type == 2 || h.Type == 3) {
    // A draft of any essay makes the homework half done.
    if (AddEssayParts()) m_completion = 50;
  } else if (Is(code, "9")) {
    AddPaperPart();
    const HomeworkPracticeState* practice = m_services.requests.homeworkPractice;
    // A per-sentence homework shows the progress of the running practice, or 0 when there is no
    // practice state. Otherwise there is no middle value: 100 once submitted, 0 before.
    m_completion = static_cast<float>(h.PerSentence ? (practice != nullptr ? practice->GetCurrentComplete() : 0.0)
                                      : h.Status == 1 ? 100.0
                                                      : 0.0);
  } else if (Is(code, "6")) {
    m_completion = static_cast<float>(GetCompletionRate());
    HomeworkPart part;
    // The set id becomes part of an image file name, so only a plain name is used. Otherwise the
    // part has no name, but still counts its 100 points.
    if (CParsePaper::IsPlainName(m_setId)) {
      part.name.Format("file='Symbol\\HomeworkHomepage_small_Icon\\Icon_Paper_%s.png' dest='7,6,67,34'",
                       m_setId.GetString());
    }
    part.score = 100;
    part.image = true;
    m_parts.push_back(part);
  } else if (h.Type == 4) {
    // The read-write items and the essays both count towards this completion, and both are listed
    // as parts below.
    m_completion = static_cast<float>(CalcReadWriteCompletion());
    RwCombList combinations;
    CReadWriteTable::getCombs(false, m_homeworkId, "", combinations);
    for (const auto& combination : combinations) {
      HomeworkPart part;
      part.name = combination->Name;
      part.score = combination->TotalPoint;
      m_parts.push_back(part);
    }
    AddEssayParts();
  } else if (Is(code, "5")) {
    m_completion = static_cast<float>(GetCompletionRate());
    AddPaperPart();
  } else if (m_wrongbookMode && h.Type == 1) {
    // Returning here also skips the rank requests, since the page is already closing.
    if (!LoadWrongbookSets()) return;
    m_completion = static_cast<float>(h.Complete);
  } else if (m_holidayMode) {
    LoadHolidayGroups();
    // The load refreshed the stored row.
    m_homework = HomeworkList::GetHomework(m_homeworkId);
    m_completion = static_cast<float>(m_homework.Complete);
  } else if (code == "109" || code == "110") {
    // A dubbing homework is a single part of 100 points, named after the dub currently held in the
    // run's dub data and not after the homework's own name.
    HomeworkPart part;
    part.name = m_dubs.GetCurrentDub().name;
    part.score = 100;
    m_parts.push_back(part);
    m_completion = static_cast<float>(h.Complete);
  } else if (code == "127") {
    AddWordParts();
  } else {
    m_completion = static_cast<float>(GetCompletionRate());
    AddSectionParts();
  }

  // The status is read from the member after the branches, since the holiday branch may have
  // replaced the record. Ranks are requested only for a submitted homework and only while the
  // settings show them.
  if (m_homework.Status == 1 && ProgramConfigRecord::ClientSettings(m_services.requests.config).homework_show_rank == 1) {
    LoadRanks();
  }
}

void CHomeworkHomePageFrame::AddWordParts() {
  // The word set the homework's preparation loaded: a part per question kind with its count, and
  // the completion of the pass a result shows. A set of another homework (or none) leaves the
  // list empty and the homework's own completion.
  m_completion = static_cast<float>(m_homework.Complete);
  const WordStructStore& store = m_words;
  if (store.HomeworkId() != m_homeworkId) {
    VEK_LOG(LOG_INFO, "word homework %s: the word set held is %s's, no units listed", m_homeworkId.GetString(),
            store.HomeworkId().GetString());
    return;
  }
  for (const WordQuestionTypeCount& unit : store.CopyQuestionTypes()) {
    HomeworkPart part;
    part.name = unit.type_name;
    part.wordCount = unit.count;
    m_parts.push_back(part);
  }
  // complete_rate is a fraction, so 0.75 becomes 75. Without a score list the homework's own
  // completion, set at the top, stays.
  if (const std::shared_ptr<QuesScoreList> pass = store.SelectScoreList(true)) {
    m_completion = static_cast<float>(100.0 * pass->complete_rate);
  }
}

CString CHomeworkHomePageFrame::EssayPartName(const EssayRow& essay) const {
  // The homework list stores an essay's link without its name (only the structure of a homework
  // names it): the essay's own name stands in, else the homework's, so no row goes unnamed.
  if (!essay.Name.IsEmpty()) return essay.Name;
  EssayRow stored;
  // A result of 0 is taken as no stored essay, and the homework's name is used. From a stored row,
  // Name is preferred to BackendName.
  if (EssayTbl::GetEssay(essay.EssayID, stored) != 0) {
    if (!stored.Name.IsEmpty()) return stored.Name;
    if (!stored.BackendName.IsEmpty()) return stored.BackendName;
  }
  return CStringUtil::Utf8ToAnsiString(m_homework.Name);
}

// Adds a part for each essay that has an exRow and reports whether at least one of those has a
// draft. For types 2 and 3 LoadHomeworkData turns that answer into 50 percent; for type 4 it uses
// only the parts.
bool CHomeworkHomePageFrame::AddEssayParts() {
  std::vector<EssayRow> essays;
  EssayTbl::GetHomeworkEssays(m_homeworkId, essays);
  bool drafted = false;
  for (const EssayRow& essay : essays) {
    if (!essay.exRow) continue;
    HomeworkPart part;
    part.name = EssayPartName(essay);
    part.score = static_cast<float>(essay.MaxScore);
    m_parts.push_back(part);
    drafted |= !essay.exRow->Draft.IsEmpty();
  }
  return drafted;
}

// The paper is listed as one part of 100 points, without consulting its own full score; only its
// name comes from the stored row.
void CHomeworkHomePageFrame::AddPaperPart() {
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(m_setId, &row, "", false, "");
  HomeworkPart part;
  part.name = row.PaperName;
  part.score = 100;
  m_parts.push_back(part);
}

void CHomeworkHomePageFrame::AddSectionParts() {
  std::vector<PaperItemRow> rows;
  // The second query runs only when the first returns 0, and works on the same vector.
  if (CTblOpr::getPaperItems(m_setId, rows, 0) == 0) CTblOpr::getPaperItemsWithScores(m_setId, rows, m_services.tables.HomeworkTables());
  PaperItemMap sections;
  CTblOpr::getSectionTypeList(sections, rows);
  const bool percent = CResourceUtil::IsPaperType4(m_setId);
  for (const auto& [secId, items] : sections) {
    if (items.empty()) continue;
    HomeworkPart part;
    // The first item speaks for its whole section: its SectionName and FullScore are used, with no
    // sum over the items. When IsPaperType4 holds, each section shows 100 instead.
    part.name = items.front().SectionName;
    part.score = percent ? 100.0f : static_cast<float>(items.front().FullScore);
    m_parts.push_back(part);
  }
}

void CHomeworkHomePageFrame::LoadRanks() {
  // The requests fill the task's own records; the page takes them once the loading window closed.
  struct Ranks {
    std::vector<RankEntry> list;
    RankEntry own;
  };
  auto ranks = std::make_shared<Ranks>();
  const CString id = m_homeworkId;
  const HWND owner = m_openers.GetActiveOwnerWindow();
  // The account is copied before the task starts, so the task does not touch the session; without
  // a session an empty account is used.
  const UserRow account = m_services.requests.session != nullptr ? m_services.requests.session->Account() : UserRow();
  const ProgramConfigRecord* config = m_services.requests.config;
  const int code = RunUnderLoading(owner, [ranks, id, account, config] {
    // Both calls work on the same own entry, the second on what the first has left in it, so their
    // order matters.
    HomeworkList::GetRankList(id, ranks->list, ranks->own, account, config);
    HomeworkList::SubmitRank(id, ranks->own, account, config);
    return 0;
  });
  // With another code the page keeps the rank records it had, and the rest of the page is still
  // built.
  if (code != 0) return;
  m_rankList = ranks->list;
  m_rankInfo = ranks->own;
}

// Only a complete homework has its rate computed from the score tables. Below that the stored
// percentage is returned as it is, so 80 gives 80 without a query.
double CHomeworkHomePageFrame::GetCompletionRate() const {
  if (m_homework.Complete > 99.9999) return CTblOpr::getCompleteRate(m_setId, m_homeworkId, m_services.tables.HomeworkTables());
  return m_homework.Complete;
}

// Counts each answer item and each essay as one equal unit. With 6 of 9 items answered and one
// essay drafted, 7 of 10 units are done, which gives 70. With nothing to count the result is 0,
// which avoids a division by zero.
double CHomeworkHomePageFrame::CalcReadWriteCompletion() const {
  RwCombList combinations;
  CReadWriteTable::getCombs(false, m_homeworkId, "", combinations);
  std::vector<WriteNaviEntry> entries;
  WriteUtil::BuildNaviEntries(combinations, entries);
  int total = 0;
  int answered = 0;
  for (const WriteNaviEntry& entry : entries) {
    for (const WriteQuesSummary& question : entry.summary.questions) {
      for (const WriteItemMark& item : question.items) {
        ++total;
        if (item.answered) ++answered;
      }
    }
  }
  std::vector<EssayRow> essays;
  EssayTbl::GetHomeworkEssays(m_homeworkId, essays);
  for (const EssayRow& essay : essays) {
    // The same filter as in AddEssayParts, so the essays counted here are the ones that are
    // listed.
    if (!essay.exRow) continue;
    ++total;
    if (!essay.exRow->Draft.IsEmpty()) ++answered;
  }
  return total < 1 ? 0.0 : static_cast<double>(answered) / total * 100;
}

// ---- header -----------------------------------------------------------------------------------

CString CHomeworkHomePageFrame::UseTimeText(const tag_HomeworkItem& record, bool holiday,
                                            const std::map<int, std::vector<tag_HomeworkItem>>& weekGroups) {
  // An ordinary homework without any time gives an empty text, on which ShowHeader hides the
  // label. A holiday homework goes on, because its time is summed from the children.
  if (record.LastUseTime == 0 && record.UseTime == 0 && !holiday) return CString();
  auto seconds = [&record](const tag_HomeworkItem& h) {
    // The status tested is that of the record passed in, for the children too. After submission
    // LastUseTime wins if it is above zero: with LastUseTime 95 and UseTime 300 the result is 95,
    // while before submission it is 300.
    return record.Status == 1 ? (h.LastUseTime > 0 ? h.LastUseTime : h.UseTime) : h.UseTime;
  };
  long long total = 0;
  if (holiday) {
    for (const auto& [week, children] : weekGroups) {
      for (const tag_HomeworkItem& child : children) total += seconds(child);
    }
  } else {
    total = seconds(record);
  }
  if (total < 0) total = 0;
  CString text;
  // Minutes are not carried over into hours: 3725 seconds reads 62:05. A negative sum has been
  // raised to 0 above and reads 00:00.
  text.Format("%s %02lld:%02lld", record.Status == 1 ? "耗时" : "已耗时", total / 60, total % 60);
  return text;
}

// The advice depends on the column code: redoing for the codes listed, correcting for 103, either
// of them for the rest. Codes are compared whole, so "10" does not also match 109 or 110.
const char* CHomeworkHomePageFrame::ScoreMessageFor(const CString& code) {
  for (const char* redo : {"110", "109", "10", "12", "6", "4", "5", "127", "159"}) {
    if (code == redo) return "成绩未达到老师要求, 请通过重做提高分数";
  }
  if (code == "103") return "成绩未达到老师要求, 请通过订正提高分数";
  return "成绩未达到老师要求, 请通过重做或订正提高分数";
}

// Chooses the image of star i, counted from 1. A rating of 3.5 gives three full stars, a half
// fourth and an empty fifth; 3.4 leaves the fourth empty. The extra 0.000001 lets an exact half
// pass the strict comparison.
const char* CHomeworkHomePageFrame::StarImage(double stars, int i) {
  if (stars >= i) return "ListItem\\Bg_ListItem_SortList_Star_On.png";
  if (stars > i - 0.500001) return "ListItem\\Bg_ListItem_SortList_Star_Half.png";
  return "ListItem\\Bg_ListItem_SortList_Star_Off.png";
}

void CHomeworkHomePageFrame::FitLabel(CControlUI* label) {
  if (label != nullptr) ControlDisplay::FitLabelWidth(label, &m_pm);
}

// With a root the search stays below it, which the list rows need because they repeat the same
// star names; with a null root the whole window is searched. Stars the layout lacks are skipped.
void CHomeworkHomePageFrame::SetStars(CControlUI* root, const char* format, double score) {
  const double stars = CWndController::StarRating(score);
  for (int i = 1; i <= 5; ++i) {
    CString name;
    name.Format(format, i);
    CControlUI* star = root != nullptr ? m_pm.FindSubControlByName(root, name.GetString()) : m_pm.FindControl(name);
    if (star == nullptr) continue;
    star->SetVisible(true);
    star->SetBkImage(StarImage(stars, i));
  }
}

void CHomeworkHomePageFrame::ShowHeader() {
  const tag_HomeworkItem& h = m_homework;
  if (m_unitName != nullptr) {
    // Column 6 without a name shows a picture chosen by the set id, at a fixed width in place of
    // the text fit. A homework with a name shows its text in that column too.
    if (Is(h.FirstColumnID, "6") && h.Name.IsEmpty()) {
      if (CParsePaper::IsPlainName(m_setId)) {
        CString image;
        image.Format("file='Symbol\\HomeworkHomepage_Icon\\Icon_Paper_%s.png' source='10,0,142,32' dest='0,0,142,32'",
                     m_setId.GetString());
        m_unitName->SetBkImage(image.GetString());
      }
      m_unitName->SetFixedWidth(132);
      m_unitName->SetAttribute("autocalcwidth", "false");
    } else {
      m_unitName->SetText(CStringUtil::Utf8ToAnsiString(h.Name).GetString());
      FitLabel(m_unitName);
    }
  }
  if (m_unitTag != nullptr) {
    m_unitTag->SetText(CStringUtil::Utf8ToAnsiString(h.FirstColumnName).GetString());
    FitLabel(m_unitTag);
  }
  // A rate below zero means there is none to show, and the label is left as the layout has it.
  if (m_difficulty != nullptr && h.DifficultyRate > -0.00001) {
    // The layout's text is the format; one that does not take a number stays as it is.
    m_difficulty->SetText(FormatLayoutTemplate(m_difficulty->GetText(), {h.DifficultyRate}).c_str());
    m_difficulty->SetVisible(true);
  }
  if (m_useTime != nullptr) {
    const CString used = UseTimeText(h, m_holidayMode, m_weekGroups);
    m_useTime->SetVisible(!used.IsEmpty());
    m_useTime->SetText(used.GetString());
    if (!used.IsEmpty() && h.Status != 1) {
      m_useTime->SetBkImage("file='Homework/Bg_Finish.png' source='25,0,130,18' corner='0,0,15,0'");
      m_useTime->SetAttribute("align", "left");
      m_useTime->SetAttribute("textpadding", "5,0,0,0");
      m_useTime->SetFixedWidth(85);
    }
  }
  if (m_unitWords != nullptr) {
    const CString remark = CStringUtil::Utf8ToAnsiString(h.Remark);
    m_unitWords->SetText(remark.IsEmpty() ? "暂无老师留言" : ("老师留言:" + remark).GetString());
  }
  if (m_unitInfo != nullptr) {
    CString info = CTimeUtil::FormatTimestamp(h.End, true, "%Y-%m-%d %H:%M") + "截止" + "  |  ";
    // PassLine is a fraction, so 0.6 reads as 60%. Zero and negative values read as no
    // requirement.
    info += h.PassLine >= 0.00001 ? Format("作业得分率必须达到%.0lf%%", h.PassLine * 100) : CString("无作业要求");
    m_unitInfo->SetText(info.GetString());
  }
  if (auto* tab = static_cast<CTabLayoutUI*>(m_comRate != nullptr ? m_comRate->GetInterface("TabLayout") : nullptr)) {
    tab->SelectItem(0);
  }
  if (m_ring != nullptr) {
    // A submitted homework fills the ring, another one shows its m_completion, capped at 100. If
    // several readings are asked for, the stored Complete replaces both, so the ring can stay
    // below 100 even after a submission.
    double v = h.Status == 1 ? 100.0 : m_completion;
    if (v > 100) v = 100;
    if (h.PractiseCount > 1) v = h.Complete;
    const char* word = h.Status == 2 ? "已过期" : "完成度";
    CString text;
    text.Format("<n><n><n><l 2><g 1><f 7><c #666666>%.0f%%</c></f><n><f 1><c #b2b2b2>%s</c></f></g>", v, word);
    m_ring->SetText(text.GetString());
    // The ring turns grey only for an expired homework that allows no overtime; with overtime
    // allowed just the caption changes.
    if (h.Status == 2 && h.AllowOvertime == 0) m_ring->SetAttribute("solidcolor", "#FFDADADA");
    // The text suits any control, but the percentage needs a circular one, hence the cast.
    if (auto* ring = dynamic_cast<CCircularUI*>(m_ring)) ring->SetPercent(static_cast<float>(v));
  }
  // A region name takes the place of both the contest mark and the unit tag. Without one, a
  // competition shows the contest mark instead of the unit tag, and another homework leaves these
  // two as they are.
  if (!h.RegionName.IsEmpty()) {
    if (m_contest != nullptr) m_contest->SetVisible(false);
    if (m_unitTag != nullptr) m_unitTag->SetVisible(false);
    if (m_region != nullptr) {
      m_region->SetVisible(true);
      m_region->SetText(CStringUtil::Utf8ToAnsiString(h.RegionName).GetString());
      FitLabel(m_region);
    }
  } else {
    if (m_region != nullptr) m_region->SetVisible(false);
    if (h.Competition == 1) {
      if (m_contest != nullptr) m_contest->SetVisible(true);
      if (m_unitTag != nullptr) m_unitTag->SetVisible(false);
    }
  }
  // The mark needs a submitted homework that missed its pass line, and is left out for an exam.
  if (CControlUI* fail = m_pm.FindControl("LblFail")) fail->SetVisible(!m_passed && h.Status == 1 && h.Exam == 0);
}

void CHomeworkHomePageFrame::ShowRankArea() {
  const ClientSettingValues settings = ProgramConfigRecord::ClientSettings(m_services.requests.config);
  const bool showRank = settings.homework_show_rank == 1;
  const bool submitted = m_homework.Status == 1;
  if (m_horRank != nullptr) m_horRank->SetVisible(showRank);
  if (m_horLastScore != nullptr) m_horLastScore->SetVisible(submitted);
  CControlUI* area = m_pm.FindControl("HorRankAndScore");
  // With neither a rank nor a score to show, the whole area disappears and its labels are not
  // filled.
  if (!showRank && !submitted) {
    if (area != nullptr) area->SetVisible(false);
    return;
  }
  CControlUI* rankLabel = m_pm.FindControl("LblRank");
  CControlUI* rankButton = m_pm.FindControl("BtnRank");
  if (submitted) {
    const double threshold = settings.homework_rank_rate;
    // Reaching the threshold counts as ranked, and the tolerance covers rounding: with a threshold
    // of 80, an average of 79.99995 is ranked and 79.9 is not.
    const bool ranked = m_homework.AvgPoint > threshold || std::fabs(m_homework.AvgPoint - threshold) < 0.0001;
    if (rankLabel != nullptr) rankLabel->SetText(ranked ? "我已上榜  >" : "查看详情  >");
    if (rankButton != nullptr) rankButton->SetVisible(true);
    ShowLastScore();
  } else {
    if (rankLabel != nullptr) rankLabel->SetText(("完成" + m_categoryWord + "后即可查看优秀作业榜").GetString());
    if (rankButton != nullptr) rankButton->SetVisible(false);
  }
  CControlUI* lastScore = m_pm.FindControl("BtnLastScore");
  auto* container = area != nullptr ? static_cast<CContainerUI*>(area->GetInterface("Container")) : nullptr;
  if (lastScore == nullptr || container == nullptr) return;
  const int w = lastScore->GetFixedWidth();
  const int p = container->GetChildPadding();
  // The visibility was set at the top of this method, so these tests must stay after it.
  const bool rankShown = m_horRank != nullptr && m_horRank->IsVisible();
  const bool scoreShown = m_horLastScore != nullptr && m_horLastScore->IsVisible();
  // A block that stands alone takes over the room of the other: with a width of 100 and a padding
  // of 10, its button grows to 210, two widths and the padding between them. With both shown, each
  // button gets the width of 100.
  lastScore->SetFixedWidth(rankShown ? w : p + 2 * w);
  if (rankButton != nullptr) rankButton->SetFixedWidth(scoreShown ? w : p + 2 * w);
}

void CHomeworkHomePageFrame::ShowLastScore() {
  const tag_HomeworkItem& h = m_homework;
  const CString colour = ScoreBands::GetScoreColor(h.AvgPoint, 2);
  CControlUI* score = m_pm.FindControl("Homework_Score");
  // These two kinds show a rate instead of points, and the button and the hint that lead on from
  // the score are hidden.
  if (m_wrongbookMode || m_holidayMode) {
    if (score != nullptr) score->SetText(Format("得分率: %.0lf%%", h.AvgPoint).GetString());
    if (CControlUI* button = m_pm.FindControl("BtnLastScore")) button->SetVisible(false);
    if (CControlUI* hint = m_pm.FindControl("LblGoScore")) hint->SetVisible(false);
  } else {
    const CString& code = h.FirstColumnID;
    CString earned;
    CString total;
    if (code == "9" || code == "4" || code == "5" || code == "6") {
      // For these codes the average is shown out of 100; with no total points recorded, 0 stands
      // in for it.
      earned = h.TotalPoint < 0.0001 ? CString("0") : Format("%.0lf", h.AvgPoint);
      total = "100";
    } else {
      // Code 8 shows whole points, the others up to two decimals with trailing zeros cut, so 7.50
      // reads 7.5.
      const char* format = code == "8" ? "%.0lf" : "%.2lf";
      earned = CStringUtil::TrimTrailingZeros(Format(format, h.Point));
      total = CStringUtil::TrimTrailingZeros(Format(format, h.TotalPoint));
    }
    if (score != nullptr) {
      CString text;
      text.Format("%s/%s分", earned.GetString(), total.GetString());
      score->SetText(text.GetString());
    }
  }
  if (score != nullptr) score->SetAttribute("textcolor", colour.GetString());
  SetStars(m_horLastScore, "Homework_ItemStar%d", h.AvgPoint);
  if (CControlUI* name = m_pm.FindControl("LbLastScoreName")) {
    const CString& code = h.FirstColumnID;
    // An empty parent id and "0" both mean that the homework has no parent.
    const bool hasParent = !h.ParentHWID.IsEmpty() && h.ParentHWID != "0";
    // Codes 4 and 9 are captioned as the best score whether or not there is a parent; the parent
    // matters only for the other codes, which read as latest score with one and practice score
    // without.
    name->SetText(code == "4" || code == "9" ? "最佳成绩" : hasParent ? "最新成绩" : "练习成绩");
  }
}

void CHomeworkHomePageFrame::ShowScoreMessage() {
  CControlUI* message = m_pm.FindControl("LblMsg");
  if (message == nullptr) return;
  const tag_HomeworkItem& h = m_homework;
  // Stricter than the fail mark in ShowHeader: the homework must also be complete and its Expire
  // must be 0.
  const bool shown = !m_passed && h.Complete > 99.9999 && h.Status == 1 && h.Expire == 0 && h.Exam == 0;
  message->SetVisible(shown);
  // The text is set only when it shows; a hidden label keeps what it had.
  if (shown) message->SetText(ScoreMessageFor(h.FirstColumnID));
}
