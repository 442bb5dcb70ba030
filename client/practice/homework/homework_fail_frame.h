#pragma once
// CHomeworkFailFrame: the notice over a practice window when a finished homework's score stays
// below the teacher's pass line ("HomeworkFailFrame", "Layout\Homework\HomeworkFail.xml"; maker
// "CHomeworkFailFrame" with the pass line as a fraction and the homework id). "LblMsg"'s layout
// text is the format of the pass line in percent. "BtnPrac" ends the homework's use timing,
// synchronises its paper scores under the loading window and asks the main window for the
// homework's home page (1256); "BtnClose" only closes. The window factory decides when it shows.
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class CHomeworkTime;

class CHomeworkFailFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "HomeworkFailFrame";
  // The services are the run's (the score synchronisation's word-score adjustment); a notice over
  // the run's homework use-time keeper (which outlives it); the openers those of its loading
  // window (its synchronisation job copies them).
  CHomeworkFailFrame(double passLine, const JobServices& services, CHomeworkTime& homeworkTime,
                     const WindowOpeners& openers)
      : m_homeworkTime(homeworkTime), m_passLine(passLine), m_services(services), m_openers(openers) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, CHomeworkTime& homeworkTime,
                            const WindowOpeners& openers);
  void SetHomeworkId(const CString& homeworkId) { m_homeworkId = homeworkId; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Homework\\HomeworkFail.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void Practise();

  CString m_homeworkId;
  CHomeworkTime& m_homeworkTime;
  double m_passLine = 0;
  const JobServices m_services;
  const WindowOpeners m_openers;
};
