#pragma once
// The privacy window (opened by WindowOpeners::ShowPrivacy): the service's privacy policy
// ("PrivacyInfoWnd.xml") or the registration privacy terms (any other layout) in an embedded
// browser, with the student's answer as the modal result: "btnConfirm" ends it with 1 (accepted),
// "btnClose" with 0; "btnCancel" ends it with 0 too unless a confirmation is required, when it
// only shows the notice "LbConfirm". The object deletes itself when its window is gone.
#include <string>

#include "client/core/program_config.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CPrivacyWnd : public FrameSkeleton {
 public:
  // The layout file is "Layout\Privacy\" + layout name. The run's configuration (which outlives
  // the window) chooses the pages' host: its service address and test switch.
  CPrivacyWnd(const std::string& layoutName, int confirmRequired, const ProgramConfigRecord& config);

  const std::string& LayoutName() const { return layoutName_; }
  int ConfirmRequired() const { return confirmRequired_; }
  // The page the window loads for its layout (privacy policy or registration terms).
  CString PageUrl() const;

  // Registers the frame class in the registry handed (the layout name and the confirmation flag, as
  // ShowPrivacy hands them over), over the run's configuration.
  static void RegisterMaker(FrameMakers& makers, const ProgramConfigRecord& config);

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "NorvPrivacyWnd"; }
  const char* LayoutFile() const override { return layoutFile_.c_str(); }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  std::string layoutName_;
  std::string layoutFile_;
  int confirmRequired_ = 0;
  const ProgramConfigRecord& config_;
  DuiLib::CControlUI* close_ = nullptr;
  DuiLib::CControlUI* confirm_ = nullptr;
  DuiLib::CControlUI* cancel_ = nullptr;
};
