// The study page's navigation and homework rules: leaving the page, the challenge (the practice
// page of the same text), the related papers' action items and their last scores, and in a
// sentence homework the next sentence and the submission. Every page is asked for with a heap
// request posted to the main window (PostPageRequest), which opens it and closes this page when
// the request says so.
#include <memory>

#include "client/core/choose_scores.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/db/homework_practice_state.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_util.h"
#include "client/practice/follow/follow_frame.h"
#include "client/scoring/file_score_engine.h"
#include "client/server/homework_list_load.h"
#include "client/score_sync/score_utils.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

namespace follow_navigation {
namespace {

// Decides nothing for its callers: OnChallenge and OnNextOrSubmit return by themselves after the
// warning.
void Warn(const WindowOpeners& openers, HWND window, const char* text) {
  openers.ShowWarning(window, 0, text, 3000, -1, 100);
}

// Hands the page's place on screen to the openers. Without a window, or when GetWindowRect fails,
// nothing is noted, so the zeroed rc does not replace a real place.
void RememberPageRect(const WindowOpeners& openers, HWND window) {
  RECT rc{};
  if (window != nullptr && ::GetWindowRect(window, &rc)) openers.NotePageRect(rc);
}

// The request that opens a related paper's page from this one.
std::unique_ptr<MainWndMsgParam> RelatedPaperRequest(const CString& paper, const CString& homeworkId) {
  // The homework id travels in name and the paper number in id, the same pairing as in the other
  // requests of this code. The caller owns the result and may still add to it before posting, as
  // OnLastScore does with option1.
  auto r = std::make_unique<MainWndMsgParam>();
  r->recreate = true;
  r->name = homeworkId;
  r->id = paper;
  r->closeCurrent = true;
  r->sourceTitle = CFollowFrameWnd::WindowTitle();
  return r;
}

}  // namespace
}  // namespace follow_navigation

using namespace follow_navigation;

// Leaves the page by one of three ways: a homework goes back to the main window, a text with sub
// papers to the text list, another text to the unit's list. Refusing the question keeps the page
// as it is.
void CFollowFrameWnd::ExitStudy() {
  // A homework that is not done sentence by sentence, and study without homework, leave without a
  // question. The answer 0 stays on the page; any other value goes on.
  if (IsHomework() && HomeworkList::GetHomework(m_homeworkId).PerSentence) {
    // The progress is kept: every accepted sentence score is stored, the next opening shows them.
    if (m_openers.ShowConfirm(m_hWnd, "{g 1}确定退出分句练习? 退出将保存进度\n下次可继续练习{/g}", "确定", "取消", 0, 1,
                               0) == 0) {
      return;
    }
  }
  // Noted before anything is posted, while this window still exists to be measured.
  RememberPageRect(m_openers, m_hWnd);
  // A homework leaves with a plain message that carries no request, so its branch has to return
  // before the list request is built.
  if (IsHomework()) {
    const HWND main = m_openers.MainWindow();
    if (main != nullptr) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
    return;
  }
  auto r = std::make_unique<MainWndMsgParam>();
  r->id = m_paperId;
  r->name = m_homeworkId;
  r->closeCurrent = true;
  PostPageRequest(m_openers.MainWindow(),
                  CResourceDetailTable::hasSubPapers(m_paperId) ? WM_OPEN_TEXT_LIST : WM_OPEN_FOLLOW_LIST,
                  std::move(r));
}

// Opens the practice page of the same text unless the homework forbids another go. Both refusals
// come before the request is built, so a refused click leaves this page open.
void CFollowFrameWnd::OnChallenge() {
  if (CTblOpr::getHomeworkExam(m_homeworkId)) {
    tag_HomeworkItem homework;
    HomeworkList::LoadHomework(m_homeworkId, homework);
    // Complete is a floating percentage, so "done" is tested as above 99.9999 instead of equal to
    // 100: 100 is refused, 99.5 may still practise.
    if (homework.Complete > 99.9999) {
      Warn(m_openers, m_hWnd, "不可重复练习哦");
      return;
    }
  }
  // Stands outside the exam branch because the overtime lock holds for a homework of either kind.
  if (HomeworkList::IsOvertimeLocked(m_homeworkId)) {
    Warn(m_openers, m_hWnd, "作业已经补交, 不可重复练习");
    return;
  }
  RememberPageRect(m_openers, m_hWnd);
  auto r = std::make_unique<MainWndMsgParam>();
  r->id = m_paperId;
  r->name = m_homeworkId;
  r->closeCurrent = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_ITEM, std::move(r));
}

// Gets a paper's files in place by one of two ways and tells the caller which one was taken.
// Acquired comes from the download manager, Ready from the retry loop. OnAction treats both alike,
// while OnLastScore synchronises scores itself after Acquired.
CFollowFrameWnd::PaperReadiness CFollowFrameWnd::MakePaperReady(const CString& paper) {
  if (CResourceDetailTable::isFollowSpecial(ResourceRows::Of(m_services).GetCurrentUserInfo().ResID, paper)) {
    // A sentence-by-sentence paper of the new structure: acquired by the paper download manager.
    if (GetPaperDownloadMgr().Acquire(m_hWnd, paper, 4, "", "", {}, m_services, m_openers) == 0) {
      return PaperReadiness::NotReady;
    }
    return PaperReadiness::Acquired;
  }
  return CPaperUtil::AskRetryOnFailure(m_hWnd, paper, true, m_services, m_openers) ? PaperReadiness::Ready
                                                                                  : PaperReadiness::NotReady;
}

