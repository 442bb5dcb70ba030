// The homework home page's three lists: the parts of an ordinary homework, the week groups of a
// holiday homework with their child homework, and the question sets of a wrong-question
// homework; the loads of the two special lists and the choice of the child or set that the
// practise and redo buttons open.
#include <algorithm>
#include <cstdio>

#include "client/core/log.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/web_links.h"
#include "client/db/dub_video_table.h"
#include "client/db/homework_context.h"
#include "client/db/resource_tables.h"
#include "client/paper/paper_download_mgr.h"
#include "client/practice/homework/homework_home_page.h"
#include "client/practice/homework/homework_jobs.h"
#include "client/practice/homework/homework_replies.h"
#include "client/server/homework_info.h"
#include "client/server/homework_list_load.h"
#include "client/score_sync/score_utils.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/base/mutex.h"
#include "platform/win/clock.h"

using namespace DuiLib;

namespace {

// A child's score colour in the lists.
double Round2(double value) {
  // Rounding goes through text and back to a number, so that the %g in ScoreMarkup prints the
  // short form: 12.50 comes out as 12.5 and 100.00 as 100.
  char text[64];
  std::snprintf(text, sizeof text, "%.2lf", value);
  return std::atof(text);
}

// The colour follows the percentage while the figures may be points, so the two can be on
// different scales: 80 percent with 10 earned of 12.5 is coloured for 80 and reads 10 / 12.5.
CString ScoreMarkup(double percent, double earned, double full) {
  CString text;
  text.Format("{f 1}{c %s}%g{/c}{c #969696} / %g分{/c}{/f}", ScoreBands::GetScoreColor(percent, 2).GetString(), Round2(earned), Round2(full));
  return text;
}

// The label belongs to nobody until the caller adds it to a container, which by DuiLib's default
// then deletes it with its other children.
CControlUI* Label(const char* text, const char* attributes) {
  auto* label = new CLabelUI;
  label->SetText(text);
  if (attributes != nullptr) label->ApplyAttributeList(attributes);
  return label;
}

}  // namespace

// ---- ordinary homework --------------------------------------------------------------------------

