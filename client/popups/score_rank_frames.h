#pragma once
// Two modal windows of the practice modules: the tip after a homework practice has been scored
// (beats the best score or not; closes itself after 3 s), and the excellent list of a homework
// or a study plan, loaded on a thread of its own.
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/server/study_plan.h"
#include "client/popups/score_rank_data.h"

class CScoreBestTipsFrame : public FrameSkeleton {
 public:
  static constexpr UINT_PTR kCloseTimer = 1022;
  CScoreBestTipsFrame(HWND owner, DuiLib::CControlUI* anchor, double score, bool better)
      : m_owner(owner), m_anchor(anchor), m_score(score), m_better(better) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "ScoreBestTipsFrame"; }
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}
  // The message for a score and the flag.
  static std::string MessageOf(double score, bool better);

 protected:
  const char* LayoutFile() const override { return "Layout\\ScoreBestTipsFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  HWND m_owner;
  DuiLib::CControlUI* m_anchor;
  double m_score;
  bool m_better;
};

class CScoreRankFrame : public FrameSkeleton {
 public:
  // A plan's list reads the plan from the run's study plan cache (plan mode only); the openers are
  // the run's (the loading window and the warning); the plan's list is asked for through the
  // request services (a copy; the load's thread copies them too), whose configuration's client
  // settings give the rank rate shown; the own entry is the run's signed-in session's account (the
  // session outlives the window and its load).
  CScoreRankFrame(std::string homeworkId, std::string planId, const SPCache& studyPlans,
                  const WindowOpeners& openers, const JobServices::Requests& requests, const SignedInSessionRecord& session);
  ~CScoreRankFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "ScoreRankFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

  // Starts the load on a thread of its own; with wait the thread closes the loading window
  // (after 500 ms) before the rows are filled.
  void StartLoad(bool wait);
  // On the UI thread: the rows, own entry first, or the empty page.
  void Fill(const std::vector<RankEntry>& list, const RankEntry& own);

  bool HomeworkMode() const { return m_homeworkMode; }
  bool PlanMode() const { return m_planMode; }

 protected:
  const char* LayoutFile() const override { return "Layout\\ScoreRankFrame.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnLink(DuiLib::TNotifyUI& msg) override;

 private:
  std::string m_homeworkId;
  std::string m_planId;
  bool m_homeworkMode;
  bool m_planMode;
  SPPlan m_plan;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  const SignedInSessionRecord& m_session;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The two loads, on the loading thread (a homework's own entry joins over the rank rate of the
// requests' configuration's client settings).
void LoadHomeworkRank(const JobServices::Requests& requests, const std::string& homeworkId,
                      std::vector<RankEntry>& list, RankEntry& own, const UserRow& account);
void LoadPlanRank(const JobServices::Requests& requests, const SPStruct& plan, std::vector<RankEntry>& list,
                  RankEntry& own, const UserRow& account);