// Opens a related paper, or this page's own paper when the button carries no number. The type is
// checked before MakePaperReady so that nothing is downloaded for a paper no page here would take.
void CFollowFrameWnd::OnAction(const CString& data) {
  const CString paper = data.IsEmpty() ? m_paperId : data;
  const CString type = CResourceDetailTable::getPaperType(paper);
  if (type != "4" && type != "9") return;
  if (MakePaperReady(paper) == PaperReadiness::NotReady) return;
  PostPageRequest(m_openers.MainWindow(), type == "4" ? WM_OPEN_PRACTICE_ITEM : WM_OPEN_FOLLOW_ITEM,
                  RelatedPaperRequest(paper, m_homeworkId));
}

void CFollowFrameWnd::OnLastScore(const CString& data) {
  const CString paper = data.IsEmpty() ? m_paperId : data;
  // The last score is the service's: the local scores outside homework make way for it.
  CTblOpr::clearPaperScoresByPubNo(paper, CString(), m_services.tables.HomeworkTables());
  // Has to follow the clearing above: in the other order the clearing would also wipe the scores
  // just synchronised.
  const PaperReadiness ready = MakePaperReady(paper);
  if (ready == PaperReadiness::NotReady) return;
  // Scores are fetched here for an acquired paper and not for a Ready one. Any result but 0 stops
  // before a page is asked for.
  if (ready == PaperReadiness::Acquired &&
      ChooseScores::SyncScore(m_hWnd, paper, CString(), m_services, m_openers) != 0) {
    return;
  }
  const CString type = CResourceDetailTable::getPaperType(paper);
  std::unique_ptr<MainWndMsgParam> r = RelatedPaperRequest(paper, m_homeworkId);
  // OnAction posts the same message for a paper of type 4; option1 is what marks this request as
  // one for the last score.
  r->option1 = true;
  if (type == "4") {
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_PRACTICE_ITEM, std::move(r));
  } else if (type == "9") {
    auto extra = std::make_unique<MainWndMsgExtra>();
    extra->text = WindowTitle();
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_RESULT, std::move(r), std::move(extra));
  }
}

// Adds one row of buttons per related paper. The list is not emptied first, so this is meant to
// run once per page; a second call would append the rows again.
void CFollowFrameWnd::BuildActionButtons() {
  auto* list = dynamic_cast<CContainerUI*>(m_pm.FindControl("HorActionList"));
  if (list == nullptr) return;
  std::vector<ResourceDetailRow> rows;
  if (m_resource.ParentID.IsEmpty()) {
    // A text of no group has no related papers but itself (every paper without a group shares
    // the empty parent).
    ResourceDetailRow own;
    // The own row is taken when exactly one is found; otherwise rows stays empty and no button
    // appears.
    if (CResourceDetailTable::getRowByPubNo(m_paperId, &own, CString(), true, CString()) == 1) rows.push_back(own);
  } else {
    CResourceDetailTable::getSiblingRows(rows, m_paperId);
  }
  CDialogBuilderCallbackEx callback;
  for (const ResourceDetailRow& row : rows) {
    CDialogBuilder builder;
    CControlUI* item = builder.Create("Layout\\Follow\\FollowFrameActionBtn.xml", nullptr, &callback, &m_pm, nullptr);
    if (item == nullptr) continue;
    // The lookup is limited to the new item because the rows come from one layout and share their
    // control names.
    auto sub = [&](const char* name) { return m_pm.FindSubControlByName(item, name); };
    if (CControlUI* action = sub("BtnAction")) {
      if (row.Type == "4") action->SetText("朗读");
      if (row.Type == "9") action->SetText("逐句跟读");
      // The paper number kept here is the data that OnAction and OnLastScore expect.
      action->SetUserData(row.PaperPubNo.GetString());
    }
    if (CControlUI* last = sub("BtnLastScore")) last->SetUserData(row.PaperPubNo.GetString());
    // A score is shown for a finished paper and rounded to whole points, so an average of 86.6
    // reads 87. An unfinished paper has its score area hidden.
    if (row.CompleteRate > 99.9999) {
      CString text;
      text.Format("上次成绩：%.0lf分", row.AvgPoint);
      if (CControlUI* label = sub("LblScore")) label->SetText(text.GetString());
      ControlDisplay::SetStarIcons(sub("HorStarLayout"), row.AvgPoint);
    } else if (CControlUI* score = sub("LyScore")) {
      score->SetVisible(false);
    }
    list->Add(item);
  }
}