void CHomeworkHomePageFrame::ShowCategoryList() {
  // Page 1 of the tab holds the ordinary list; ShowWrongbookList selects page 0 and
  // ShowHolidayList page 2.
  if (auto* tab = FindTabLayout("TabContent")) tab->SelectItem(1);
  auto* box = m_category != nullptr ? static_cast<CContainerUI*>(m_category->GetInterface("Container")) : nullptr;
  if (box == nullptr) return;
  // The content is rebuilt from scratch, so another call replaces the rows instead of doubling
  // them.
  box->RemoveAll();
  // The header is added first so that it stands above the list, but it gets its labels after the
  // loop, because its title needs the sum of the part scores.
  auto* header = new CHorizontalLayoutUI;
  header->SetFixedHeight(40);
  box->Add(header);
  auto* list = new CVerticalLayoutUI;
  list->EnableScrollBar(true, false);
  ApplyThinScrollBar(list);
  box->Add(list);

  const bool dubbing = m_homework.FirstColumnID == "109" || m_homework.FirstColumnID == "110";
  // A submitted dubbing homework whose video is not recorded as uploaded gets an upload button in
  // each row, in the place of the score.
  const bool dubFailed = dubbing && m_homework.Status == 1 && !DubVideoTbl::IsVideoUploaded(m_homeworkId, "");
  double sum = 0;
  int counter = 0;
  for (const HomeworkPart& part : m_parts) {
    ++counter;
    auto* row = new CHorizontalLayoutUI;
    row->SetFixedHeight(40);
    if (counter % 2 == 1) row->SetAttribute("bkcolor", "#fff5f8fa");
    auto* name = new CLabelUI;
    // A name containing ".png" is an image description, such as LoadHomeworkData builds for column
    // 6, and becomes the label's background instead of its text.
    if (part.name.Find(".png") >= 0) {
      name->SetAttribute("bkimage", part.name.GetString());
    } else {
      name->SetText(part.name.GetString());
      name->SetAttribute("textpadding", "15,0,0,0");
    }
    row->Add(name);
    // A control without a fixed width shares the free room with the name label, which keeps the
    // score or the upload button at the right edge.
    row->Add(new CControlUI);
    if (dubFailed) {
      auto* upload = new CButtonUI;
      upload->SetName("BtnDubUpload");
      upload->ApplyAttributeList(
          "bkimage=\"file='Dub\\Icon_Error.png' dest='0,4,16,20'\" textcolor=\"#FFFF6A6A\" align=\"center\" "
          "textpadding=\"24,0,10,0\" padding=\"0,8,0,0\" height=\"24\" width=\"113\" align=\"right\" "
          "valign=\"center\" font=\"0\"");
      upload->SetText("视频上传失败");
      row->Add(upload);
    } else {
      CString text;
      auto* score = new CLabelUI;
      // The parts of code 127 come from AddWordParts, which fills the word count and sets no
      // score, so these rows show words instead of points.
      if (m_homework.FirstColumnID == "127") {
        text.Format("%d个单词", part.wordCount);
        score->SetAttribute("autocalcwidth", "true");
      } else {
        text.Format("%.1f分", part.score);
        score->SetFixedWidth(60);
      }
      score->SetText(text.GetString());
      score->ApplyAttributeList("textcolor=\"#ff9a9d9d\" align=\"right\" valign=\"center\" textpadding=\"0,0,10,0\"");
      row->Add(score);
    }
    auto* spacer = new CControlUI;
    spacer->SetFixedWidth(10);
    row->Add(spacer);
    list->Add(row);
    sum += part.score;
  }

  CString title;
  // Parts of 40 and 20 points give 60.0 in the title; when the scores add up to nothing it states
  // 100.0.
  title.Format("共分为%d个部分, %.1lf分", static_cast<int>(m_parts.size()), sum > 0.00001 ? sum : 100.0);
  auto* headerLabel = Label(title.GetString(), "textpadding=\"15,0,0,0\" autocalcwidth=\"true\"");
  headerLabel->SetBkImage("file='Symbol/Icon_Tree_Expand.png' dest='0,12,6,27'");
  header->Add(headerLabel);
  // The reading counter appears only when more than one pass is asked for.
  if (m_homework.PractiseCount > 1) {
    CString reads;
    reads.Format("要求读%d遍, 已读%d遍", m_homework.PractiseCount, m_homework.CompleteCount);
    header->Add(Label(reads.GetString(),
                      "padding=\"25,0,0,0\" textpadding=\"20,0,0,0\" autocalcwidth=\"true\" "
                      "bkimage=\"file='Homework\\Icon_Blue_Light.png' dest='0,12,16,28'\" textcolor=\"#FF64B2FB\""));
  }
}

// ---- holiday homework ---------------------------------------------------------------------------

void CHomeworkHomePageFrame::LoadHolidayGroups() {
  // The task fills a shared context and not the page's own fields; the shared pointer keeps it
  // alive for as long as either side holds it.
  auto loaded = std::make_shared<HomeworkContext>();
  const CString id = m_homeworkId;
  RunUnderLoading(m_openers.MainWindow(), [loaded, id, requests = m_services.requests] {
    HomeworkContext scratch;  // the refreshed row in the table is what counts
    // This refreshes the parent's row in the table, from which LoadHomeworkData rereads the
    // homework after this method returns.
    HomeworkList::RefreshHomework(requests, scratch, id);
    HomeworkList::LoadChildHomework(requests, *loaded, id);
    ::Sleep(500);
    return 0;
  });
  // The loader's own context, once the loading window has closed.
  vek::MutexLock lock(loaded->lock);
  m_nowTime = loaded->serverTime;
  // The map is keyed by week number, so later loops meet the groups in week order, whatever the
  // order in which the children arrived.
  for (const tag_HomeworkItem& child : loaded->items) m_weekGroups[child.Week].push_back(child);
  for (auto& [week, children] : m_weekGroups) {
    // The stable sort keeps children with an equal HWOrd in the order in which they were loaded.
    std::stable_sort(children.begin(), children.end(),
                     [](const tag_HomeworkItem& a, const tag_HomeworkItem& b) { return a.HWOrd < b.HWOrd; });
  }
}

// A week is locked while an earlier week has an unfinished child, unless its own start has come.
// Week 3, with a child of week 2 at 80 percent, is locked before the PlanBegin of its first child
// and open from that moment on. Week 1 and anything below it are open in any case.
bool CHomeworkHomePageFrame::WeekLocked(int week, const std::map<int, std::vector<tag_HomeworkItem>>& groups,
                                        std::int64_t now) {
  if (week <= 1) return false;
  auto it = groups.find(week);
  // The start is that of the group's first child, so it depends on the sorting in
  // LoadHolidayGroups. A week that is absent or empty has no start and is judged by the earlier
  // weeks alone.
  if (it != groups.end() && !it->second.empty() && now >= it->second.front().PlanBegin) return false;
  for (const auto& [w, children] : groups) {
    // Children filed under week 0 or below hold no later week back.
    if (w < 1 || w >= week) continue;
    for (const tag_HomeworkItem& child : children) {
      if (child.Complete < 99.9999) return true;
    }
  }
  return false;
}

