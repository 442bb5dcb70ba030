/*
 * Shows the time limit of one homework and closes with 1 on its button. The maker builds the frame
 * from the homework id; the texts are then computed from that homework's row.
 */
#include "client/practice/homework/limit_time_tip_frame.h"

#include "client/core/time_util.h"
#include "client/core/window_lookup.h"
#include "client/db/homework_list.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

void CLimitTimeTipFrame::RegisterMaker(FrameMakers& makers) {
  makers.Register("CLimitTimeTipFrame", [](const FrameArgs& args) {
    auto* frame = new CLimitTimeTipFrame(args.Get<CString>(0));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CLimitTimeTipFrame::InitTexts() {
  const tag_HomeworkItem homework = HomeworkList::GetHomework(m_homeworkId);
  const CString word = WindowLookup::IsStudyPlanOpen() ? "练习" : "作业";
  // Complete only picks the word; the time shown is the limit less the time used in either case,
  // so a limit of 600 with 150 used passes 450.
  const CString prefix = homework.Complete > 0.00001 ? "剩余" : "限定";
  SetControlText("LblLimit", CTimeUtil::FormatMinSec(homework.LimitTime - homework.UseTime).str());
  CString text;
  // The arguments fill the prefix first, then the work's name twice.
  text.Format("请在%s时间内完成%s，倒计时结束后%s将会被提交", prefix.GetString(), word.GetString(), word.GetString());
  SetControlText("LblMsg", text.str());
  text.Format("本%s为限时%s", word.GetString(), word.GetString());
  SetControlText("LblTitle", text.str());
  text.Format("开始做%s", word.GetString());
  SetControlText("BtnClose", text.str());
}

void CLimitTimeTipFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnClose") Close(1);
}