// Puts the page into the sentence mode for a homework and swaps the bottom bar. Each control is
// checked before use, so a layout without one of them skips that step and the rest still happens.
void CFollowFrameWnd::ShowHomeworkBottom() {
  if (auto* each = dynamic_cast<COptionUI*>(m_pm.FindControl("OpEach"))) each->Selected(true);
  ShowEachMode();
  if (CControlUI* ori = m_pm.FindControl("OpOri")) ori->SetVisible(false);
  if (auto* tab = FindTabLayout("LyBottomBtn")) tab->SelectItem(1);
  if (CControlUI* space = m_pm.FindControl("CtrlTabSpace")) space->SetVisible(false);
  if (CControlUI* bottom = m_pm.FindControl("LyBottom")) bottom->SetFixedHeight(60);
}

// data is the word CFollowPractiseHandler::UpdateActionButton put on the button, "next" or
// "submit". Anything else does nothing.
void CFollowFrameWnd::OnNextOrSubmit(const CString& data) {
  if (data == "next") {
    FollowPractiseItemPtr item = m_practise->FindFirstUnscored();
    if (!item || item->item == nullptr) return;
    // Both act as clicks on the row's buttons: the model sentence of that row plays.
    if (m_sentence->HasPlayer() && m_sentence->IsPlaying()) {
      if (CControlUI* playing = m_pm.FindSubControlByName(item->item, "BtnPlaying_Practise")) playing->Activate();
    }
    if (CControlUI* play = m_pm.FindSubControlByName(item->item, "BtnPlay_Practise")) play->Activate();
    // The id is copied because the scroll runs 100 ms later. If the page closes in between, the
    // weak flag stops the call before this is touched.
    const int id = item->ItemID;
    std::weak_ptr<bool> alive = m_alive;
    CMessageWindow::PostDelayed(m_hWnd, 100, [this, alive, id] {
      if (auto a = alive.lock(); a && *a) m_practise->ScrollToSentence(id);
    });
    return;
  }
  if (data != "submit" || m_submitting) return;  // a submission already running takes no second one
  StopSentencePlayer();
  // Exam homework gets the question that warns of the single attempt; the steps after it are the
  // same for both.
  const tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
  const char* question = homework.Exam == 1 ? "{g 1}是否确定提交练习结果?\n本练习只能完成一次, 提交后将不能修改{/g}"
                                            : "{g 1}是否确定提交练习结果?{/g}";
  if (m_openers.ShowConfirm(m_hWnd, question, "确定", "取消", 0, 1, 0) != 1) return;
  const CString account = ResourceRows::Of(m_services).GetCurrentUserInfo().Account;
  // Sentence scores still waiting for upload hold the submission back. Nothing has changed at this
  // point, so the student can simply try again.
  if (CRecDataForUpload::countPending(account, m_homeworkId, false) > 0) {
    Warn(m_openers, m_hWnd, "分数上传中, 请稍后再试");
    return;
  }
  // Submit shows its loading window and runs the callback before it returns, so the flag covers
  // the whole submission. It is cleared after a failure too, which allows another try.
  m_submitting = true;
  std::weak_ptr<bool> alive = m_alive;
  m_practise->Submit(
      [this, alive] {
        if (auto a = alive.lock(); a && *a) OnSubmitted();
      },
      m_homeworkSerial);
  m_submitting = false;
}

// Runs after a successful submission or a saved redo and ends by asking for the result page. The
// refresh before it happens for a finished homework of several readings, not for a redo.
void CFollowFrameWnd::OnSubmitted() {
  if (!m_sentenceRedo && IsHomework()) {
    const tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
    // With PractiseCount 3, the second completion skips the refresh and the third runs it. A
    // homework of one reading skips it.
    if (homework.PractiseCount >= 2 && homework.CompleteCount >= homework.PractiseCount) {
      // Every reading is done: the practice state keeps this record while the text's scores and
      // the homework are fetched again.
      if (HomeworkPracticeState* practice = m_services.requests.homeworkPractice) practice->SetPractiseHomework(homework);
      const CString homeworkId = m_homeworkId;
      const CString paperId = m_paperId;
      // The job works on copies and does not hold this. It is started before ShowLoading because
      // its last step closes that window. CloseLoading gets 0 whatever the two fetches brought,
      // and the result page follows in any case.
      RunScoringJob("FollowStudyRefresh", [homeworkId, paperId, adjust = m_services.scores.adjustWordScores,
                                           openers = m_openers, requests = m_services.requests,
                                           tables = m_services.tables] {
        CScoreUtils(requests).SyncPaperScores(paperId, homeworkId, true, false, adjust, tables);
        HomeworkContext context;
        HomeworkList::RefreshHomework(requests, context, homeworkId);
        openers.CloseLoading(0);
      });
      m_openers.ShowLoading(m_hWnd, 0, 0);
    }
  }
  // closeCurrent is not set here, unlike in the other requests. option5 tells the result page
  // whether this was a redo of sentences.
  auto r = std::make_unique<MainWndMsgParam>();
  r->recreate = true;
  r->name = m_homeworkId;
  r->id = m_paperId;
  r->mode = 0;
  r->option5 = m_sentenceRedo;
  auto extra = std::make_unique<MainWndMsgExtra>();
  extra->text = ProductTexts::Name();
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_FOLLOW_RESULT, std::move(r), std::move(extra));
}
