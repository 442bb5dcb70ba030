#pragma once
// CWriteHomePageFrame: the first window of a read-write exam paper ("WriteHomePageFrame",
// "Layout\Write\WriteHomePage.xml", product title + "-读写同步-首页", opened by the main window
// for 1227 over its rectangle). Everything it shows comes from the windows' shared data, read
// once when the window is made: the paper's name and catalogue, its parts with their points, the
// homework's conditions, one button that starts, continues or repeats the practice, and the last
// score, which opens the report.
//
// Starting (or the last report) loads the paper's answers and scores behind the loading window
// on the pool; the window then asks the main window for the practice window (1223) or the report
// (1226 with the follow-up 1230, value 1), only while it still exists.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/practice/Write/write_page_data.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class ModuleTable;

class CWriteHomePageFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "WriteHomePageFrame";
  // The maker "CWriteHomePageFrame".
  // The maker keeps the run's openers and request services by reference and hands each window a
  // copy; the run's shared read-write record and module table (whose read-write module's caption
  // heads the catalogue line) it hands by reference.
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Requests& requests,
                           WriteSharedData& shared, const ModuleTable& modules);
  CWriteHomePageFrame(const WindowOpeners& openers, const JobServices::Requests& requests, WriteSharedData& shared,
                      const ModuleTable& modules)
      : m_openers(openers), m_requests(requests), m_shared(shared), m_modules(modules) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }

  // The steps of the window's filling, in this order.
  void RefreshPage();
  void LoadExamData();
  void ShowUnitInfo();
  void ShowHomeworkInfo();
  void ShowPracticeButton();
  void BuildCategoryList();

  // "BtnPractice": the paper's answers loaded, then the practice window asked for.
  void StartPractice();
  // "LbLastScore", "LbLastStar": the last complete attempt loaded, then its report.
  void OpenLastReport();

  // Done items of every part in percent (answered rows, compositions with text); 0 without items.
  static float ComputeCompletion(const std::vector<WriteNaviEntry>& parts);
  // The homework's conditions: status, deadline, limit, practise-once and publication words.
  static CString HomeworkInfoLine(int status, int expired, std::int64_t deadline, int limitSeconds, bool practiseOnce,
                                  int publicationMode);
  // The practice button's text and whether the last score shows (0 homework, else own practice).
  struct ButtonState {
    CString text;
    bool showLast = false;
    bool hideLast = false;  // the last score was hidden explicitly
  };
  static ButtonState PracticeButton(WriteMode mode, double completion, double lastScore, int status, int useTime,
                                    int limitTime);

  const std::vector<WriteNaviEntry>& Parts() const { return m_parts; }
  const CString& CatalogueLine() const { return m_catalogue; }
  double Completion() const { return m_completion; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Write\\WriteHomePage.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override { RefreshPage(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  // The load of the paper behind the loading window over this window; a failure shows
  // "获取数据失败, 请重试". The code, or -1 when the window went while it waited.
  int RunLoadTask(bool viewLast);
  DuiLib::CControlUI* Find(const char* name) { return m_pm.FindControl(name); }

  WriteMode m_mode = WriteMode::kOwnPractice;
  CString m_paperId;
  CString m_paperName;
  CString m_catalogue;
  CString m_teacherMessage;
  std::int64_t m_start = 0;
  std::int64_t m_deadline = 0;
  bool m_practiseOnce = false;
  int m_publicationMode = 0;
  double m_completion = 0;
  double m_lastScore = -1;
  double m_totalPoints = 0;
  double m_difficulty = -1;
  int m_status = 0;
  int m_expired = 0;
  int m_limitTime = 0;
  int m_useTime = 0;
  std::vector<WriteNaviEntry> m_parts;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  // The run's shared read-write record (which outlives the window).
  WriteSharedData& m_shared;
  const ModuleTable& m_modules;
};