// An empty id means there is nothing to open next: either no unfinished child was found or its
// week is still locked. When it is locked, no later child is tried in its place.
CString CHomeworkHomePageFrame::GetNextHolidayChild() const {
  const tag_HomeworkItem child = HomeworkList::GetFirstUnfinishedChild(m_homeworkId);
  if (child.HomeworkID.IsEmpty() || IsWeekLocked(child.Week)) return CString();
  return child.HomeworkID;
}

// Takes the first child whatever its completion or week lock, unlike GetNextHolidayChild.
CString CHomeworkHomePageFrame::GetFirstHolidayChild() const { return HomeworkList::GetFirstChild(m_homeworkId).HomeworkID; }

void CHomeworkHomePageFrame::ShowHolidayList() {
  if (auto* tab = FindTabLayout("TabContent")) tab->SelectItem(2);
  auto* list = static_cast<CContainerUI*>(m_pm.FindControl("LyHolidayList") != nullptr
                                              ? m_pm.FindControl("LyHolidayList")->GetInterface("Container")
                                              : nullptr);
  if (list == nullptr) return;
  list->RemoveAll();
  CDialogBuilder groupBuilder;
  CDialogBuilder itemBuilder;
  CDialogBuilderCallbackEx callback;
  for (const auto& [week, children] : m_weekGroups) {
    if (children.empty()) continue;
    CControlUI* group = groupBuilder.Create("Layout\\Homework\\Homework_HolidayGroup.xml", nullptr, &callback, &m_pm, nullptr);
    if (group == nullptr) continue;
    list->Add(group);
    auto sub = [&](CControlUI* root, const char* name) { return m_pm.FindSubControlByName(root, name); };
    const tag_HomeworkItem& first = children.front();
    // The plan type is converted from UTF-8 to ANSI before it goes into the title, as the child
    // names are further down.
    const CString planType = CStringUtil::Utf8ToAnsiString(first.PlanType);
    CString title;
    title.Format("第%d周 %s %s", week, first.PlanType.IsEmpty() ? "" : "-", planType.GetString());
    if (CControlUI* name = sub(group, "TxtGroupName")) name->SetText(title.GetString());
    CControlUI* items = sub(group, "LyHolidayItemList");
    // A locked week keeps its title and shows the lock, but no rows are built for its children, so
    // there is nothing in it to click.
    if (IsWeekLocked(week)) {
      if (CControlUI* lock = sub(group, "LyLock")) lock->SetVisible(true);
      if (CControlUI* space = sub(group, "SpaceGroup")) space->SetVisible(false);
      if (items != nullptr) items->SetVisible(false);
      continue;
    }
    auto* itemBox = items != nullptr ? static_cast<CContainerUI*>(items->GetInterface("Container")) : nullptr;
    if (itemBox == nullptr) continue;
    int counter = 0;
    for (const tag_HomeworkItem& child : children) {
      ++counter;
      CControlUI* item = itemBuilder.Create("Layout\\Homework\\Homework_HolidayItem.xml", nullptr, &callback, &m_pm, nullptr);
      if (item == nullptr) continue;
      itemBox->Add(item);
      if (counter % 2 == 1) item->SetAttribute("bkcolor", "#FFF8FAFC");
      if (CControlUI* name = sub(item, "TxtHolItemName")) {
        name->SetText(CStringUtil::Utf8ToAnsiString(child.Name).GetString());
      }
      CControlUI* scoreLayout = sub(item, "score_layout");
      if (child.Status == 1) {
        if (scoreLayout != nullptr) scoreLayout->SetVisible(true);
        SetStars(item, "Homework_ItemStar%d", child.AvgPoint);
        // These column codes show the average out of 100, the others points out of the total. A
        // child with 18 of 20 points and an average of 90 reads 90 / 100 in the first case and 18
        // / 20 in the second.
        const bool percent = child.FirstColumnID == "4" || child.FirstColumnID == "5" || child.FirstColumnID == "6" ||
                             child.FirstColumnID == "9";
        if (CControlUI* score = sub(item, "score")) {
          score->SetText(ScoreMarkup(child.AvgPoint, percent ? child.AvgPoint : child.Point,
                                     percent ? 100.0 : child.TotalPoint)
                             .GetString());
        }
      } else {
        if (scoreLayout != nullptr) {
          scoreLayout->SetVisible(false);
          // The row shrinks by the height of the hidden score layout, so that no gap is left: a
          // row of 80 with a score layout of 30 becomes 50 high.
          item->SetFixedHeight(item->GetFixedHeight() - scoreLayout->GetFixedHeight());
        }
        if (child.Complete > 0.00001) {
          if (CControlUI* rate = sub(item, "TxtCompRate")) {
            CString text;
            // This branch is reached only by a child that is not submitted, so full completion
            // reads as not handed in instead of as a percentage.
            if (child.Complete > 99.9999) {
              text = "未交卷";
            } else {
              text.Format("完成度 %.0lf%%", child.Complete);
            }
            rate->SetText(text.GetString());
            rate->SetVisible(true);
          }
        }
      }
      // Both buttons carry the child's id with a completion flag, for example 345_1 for a complete
      // child and 345_0 for another, so the clicked control alone identifies the child and its
      // state.
      const CString key = child.HomeworkID + "_" + (child.Complete >= 99.9999 ? "1" : "0");
      if (CControlUI* check = sub(item, "check_detail")) check->SetUserData(key.GetString());
      if (CControlUI* action = sub(item, "score_action")) action->SetUserData(key.GetString());
    }
  }
}

