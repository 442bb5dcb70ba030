#pragma once
// CWriteResultItemFrame: the answer view of a read-write paper (maker "CWriteResultItemFrame",
// product title + "-读写同步-答案页", opened by the main window for 1224 with 1229 or 1288 as its
// follow-up): the practice window's pages with "common\read-write-answer.html" for the groups and
// the service's composition result page, nothing collected or saved; next stops at the last page.
// In correction mode it shows the outcome ("订正成功"/"订正失败" after 800 ms) with "BtnRevise"
// (another attempt: the practice window again) or "BtnNextMistake"; closing goes to the report or
// back to the tab (and its wrongbook once a correction went in).
#include "client/core/program_config.h"
#include "client/practice/Write/write_item_frame.h"

class FrameMakers;

class CWriteResultItemFrame : public CWriteItemFrame {
 public:
  static constexpr const char* kTitleSuffix = "-读写同步-答案页";
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const ProgramConfigRecord& config,
                            const JobServices::Requests& requests, WriteSharedData& shared);

  // The run's configuration (which outlives the window) chooses the composition result page's
  // host (its service address and test switch).
  CWriteResultItemFrame(const WindowOpeners& openers, const ProgramConfigRecord& config,
                        const JobServices::Requests& requests, WriteSharedData& shared)
      : CWriteItemFrame(openers, requests, shared), m_config(config) {
    m_paperName = "错题详情";
    m_reviewOnly = true;
  }

  void NextQuestion() override;
  void PrevQuestion() override;
  void OnNextClicked() override { NextQuestion(); }
  void OpenAnswerSheet() override;
  void ConfirmExit() override;

 protected:
  void OnWindowInit(DuiLib::TNotifyUI&) override;
  void UpdateLeftTime() override {}
  void OnResultAction() override;
  void SetTitleText() override;
  void ShowQuestion(const CString& questionId = CString(), int preOrder = -1, int order = 0) override;
  void ShowCompositionPart() override;
  void UpdateNextButton() override;

 private:
  const ProgramConfigRecord& m_config;
};
