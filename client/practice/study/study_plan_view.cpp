// The study plan window's plan view: what it shows of the shown plan (header, class line, ring,
// remark, score area, the homework by week, the action button) and what its buttons do.
#include <cstdlib>
#include <string>

#include "client/dialogs/layout_template.h"
#include "client/core/program_config.h"
#include "client/core/data_folder.h"
#include "client/core/message_window.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/homework_list.h"
#include "client/db/user_tables.h"
#include "client/practice/study/study_plan_frame.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/sound_wave_ui.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

CString FromUtf8(const CString& text) { return CStringUtil::Utf8ToAnsiString(text.GetString()); }

void Warn(const WindowOpeners& openers, HWND over, const char* text) {
  openers.ShowWarning(over, 0, text, 3000, 0, 100);
}

// The entry of the one-time notices: the login name (of the session; "" when none) followed by the
// plan id.
CString NoticeEntry(const SignedInSessionRecord* session, const CString& planId) {
  // Name and plan id are joined without a separator: "amy" and "57" give "amy57". Without a
  // session the entry is just "57".
  return CString(session != nullptr ? session->AccountName().c_str() : "") + planId;
}

std::string Decimal(int value) { return std::to_string(value); }

}  // namespace

void CStudyPlanFrame::ShowPlan(const SPPlan& plan) {
  if (!plan) {
    ShowMessage("当前暂无学习计划");
    return;
  }
  // Set before any part is drawn, because the parts below read the plan through m_shown without
  // testing it for null.
  m_shown = plan;
  ShowPlanHeader();
  ShowClassInfo();
  ShowCompletion();
  ShowRemark();
  ShowScoreArea();
  ShowWorkItems();
  UpdateActionButton();
}

void CStudyPlanFrame::ShowPlanHeader() {
  const SPStruct& plan = *m_shown;
  SetControlText("LbPlanType", plan.type == 0 ? "周计划" : "月计划");
  if (CControlUI* end = m_pm.FindControl("LbEndTime")) {
    // Mode 0 is the only one that counts as current; an earlier plan gets the "已截止" wording and
    // the grey colour whatever its end time.
    const bool current = m_handler.view_mode == 0;
    end->SetText((CTimeUtil::FormatTimestamp(plan.end, true, "") + (current ? "截止" : "已截止")).GetString());
    // Whole days left, truncated towards zero: a deadline passed counts as near too.
    const std::int64_t days = (plan.end - Now()) / 86400;
    // With 259199 seconds left the division gives 2 and the text is red; with 259200 it gives 3
    // and stays grey.
    end->SetAttribute("textcolor", current && days <= 2 ? "#FFFA4F4F" : "#FFB2B2B2");
  }
  SetControlText("LbPlanName", FromUtf8(plan.name).GetString());
}

void CStudyPlanFrame::ShowClassInfo() {
  const SPStruct& plan = *m_shown;
  CControlUI* info = m_pm.FindControl("LbExInfo");
  CControlUI* excellent = m_pm.FindControl("LbExInfo2");
  // Both lines are hidden first, since the window is reused from plan to plan and the branches
  // below show at most one of them.
  if (info != nullptr) info->SetVisible(false);
  if (excellent != nullptr) excellent->SetVisible(false);
  const CString limitText = DataFolder::GetTestIniValue("StudyPlan", "limit_for_show_exinfo");
  // A missing setting means 100. Text that is no number becomes 0 through atoi, and then a single
  // finisher is enough to show the line.
  const int limit = limitText.IsEmpty() ? 100 : std::atoi(limitText.GetString());
  const std::string group = plan.class_id != 0 ? "班级" : "市内";
  // A finished plan with excellent students shows that line alone; the early return keeps the
  // completion line hidden.
  if (plan.is_complete && plan.excellent_count > 0) {
    if (excellent != nullptr) {
      // The template is read from the user data and the result written to the text, so each redraw
      // starts from the untouched template.
      excellent->SetText(FormatLayoutTemplate(excellent->GetUserData(), {group, plan.excellent_count}).c_str());
      excellent->SetVisible(true);
    }
    return;
  }
  // The test for zero accounts avoids a division by zero and counts as a rate of 0.
  const double rate =
      plan.class_account_count != 0 ? plan.class_complete_count * 100.0 / plan.class_account_count : 0.0;
  // Without a class the bare count must pass the limit, so 100 is not enough by default and 101
  // is. With a class the share decides: 3 of 10 gives 30.0 and shows, 29 of 100 does not. The
  // bound sits just under 30 so that rounding in the division cannot lose an exact 30.
  if ((plan.class_id == 0 && plan.class_complete_count > limit) || (plan.class_id > 0 && rate > 29.9999)) {
    if (info != nullptr) {
      const std::string period = plan.type == 0 ? "周" : "月";
      info->SetText(FormatLayoutTemplate(info->GetUserData(), {group, plan.class_complete_count, period}).c_str());
      info->SetVisible(true);
    }
  }
}

