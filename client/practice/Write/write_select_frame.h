#pragma once
// CWriteSelectFrame: one part of a read-write exam practised on its own ("NorvVekWriteSelect",
// "Layout\Write\WriteSelect.xml", rows "Layout\Write\WriteSelectItem.xml", product title +
// "-读写同步-大题选择", opened by the main window for 1252 with the request's origin text). The
// exam's combinations and compositions are listed by module (one group per module name, in the
// order of first appearance, combinations first), each with its state, score and two buttons:
// "BtnPratice" practises the part (1223 with the part as the shared selection key, or the
// composition window 1253), "BtnLastEffort" shows its last result (the report, 1226 with the
// follow-up 1230, value 8, or the composition's result). A button's user data names its part,
// "Comb<id>" or "Essay<id>".
#include <memory>
#include <string>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

class CWriteSelectFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "NorvVekWriteSelect";
  // The maker "CWriteSelectFrame" (argument: the origin text).
  // The maker keeps the run's openers and request services by reference and hands each window a
  // copy.
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const JobServices::Requests& requests,
                           WriteSharedData& shared);

  CWriteSelectFrame(const CString& origin, const WindowOpeners& openers, const JobServices::Requests& requests,
                    WriteSharedData& shared)
      : m_origin(origin), m_openers(openers), m_requests(requests), m_shared(shared) {}
  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }

  // One listed part.
  struct Part {
    CString group;
    CString name;
    CString data;  // the buttons' user data
    double completion = 0;
    double score = -1;    // below 0: no scored result
    double percent = -1;
  };
  // The exam's parts by group (combinations first, compositions without their exam row left out).
  static std::vector<Part> ListParts(const CString& examId);
  // The two buttons' texts, and whether the state button shows the star band.
  struct Buttons {
    CString state;
    CString action;
    bool stateEnabled = false;
    CString stars;  // the state button's background when scored
  };
  static Buttons ButtonsOf(const Part& part);

  void ShowPaper();
  void BuildPartList();
  // "BtnPratice" and "BtnLastEffort" with a button's user data.
  void PracticePart(const CString& data);
  void ShowPartResult(const CString& data);

  const CString& Origin() const { return m_origin; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Write\\WriteSelect.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override { ShowPaper(); }
  void OnClick(DuiLib::TNotifyUI& msg) override;

 private:
  // The exam loaded again behind the loading window over this window; a failure shows
  // "获取数据失败, 请重试". The code, or -1 when the window went while it waited.
  int LoadPartData(const CString& examId, bool viewLast);
  // A part's practice (the composition window, or the practice window for the combination) or
  // its last result (the composition's result, or the report).
  void OpenPart(const CString& data, bool result);

  CString m_origin;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  // The run's shared read-write record (which outlives the window).
  WriteSharedData& m_shared;
};
