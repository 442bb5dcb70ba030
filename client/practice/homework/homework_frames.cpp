/*
 * Hands each homework window's maker the run-wide objects it needs, so that a window can later be
 * made through the frame makers without its opener having to supply them.
 */
#include "client/practice/homework/homework_frames.h"

#include "client/practice/homework/classroom_main_frame.h"
#include "client/practice/homework/homework_fail_frame.h"
#include "client/practice/homework/homework_feedback_frame.h"
#include "client/practice/homework/homework_home_page.h"
#include "client/practice/homework/limit_time_tip_frame.h"

void RegisterHomeworkFrames(FrameMakers& makers, const MainFrameFeeds& feeds, const JobServices& services,
                            CHomeworkTime& homeworkTime, const WordStructStore& words,
                            const WindowOpeners& openers, ListenClassState& classroom) {
  // The home page takes just the dub data of the feeds, the classroom window the whole record.
  CHomeworkHomePageFrame::RegisterMaker(makers, services, feeds.dubs, words, openers);
  CHomeworkFailFrame::RegisterMaker(makers, services, homeworkTime, openers);
  CHomeworkFeedbackFrame::RegisterMaker(makers, openers, services.requests);
  CLimitTimeTipFrame::RegisterMaker(makers);
  CClassroomMainFrame::RegisterMaker(makers, feeds, services, openers, classroom);
}