void CStudyPlanFrame::ShowCompletion() {
  const SPStruct& plan = *m_shown;
  // Integer division drops the fraction: 3 of 7 gives 42, with "3/7" and "4个未完成练习" as texts. A
  // plan without homework gives 0 instead of dividing by zero.
  const int percent = plan.homework_count != 0 ? plan.complete_count * 100 / plan.homework_count : 0;
  const std::string first = Decimal(plan.complete_count) + "/" + Decimal(plan.homework_count);
  const std::string second =
      plan.is_complete ? std::string("计划已完成") : Decimal(plan.homework_count - plan.complete_count) + "个未完成练习";
  CControlUI* ring = m_pm.FindControl("CirComRate");
  auto* circular = ring != nullptr ? static_cast<CCircularUI*>(ring->GetInterface("Circular")) : nullptr;
  if (circular == nullptr) return;
  circular->SetText(FormatLayoutTemplate(circular->GetUserData(), {first, second}).c_str());
  circular->SetPercent(static_cast<float>(percent));
  circular->SetVisible(true);
}

void CStudyPlanFrame::ShowRemark() {
  const SPStruct& plan = *m_shown;
  // The button follows the remark alone, so the student can still open it after the automatic
  // showing has been used up.
  if (CControlUI* button = m_pm.FindControl("BtnInfo")) button->SetVisible(!plan.remark.IsEmpty());
  const CString entry = NoticeEntry(m_session, plan.id);
  CString shown;
  CConfigTable::GetValue("SPRemarkShow", entry, shown);
  // The automatic showing needs a remark, no stored "1" for this account and plan, and the current
  // plan view. An earlier plan returns here, so viewing it does not use up the showing.
  if (plan.remark.IsEmpty() || shown == "1" || m_handler.view_mode != 0) return;
  // Stored before the window is posted, so a redraw that comes before the remark appears does not
  // queue it a second time.
  CConfigTable::SetValueNow("SPRemarkShow", entry, "1");
  // After this drawing: the remark window runs modally.
  const CString text = FromUtf8(plan.remark);
  // The posted task can run after the frame is gone. It therefore carries its own copy of the text
  // and the window handle, and reaches m_handler only once the flag shows that the frame still
  // lives.
  std::weak_ptr<bool> alive = m_alive;
  const HWND self = m_hWnd;
  CMessageWindow::Post(self, [this, alive, self, text] {
    if (auto a = alive.lock(); a && *a) m_handler.ShowPlanRemark(self, text);
  });
}

void CStudyPlanFrame::ShowScoreArea() {
  const SPStruct& plan = *m_shown;
  CControlUI* rank = m_pm.FindControl("HorRank");
  CControlUI* last = m_pm.FindControl("HorLastScore");
  // The rank row depends on the client settings, the last score row on the plan being complete;
  // the area around them shows when either does.
  const bool rankShown = ProgramConfigRecord::ClientSettings(m_handler.Requests().config).homework_show_rank == 1;
  const bool lastShown = plan.is_complete;
  if (rank != nullptr) rank->SetVisible(rankShown);
  if (last != nullptr) last->SetVisible(lastShown);
  CControlUI* area = m_pm.FindControl("HorRankAndScore");
  if (area != nullptr) area->SetVisible(rankShown || lastShown);
  // With both rows hidden there is nothing left to fill in.
  if (!rankShown && !lastShown) return;
  SetControlText("LblRank", plan.is_excellent ? "我已上榜  >" : "点击查看 >");
  if (lastShown) {
    if (CControlUI* average = m_pm.FindControl("LbAvgPoint")) {
      // The colour goes in first and the number second, in the order in which the template in the
      // user data takes them.
      average->SetText(FormatLayoutTemplate(average->GetUserData(),
                                            {std::string(StudyPlanScoreColour(plan.avg_point)), plan.avg_point})
                           .c_str());
    }
    ControlDisplay::SetStarIcons(m_pm.FindControl("MainScoreLayout"), plan.avg_point);
  }
  // A row alone takes the width of both.
  CControlUI* lastButton = m_pm.FindControl("BtnLastScore");
  CControlUI* rankButton = m_pm.FindControl("BtnRank");
  auto* box = area != nullptr ? static_cast<CContainerUI*>(area->GetInterface("Container")) : nullptr;
  if (lastButton == nullptr || rankButton == nullptr || box == nullptr) return;
  const int w = lastButton->GetFixedWidth();
  const int pad = box->GetChildPadding();
  const int both = pad + 2 * w;
  lastButton->SetFixedWidth(rankShown ? w : both);
  rankButton->SetFixedWidth(lastShown ? w : both);
}

