#include "client/practice/homework/homework_frames.h"

#include "client/practice/homework/homework_fail_frame.h"
#include "client/practice/homework/homework_feedback_frame.h"
#include "client/practice/homework/homework_home_page.h"
#include "client/practice/homework/limit_time_tip_frame.h"

void RegisterHomeworkFrames() {
  CHomeworkHomePageFrame::RegisterMaker();
  CHomeworkFailFrame::RegisterMaker();
  CHomeworkFeedbackFrame::RegisterMaker();
  CLimitTimeTipFrame::RegisterMaker();
}
