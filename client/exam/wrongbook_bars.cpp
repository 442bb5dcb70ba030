/*
 * Drives an item window's bottom tab and its wrong-book entry from the opening record, the
 * homework and a list of candidate ids. StartCheck has the list delivered later through a
 * callback, and UpdateEntry compares it with the paper's weak items and then empties it.
 * ShowAfterResult runs the entry first, then the correction bar, then the homework bar; both bars
 * write the same tab and the same "BtnFix", so the homework bar has the last word where both
 * apply.
 */
#include "client/exam/wrongbook_bars.h"

#include <algorithm>

#include "client/frame/frame_skeleton.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/db/practice_item_info.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/server/wrongbook_util.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

CTabLayoutUI* BottomTab(FrameSkeleton& frame) {
  CControlUI* control = frame.PaintManager().FindControl("TabBottom");
  return control != nullptr ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
}

}  // namespace

// The delayed tip posted by UpdateEntry holds only a weak reference to this flag and gives up once
// it is false or gone, so it does not touch a destroyed object.
WrongbookBars::~WrongbookBars() { *alive_ = false; }

void WrongbookBars::ShowHomeworkBar(bool show) {
  if (homework_.FirstColumnID != "103") return;
  CTabLayoutUI* tab = BottomTab(frame_);
  if (tab == nullptr) return;
  tab->SelectItem(show ? 1 : 0);
  if (!show) return;
  CControlUI* fix = frame_.PaintManager().FindControl("BtnFix");
  if (fix == nullptr) return;
  // This case is tested before completion, so a homework with Status 2 and no overtime loses its
  // button even at 100 %.
  if (homework_.Status == 2 && homework_.AllowOvertime == 0) {
    fix->SetVisible(false);
  } else if (homework_.Complete > 99.999) {
    // The threshold leaves room for rounding in the percentage: 99.9995 counts as finished, 99.99
    // still offers to continue.
    fix->SetText("完成");
    fix->SetUserData("wrongbookhomework_finish");
  } else {
    fix->SetText("继续做题");
    fix->SetUserData("wrongbookhomework_continue");
  }
}

void WrongbookBars::ShowFixBar(bool show, const PracticeItemInfo* current) {
  CTabLayoutUI* tab = BottomTab(frame_);
  if (tab == nullptr) return;
  tab->SelectItem(show ? 1 : 0);
  CControlUI* fix = frame_.PaintManager().FindControl("BtnFix");
  // Judging needs the correction list itself, not a detail view, and a current item. A missing
  // button does not stop it: the answer notice is still sent, only the button's text and user data
  // are skipped.
  if (show && open_.wrongbookMode && !open_.wrongbookDetail && current != nullptr) {
    double total = 0;
    double maximum = 0;
    CTblOpr::getSectionScoreTotals(current->PaperID, current->SecID, total, maximum, tables_.HomeworkTables());
    const bool correct = WrongbookUtil::CorrectionPasses(current->Category, total, maximum);
    VEK_LOG(LOG_INFO, "check correct or not -> %.2lf - %.2lf", total, maximum);
    openers_.ShowWrongbookFixResp(frame_.GetHWND(), correct ? 1 : 0);
    if (fix != nullptr) {
      fix->SetText(correct ? "下一题" : "订 正");
      fix->SetUserData(correct ? "next" : "fix");
      fix->SetEnabled(true);
    }
  }
  // A detail view never enters the block above, so its button is only hidden here and keeps its
  // text and user data.
  if (show && open_.wrongbookDetail && open_.requestNumber == 1 && fix != nullptr) fix->SetVisible(false);
}

void WrongbookBars::ShowAfterResult(bool canShowAnswer, const PracticeItemInfo* current) {
  UpdateEntry(canShowAnswer);
  if (open_.wrongbookMode) ShowFixBar(true, current);
  ShowHomeworkBar(true);
}

void WrongbookBars::StartCheck(const std::shared_ptr<bool>& alive, const JobServices::Requests& requests) {
  // The callback captures this object by raw pointer, so the caller's token has to turn false
  // before the object goes; alive_ is not used for this request. A new result replaces the whole
  // list, it does not add to it.
  WrongbookUtil::CheckMistakeForWindow(requests, frame_.GetHWND(), alive, open_.pubNo,
                                       [this](const std::vector<CString>& ids) { candidates_ = ids; });
}

// The early returns leave the candidates in place, so a later call can still use them. A call that
// gets as far as the comparison clears them, and the entry then stays quiet until new candidates
// are set.
void WrongbookBars::UpdateEntry(bool canShowAnswer) {
  if (rows_.GetCurrentUserInfo().mistake_support == 0 || open_.wrongbookMode || review_.load() ||
      !canShowAnswer) {
    return;
  }
  ResourceDetailRow detail;
  CResourceDetailTable::getRowByPubNo(open_.pubNo, &detail, "", false, "");
  if ((detail.Type == "4" || detail.Type == "5") && homework_.FirstColumnID != "103") {
    tag_HomeworkItem homework;
    // The homework is loaded anew, so the completion tested is the stored one and not the value in
    // homework_.
    HomeworkList::LoadHomework(open_.homeworkId, homework);
    const double completion = open_.HasHomework() ? homework.Complete : detail.CompleteRate;
    // Only a paper finished during this window goes on: 100 with completeAtOpening_ false passes,
    // while 99.5, or 100 already reached at opening, returns with the candidates kept.
    if (!(completion >= 99.9999 && !completeAtOpening_)) return;
  }
  const std::vector<CString> wrong = CTblOpr::getWeakItems(open_.pubNo, open_.HasHomework());
  const bool any = std::any_of(wrong.begin(), wrong.end(), [this](const CString& id) {
    return std::find(candidates_.begin(), candidates_.end(), id) != candidates_.end();
  });
  if (any) {
    if (homework_.FirstColumnID == "103") {
      openers_.ShowWrongbookToast(frame_.GetHWND(), 0);
    } else if (CControlUI* button = frame_.PaintManager().FindControl("BtnWrongbook")) {
      button->SetVisible(true);
      HWND self = frame_.GetHWND();
      std::weak_ptr<bool> alive = alive_;
      CMessageWindow::PostDelayed(self, 500, [this, self, alive] {
        // Half a second later the window may be gone, so the token and the handle are checked
        // before frame_ is used, and the button is looked up again instead of being kept as a
        // pointer.
        if (alive.expired() || !*alive.lock() || !::IsWindow(self)) return;
        if (CControlUI* anchor = frame_.PaintManager().FindControl("BtnWrongbook")) {
          openers_.ShowWrongbookTip(self, anchor->GetPos());
        }
      });
    }
  }
  candidates_.clear();
}