void CStudyPlanFrame::ShowWorkItems() {
  const SPStruct& plan = *m_shown;
  CContainerUI* list = Container("LyList");
  if (list == nullptr) return;
  SetThinVScrollBar(list);
  // The list is rebuilt from nothing on each drawing, so pointers to rows of an earlier drawing
  // must not be kept.
  list->RemoveAll();
  int week = 1;
  // The groups come from a static call that takes no plan, while the title style follows m_shown;
  // both have to describe the same plan when this runs.
  for (const std::vector<tag_HomeworkItem>& group : CStudyPlanHandler::GetPlanWeekGroups()) {
    CControlUI* item = BuildControlWithCallback("Layout\\StudyPlan\\PlanItem.xml");
    if (item == nullptr) continue;
    char title[96];
    // Only plans of a type other than 0 number their groups by week; a weekly plan uses the plain
    // heading.
    if (plan.type != 0) {
      std::snprintf(title, sizeof title, "第%d周练习 (共%d个)", week, static_cast<int>(group.size()));
    } else {
      std::snprintf(title, sizeof title, "练习内容 (共%d个)", static_cast<int>(group.size()));
    }
    // The group joins the list first, so that its rows are found by name through it.
    list->Add(item);
    if (CControlUI* desc = m_pm.FindSubControlByName(item, "LbPlanDesc")) desc->SetText(title);
    CControlUI* rowsControl = m_pm.FindSubControlByName(item, "WorkItemList");
    auto* rows = rowsControl != nullptr ? static_cast<CContainerUI*>(rowsControl->GetInterface("Container")) : nullptr;
    int rowsHeight = 0;
    int index = 0;
    for (const tag_HomeworkItem& h : group) {
      // Without the row container no row is built, so none is left without an owner.
      CControlUI* row = rows != nullptr ? BuildControlWithCallback("Layout\\StudyPlan\\WorkItem.xml") : nullptr;
      if (row == nullptr) continue;
      rows->Add(row);
      auto sub = [&](const char* name) { return m_pm.FindSubControlByName(row, name); };
      const bool odd = index % 2 == 1;
      // The button names repeat in each row, so the homework id in the user data is what tells the
      // rows apart when one is clicked.
      if (CControlUI* b = sub("BtnCheckScore")) b->SetUserData(h.HomeworkID.GetString());
      if (CControlUI* b = sub("BtnCheckDetail")) b->SetUserData(h.HomeworkID.GetString());
      // A rate of about zero shows no difficulty label; 0.85 is written with one decimal.
      if (h.DifficultyRate > 0.00001) {
        if (CControlUI* difficulty = sub("LbDifficult")) {
          char text[48];
          std::snprintf(text, sizeof text, "难度系数: %.1lf", h.DifficultyRate);
          difficulty->SetText(text);
          difficulty->SetVisible(true);
        }
      }
      if (CControlUI* name = sub("LbWorkName")) {
        name->SetText((FromUtf8(h.FirstColumnName) + " - " + FromUtf8(h.Name)).GetString());
      }
      if (h.FirstColumnID == "6") {
        // The cast also covers a missing control: it gives null and the row goes without the
        // symbol page.
        if (auto* browser = dynamic_cast<CCefBrowserUI*>(sub("CefSymbol"))) {
          browser->SetVisible(true);
          browser->LoadUrl(CPathUtil::GetAppDirectory() + "\\skin\\html\\pc-showText.html");
          // The set id and the colour reach the page as JSON string literals.
          browser->ExecuteJavaScriptFormat("setData(%s, %s)", ScriptStringLiteral(h.SetID).c_str(),
                                           ScriptStringLiteral(std::string(odd ? "#FFFFFF" : "#F8FAFC")).c_str());
        }
      }
      CControlUI* scoreArea = sub("ItemScoreLayout");
      // A finished row shows its score area at full height. Any other row gives up the area's
      // height and the gap beside it: a row of 90 with an area of 24 and a padding of 6 becomes
      // 60.
      if (h.Status == 1) {
        ControlDisplay::SetStarIcons(sub("ScoreLayout"), h.AvgPoint);
        ControlDisplay::SetScoreLabel(sub("LbScore"), h.Point, h.TotalPoint, h.AvgPoint,
                                   HomeworkList::UsesPercentScore(h.FirstColumnID));
        if (scoreArea != nullptr) scoreArea->SetVisible(true);
      } else {
        auto* scoreBox = scoreArea != nullptr ? static_cast<CContainerUI*>(scoreArea->GetInterface("Container")) : nullptr;
        if (scoreArea != nullptr) {
          row->SetFixedHeight(row->GetFixedHeight() - scoreArea->GetFixedHeight() -
                              (scoreBox != nullptr ? scoreBox->GetChildPadding() : 0));
        }
        // Complete is a percentage, and an untouched homework shows no label. At 100 with a status
        // other than 1 the work is done but not handed in, so the text is "未交卷" instead of the
        // figure.
        if (h.Complete > 0.00001) {
          if (CControlUI* rate = sub("LbCompRate")) {
            char text[48];
            std::snprintf(text, sizeof text, "完成度 %.0lf%%", h.Complete);
            rate->SetText(h.Complete > 99.9999 ? "未交卷" : text);
            rate->SetVisible(true);
          }
        }
      }
      // The row colours alternate, starting with the light grey one; the symbol page above is
      // given the same pair, so the two places have to change together.
      row->SetAttribute("bkcolor", odd ? "#FFFFFFFF" : "#FFF8FAFC");
      // Summed after the row has been shortened, so the group gets the height its rows really
      // have.
      rowsHeight += row->GetFixedHeight();
      // Counts the rows built, not the homework read, so the colours keep alternating when a row
      // is skipped.
      ++index;
    }
    // The kit sizes a stacked list by its items' fixed heights: the group grows with its rows.
    if (rowsControl != nullptr) {
      rowsControl->SetFixedHeight(rowsHeight);
      const CControlUI* desc = m_pm.FindSubControlByName(item, "LbPlanDesc");
      // Rows of 60 and 90 under a heading of 40 give a group of 190.
      item->SetFixedHeight(rowsHeight + (desc != nullptr ? desc->GetFixedHeight() : 0));
    }
    ++week;
  }
  auto* spacer = new CControlUI;
  spacer->SetFixedHeight(15);
  list->Add(spacer);
  // A newly drawn plan starts at its top, whatever the scroll position of the one before.
  list->SetScrollPos(SIZE{0, 0});
}