// ---- wrong-question homework --------------------------------------------------------------------

bool CHomeworkHomePageFrame::LoadWrongbookSets() {
  // The row of the whole homework holds its question sets as text. Each set read from it is saved
  // as a row of its own, which lets PrepareWrongSetPaper find it later by its number, and is added
  // to the parts that ShowWrongbookList draws.
  ResourceDetailRow setRow;
  CResourceDetailTable::getRowByPubNo(m_setId, &setRow, m_homeworkId, false, "");
  for (const WrongSetEntry& set : HomeworkReplies::ReadWrongSets(setRow.Structs, setRow.Struct)) {
    ResourceDetailRow row;
    row.ResID = setRow.ResID;
    row.PaperPubNo = set.setId;
    row.PaperName = set.setName;
    row.Link = set.zipUrl;
    row.FollowType = set.followType;
    row.NewStruct = 1;
    row.Struct = set.structText;
    row.BaseURL = setRow.BaseURL;
    row.Type = set.entityType;
    CResourceDetailTable::saveRow(&row);
    HomeworkPart part;
    part.name = set.groupName;
    // A part has two ids: key names the paper to open, statusKey finds the set's entry in the
    // score map. NextWrongSet matches by the second and returns the first.
    part.key = set.setId;
    part.statusKey = set.realId;
    part.entityType = set.entityType;
    part.readType = set.readType;
    m_parts.push_back(part);
  }
  // The task writes into a shared map, and the page copies it only after the task has ended with
  // code 0.
  auto status = std::make_shared<HomeworkEntityMap>();
  const CString id = m_homeworkId;
  const int code = RunUnderLoading(m_hWnd, [status, id, requests = m_services.requests] {
    std::vector<ScoreDetailEntry> details;
    int used = -1;
    HomeworkList::GetScoreDetails(requests, id, details, *status, used, false);
    return 0;
  });
  // A failure ends the page: the main window is brought back, and m_closing is set before Close so
  // that InitControls stops instead of filling a page that is going away.
  if (code != 0) {
    Warn("获取失败, 请重试");
    if (HWND main = m_openers.MainWindow()) ::ShowWindow(main, SW_SHOW);
    m_closing = true;
    Close();
    return false;
  }
  m_wrongSetStatus = *status;
  return true;
}

// Picks the first set that has a status entry and is not done. With A done, B without an entry and
// C not done, the answer is C. If no set qualifies the first one is returned, so a finished
// homework still has a set to open; the id is empty only for an empty list or an empty key.
CString CHomeworkHomePageFrame::NextWrongSet(const std::vector<HomeworkPart>& sets, const HomeworkEntityMap& status) {
  for (const HomeworkPart& set : sets) {
    auto it = status.find(set.statusKey);
    if (it != status.end() && !SetDone(it->second)) return set.key;
  }
  return sets.empty() ? CString() : sets.front().key;
}

