#pragma once
// CFollowListFrame: the unit list of follow-reading ("FollowListFrame", "Layout\Follow\FollowListFrame.xml",
// title product + "-课文跟读", opened by 1203 with the unit's key, a paper of the unit, and the
// homework id). One row per text of the unit ("Layout\Follow\FollowListItem.xml"): its kind (essay
// or dialogue), name, "New" badge, introduction, and once complete its score and stars, else
// "未练习". The action downloads and unpacks the text's package (the modal download window, with
// the retry confirm loop), synchronises its scores and asks the main window for the study page
// (1202); the score or a star asks for the result page (1207). "CloseBtn" asks the main window to
// close its page windows (1228). The list stays open behind the pages it opens.
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/db/resource_tables.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CFollowListFrame : public FrameSkeleton {
 public:
  // The services are the run's (the score synchronisation of an opened text).
  CFollowListFrame(const CString& unitKey, const CString& homeworkId, const JobServices& services,
                   const WindowOpeners& openers);
  ~CFollowListFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "FollowListFrame"; }

  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers);
  static CString WindowTitle();
  // The text's star value: 5 above 94.99999, else whole fifths plus a half from 10 over.
  static double StarValue(double avgPoint);
  // The score template's "$point$": the share of the total point in percent, "0" without a total.
  static CString PointText(double point, double totalPoint);
  // Makes the text's package ready (download and unpack, retry loop), synchronises its scores and
  // posts the study page (action) or the result page; false when that stopped.
  bool OpenText(const CString& paper, bool resultPage);

 protected:
  const char* LayoutFile() const override { return "Layout\\Follow\\FollowListFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  void InitUnitList();
  bool FillItem(DuiLib::CControlUI* item, const ResourceDetailRow& row);

  CString m_unitKey;
  CString m_homeworkId;
  const JobServices m_services;
  const WindowOpeners m_openers;
};