// The first matching state wins, and an offline plan comes before all others in either view.
// Outside mode 2 the button works unless the plan is offline or complete; in mode 2 it works only
// for a plan that can still be made up.
void CStudyPlanFrame::UpdateActionButton() {
  CControlUI* button = m_pm.FindControl("BtnAction");
  if (button == nullptr) return;
  const SPStruct& plan = *m_shown;
  bool enabled = true;
  const char* text = nullptr;
  if (m_handler.view_mode != 2) {
    if (plan.offline == 1) {
      enabled = false;
      text = "计划已下线";
    } else if (plan.is_complete) {
      enabled = false;
      text = "计划已完成";
    } else {
      text = plan.not_started ? "开始练习" : "继续练习";
    }
  } else if (plan.offline == 1) {
    enabled = false;
    // All three conditions are needed. A complete plan with overtime 0 falls through to "计划已完成",
    // while one already made up is caught by the next test and reads "计划已补交" even if it is
    // complete.
    text = "计划已下线";
  } else if (plan.allow_overtime == 1 && plan.overtime == 0 && !plan.is_complete) {
    text = "补交练习";
  } else if (plan.allow_overtime == 1 && plan.overtime == 1) {
    enabled = false;
    text = "计划已补交";
  } else if (plan.is_complete) {
    enabled = false;
    text = "计划已完成";
  } else {
    enabled = false;
    text = "计划已截止";
  }
  button->SetText(text);
  button->SetEnabled(enabled);
}