void CHomeworkHomePageFrame::ShowWrongbookList() {
  if (auto* tab = FindTabLayout("TabContent")) tab->SelectItem(0);
  CString count;
  count.Format("共%d道题", static_cast<int>(m_parts.size()));
  SetControlText("LbItemCount", count.str());
  CControlUI* listControl = m_pm.FindControl("LyItemList");
  auto* list = listControl != nullptr ? static_cast<CContainerUI*>(listControl->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  list->RemoveAll();
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  for (const HomeworkPart& set : m_parts) {
    CControlUI* row = builder.Create("Layout\\Homework\\Homework_WrongbookItem.xml", nullptr, &callback, &m_pm, nullptr);
    if (row == nullptr) continue;
    list->Add(row);
    auto sub = [&](const char* name) { return m_pm.FindSubControlByName(row, name); };
    CControlUI* page = sub("cef");
    CControlUI* bottom = sub("bottom_layout");
    int height = page != nullptr ? page->GetFixedHeight() : 0;
    // Read types 1 and 2 need a page 52 high and type 3 one of 70; others keep the layout's
    // height. The row follows the page, so type 3 with a bottom part of 40 makes a row of 110.
    if (set.readType == 1 || set.readType == 2) height = 52;
    if (set.readType == 3) height = 70;
    if (page != nullptr) page->SetFixedHeight(height);
    row->SetFixedHeight(height + (bottom != nullptr ? bottom->GetFixedHeight() : 0));
    if (CControlUI* type = sub("paper_type")) type->SetText(set.name.GetString());
    // The cast gives null for a missing control as well as for one that is no browser, and the row
    // then simply stays without a page.
    if (auto* browser = dynamic_cast<CCefBrowserUI*>(page)) {
      // The page is asked for by the set's statusKey, percent-encoded; without a configuration
      // record a default ProgramConfig is used.
      browser->LoadUrl(WebLinks::GetTeacherPageUrl(
          CStringUtil::UrlEncode(set.statusKey, false), "id=%s",
          m_services.scores.config != nullptr ? m_services.scores.config->Get() : ProgramConfig()));
    }
    auto it = m_wrongSetStatus.find(set.statusKey);
    const bool done = it != m_wrongSetStatus.end() && SetDone(it->second);
    CControlUI* scoreLayout = sub("score_layout");
    if (done) {
      if (scoreLayout != nullptr) scoreLayout->SetVisible(true);
      const double full = it->second.totalPoint;
      // Earned points are capped at the full score, so a sum of 12 on a total of 10 counts as 10
      // and gives a rate of 1. A total of about zero gives a rate of 0 instead of a division by
      // zero.
      const double earned = std::min(it->second.scoreSum, full);
      const double rate = full <= 0.00001 ? 0.0 : earned / full;
      SetStars(row, "Homework_ItemStar%d", 100 * rate);
      if (CControlUI* score = sub("score")) score->SetText(ScoreMarkup(100 * rate, earned, full).GetString());
    } else if (scoreLayout != nullptr) {
      scoreLayout->SetVisible(false);
    }
    // The same form of key as in the holiday list, with the set's key and its done flag.
    const CString key = set.key + "_" + (done ? "1" : "0");
    if (CControlUI* check = sub("check_detail")) check->SetUserData(key.GetString());
    if (CControlUI* action = sub("score_action")) action->SetUserData(key.GetString());
  }
}

// Rows of a type other than "9" go through the paper download manager, where only the answer 1
// counts as success. Type "9" asks through AskRetryDownload and then syncs the scores under the
// loading window; the result code of that sync does not change the returned true.
bool CHomeworkHomePageFrame::PrepareWrongSetPaper(const CString& setKey, const CString& homeworkId) {
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(setKey, &row, "", false, "");
  if (row.Type != "9") return GetPaperDownloadMgr().Acquire(m_hWnd, setKey, 1, homeworkId, "", {}, m_services, m_openers) == 1;
  if (!m_openers.AskRetryDownload(m_hWnd, setKey.str())) return false;
  const CString set = setKey;
  const CString id = homeworkId;
  RunUnderLoading(m_hWnd, [set, id, adjust = m_services.scores.adjustWordScores, requests = m_services.requests,
                           tables = m_services.tables] {
    return CScoreUtils(requests).SyncPaperScores(set, id, false, true, adjust, tables);
  });
  return true;
}
