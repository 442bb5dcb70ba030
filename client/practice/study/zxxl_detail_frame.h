#pragma once
// CZxxlDetailFrame ("ZxxlDetailFrame", "Layout\StudyCenter\ZxxlDetail.xml"): the special-training
// window of the remembered special-training grade. Three strips select the skill module
// ("LyOptionGrp", the grade's special-training columns of the study context), its topic columns
// ("FloatSortItems", from setcolumn) and, for the essay columns "8" and "11", the essay categories
// ("FloatSortItems_2"); below them the topic's practice sets ("LyList", one sort-list row a set,
// whose button opens the paper or read-write exam) or the essay list ("LyList2", the essay list
// controller on this window). The topic chosen last is kept per account, grade and module
// (Config "zxxl_last_col"). 1310 (a practice opened from here ended) reloads the grade's columns
// and rebuilds the header and the list.
#include <memory>

#include <string>

#include "client/core/job_services.h"
#include "client/core/study_context.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class CZxxlHandler;
class CEssayWndController;
class CFloatLayoutUI;
class WriteSharedData;

class CZxxlDetailFrame : public FrameSkeleton {
 public:
  // The essay column ids: their topics are essay categories.
  static bool IsEssayColumn(const CString& columnId) { return columnId == "8" || columnId == "11"; }

  // The services are the run's (the score synchronisation of an acquired paper); the openers a
  // copy of the run's (a read-write set's loading window opens through them).
  CZxxlDetailFrame(int module, const JobServices& services, CStudyContext& study, const WindowOpeners& openers,
                   WriteSharedData& writeShared);
  ~CZxxlDetailFrame() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return "ZxxlDetailFrame"; }
  // Registers the frame class "CZxxlDetailFrame" (the module number); each window gets a copy of
  // the services (kept by reference: the run's, which outlive the maker).
  static void RegisterMaker(FrameMakers& makers, const JobServices& services, CStudyContext& study,
                            const WindowOpeners& openers, WriteSharedData& writeShared);

  void SelectModule(const CString& id);
  void SelectColumn(const CString& columnId);
  void ShowWorks(const CString& columnId);
  void SelectEssayCategory(const CString& category);
  // The Config entry of the remembered topic of a module for the account (the signed-in account's
  // name, read from the run's session of the window's services).
  static CString RememberedColumnKey(const std::string& account, const CString& grade, const CString& module);

  int SelectedModule() const { return m_module; }
  const CString& SelectedColumn() const { return m_column; }
  CZxxlHandler* Handler() const { return m_handler.get(); }

 protected:
  const char* LayoutFile() const override { return "Layout\\StudyCenter\\ZxxlDetail.xml"; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void ShowHeader(const CString& id);
  void Refresh();
  // Empties a topic strip for new options (the ones it held are freed).
  void FillStrip(CFloatLayoutUI* strip);
  // Selects an option of the strip's current fill on the UI thread's next turn.
  void SelectLater(CFloatLayoutUI* strip, DuiLib::COptionUI* option);

  int m_module = 0;
  const JobServices m_services;
  const WindowOpeners m_openers;  // The run's window openers (the essay page's notices), handed by the maker.
  WriteSharedData& m_writeShared;  // The run's shared read-write record (a read-write set's exam), handed by the maker.
  DuiLib::CContainerUI* m_works = nullptr;
  DuiLib::CContainerUI* m_list = nullptr;
  DuiLib::CContainerUI* m_essayPage = nullptr;
  CFloatLayoutUI* m_columns = nullptr;
  CFloatLayoutUI* m_essayColumns = nullptr;
  CStudyContext& m_study;  // the run's, which outlives the window and its jobs
  std::shared_ptr<CZxxlHandler> m_handler;
  CString m_grade;
  CEssayWndController* m_essay = nullptr;
  CString m_moduleText;
  CString m_column;
  unsigned m_columnFills = 0;  // fills of the topic strip and of the essay-category strip
  unsigned m_essayFills = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