void CStudyPlanFrame::OnActionClick() {
  if (!m_shown) return;
  // The reminder gets its plan through this local copy, because m_shown may be given another plan
  // while the modal box runs.
  const SPPlan plan = m_shown;
  std::weak_ptr<bool> alive = m_alive;
  if (plan->allow_overtime != 0 && plan->list_status == 2) {
    // A refusal returns at once without touching the frame, which may be gone by then; only the
    // way on needs the check below.
    if (ConfirmOvertime(*plan) == 0) return;
    if (auto a = alive.lock(); !a || !*a) return;  // the window went while the box ran
  }
  // Looked up after the reminder, so the answer reflects the homework as it stands once the box
  // has closed.
  const CString id = CStudyPlanHandler::FindUnfinishedHomework();
  if (id.IsEmpty()) {
    Warn(m_openers, m_hWnd, "没有找到未完成的练习");
    return;
  }
  m_handler.OpenPlanHomework(HomeworkList::GetHomework(id), false);
}

void CStudyPlanFrame::OnWorkItemClick(const CString& buttonName, const CString& homeworkId) {
  if (!m_shown) return;
  const SPPlan plan = m_shown;
  const tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId);
  const bool detail = buttonName == "BtnCheckDetail";
  // In an offline plan practice is refused for each homework, but a result can still be viewed
  // unless the homework itself is offline too.
  if (plan->offline == 1) {
    if (detail) {
      Warn(m_openers, m_hWnd, "练习内容已下线, 不能进行练习");
      return;
    }
    if (homework.Offline == 1) {
      Warn(m_openers, m_hWnd, "练习内容已下线，无法查看");
      return;
    }
  }
  // These refusals concern practice from an earlier plan; viewing a score skips them. With Status
  // 0, AllowOvertime 1 and Overtime 0 the student gets the reminder and then the homework; with
  // Overtime 1 the chance is spent.
  if (m_handler.view_mode == 2 && detail) {
    if (homework.Status == 1) {
      Warn(m_openers, m_hWnd, "该练习已完成, 不能重复练习");
      return;
    }
    if (homework.AllowOvertime == 0) {
      Warn(m_openers, m_hWnd, "计划已截止, 不能进行练习");
      return;
    }
    if (homework.AllowOvertime == 1 && homework.Overtime == 1) {
      Warn(m_openers, m_hWnd, "该练习已完成, 不能重复练习");
      return;
    }
    if (homework.AllowOvertime == 1 && homework.Overtime == 0) {
      std::weak_ptr<bool> alive = m_alive;
      if (ConfirmOvertime(*plan) == 0) return;
      // The handler belongs to the frame, so the call below is allowed only while the frame lives.
      if (auto a = alive.lock(); !a || !*a) return;
    }
  }
  // The button decides the mode: "BtnCheckScore" opens the result, the other one the practice.
  m_handler.OpenPlanHomework(homework, buttonName == "BtnCheckScore");
}

// The box runs modally and the frame may be destroyed meanwhile, so nothing of it is touched after
// the answer, and callers must check their own alive flag before going on.
int CStudyPlanFrame::ConfirmOvertime(const SPStruct& plan) {
  const CString entry = NoticeEntry(m_session, plan.id);
  CString value;
  CConfigTable::GetValue("StudyPlanOvertimeRemind", entry, value);
  // An account already reminded of this plan goes straight on, as if it had confirmed.
  if (value == "1") return 1;
  // Stored before asking: the reminder shows once even when the student cancels.
  ConfigItem item;
  item.Section = "StudyPlanOvertimeRemind";
  item.Entry = entry;
  item.Value = "1";
  CConfigTable::SetValue(item);
  return m_openers.ShowConfirm(m_hWnd, "{g 1}补交机会只有一次, 完成后将不能再练习\n请认真完成{/g}", "确定", "取消", 0, 1, 0);
}
