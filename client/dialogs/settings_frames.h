#pragma once
// The practice-mode dialog (CEngineConfigFrame: online engine or the local engine host) and the
// colour dialog (CSettingFrameWnd: one of two colour schemes of the score marks). Both store their
// choice in the Config table on OK only.
#include "client/core/engine_choice_record.h"
#include "client/core/score_route_record.h"
#include "client/frame/frame_skeleton.h"

// The engine choice as both settings dialogs store it: the run's record, Config ("Engine",
// "Online") "1" or "0" at once, the scoring wait times re-applied, and for the local engine the
// engine host restarted; the run's score-while-recording switch (in route) follows the choice.
void StoreEngineChoice(EngineChoiceRecord& choice, bool online, ScoreRouteRecord* route);

class CEngineConfigFrame : public FrameSkeleton {
 public:
  // The run's engine choice and route record (the score services'), which outlive the dialog.
  CEngineConfigFrame(EngineChoiceRecord& choice, ScoreRouteRecord* route) : m_choice(choice), m_route(route) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return "EngineConfigFrame"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_EngineConfig.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  EngineChoiceRecord& m_choice;
  ScoreRouteRecord* m_route = nullptr;
  DuiLib::COptionUI* m_online = nullptr;
  DuiLib::COptionUI* m_local = nullptr;
};

class CSettingFrameWnd : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvVekSettingWnd"; }
  int StoredScheme() const { return m_stored; }
  int PendingScheme() const { return m_pending; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Assist\\Assist_Setting.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void ApplyScheme(int scheme);

  DuiLib::CButtonUI* m_sample1 = nullptr;
  DuiLib::CButtonUI* m_sample2 = nullptr;
  DuiLib::CControlUI* m_ok = nullptr;
  DuiLib::CControlUI* m_cancel = nullptr;
  DuiLib::CControlUI* m_textGood = nullptr;
  DuiLib::CControlUI* m_textNormal = nullptr;
  DuiLib::CControlUI* m_textBad = nullptr;
  DuiLib::CControlUI* m_colorGood = nullptr;
  DuiLib::CControlUI* m_colorNormal = nullptr;
  DuiLib::CControlUI* m_colorBad = nullptr;
  int m_stored = 1;
  int m_pending = 1;
};
