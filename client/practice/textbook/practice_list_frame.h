#pragma once
// CPracticeListFrame: the list window of one textbook unit in synchronised practice
// ("PracticeListFrame"). Each paper of the unit shows its module, name, "New" badge and progress
// (score and stars when complete, the completion rate, or "未练习"); its action button downloads the
// paper when needed, synchronises its scores and asks the main window to open it (1261). "BtnClose"
// asks the main window to close its page windows (1228).
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/core/window_openers_front.h"
#include "client/db/resource_tables.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class ControllerMakers;

class CPracticeListFrame : public FrameSkeleton {
 public:
  // The services are the run's (the score synchronisation of an opened paper), and so are the
  // window openers (the paper's download window and the retry question) and the study context
  // (the current resource a paper belongs to; it outlives the window).
  CPracticeListFrame(const CString& unitId, const JobServices& services, const WindowOpeners& openers,
                     const CStudyContext& study);
  ~CPracticeListFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "PracticeListFrame"; }

  // Fills the list with the unit's papers; a unit without rows leaves the list as it was.
  void FillList();
  // The action of a paper row: download (with the retry loop) or acquire, synchronise the
  // scores, then 1261. False when that stopped.
  bool OpenPaper(const CString& paperPubNo);
  // One list row from a unit row (the layout's "Score", "Star", "Action", stars ...).
  void FillRow(DuiLib::CControlUI* row, const ResourceDetailRow& unitRow);
  // The star rating of a score: whole fifths plus a half from 10 over.
  static double StarRating(double score);

 protected:
  const char* LayoutFile() const override { return "Layout\\Practice\\PracticeListFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  CString m_unitId;
  const JobServices m_services;
  const WindowOpeners m_openers;
  const CStudyContext& m_study;
  std::vector<ResourceDetailRow> m_rows;
  std::unique_ptr<DuiLib::CDialogBuilder> m_itemBuilder;
  DuiLib::CContainerUI* m_list = nullptr;
  DuiLib::CControlUI* m_unitName = nullptr;
};

// Registers the list window's frame maker (its windows get the services and the openers, which
// outlive the maker) and the practice module's page controller.
void RegisterPracticeFrames(FrameMakers& makers, ControllerMakers& controllers, const JobServices& services, const WindowOpeners& openers,
                            const CStudyContext& study);
