#pragma once
// CCcPaperFrame: the selection page of the grade-and-unit practice ("CcPaperFrame",
// "Layout\CcPaper\CcPaperFrame.xml", titled with the product name), opened by 1306 with a column
// key (the home page's column entries) or none (its check entry). Behind the modal loading
// window it fetches the units ("g/resource/unit/list") and, with a column key, the column's sets
// ("g/resource/set-list"); a failure warns and returns to the main window (1228). With a column
// key the grade view (page 1 of "TabMain"): one option per grade, the sets of the grade's units
// as tiles; without, the unit view (page 0): the current unit on "BtnUnit" (chosen with
// CCcSelectUnitFrame), its sets fetched without a loading window and shown in groups of
// consecutive sets of one column. A tile ("layout\CcPaper\PaperItem.xml") shows the set's name and
// its first score: stars when complete, else its completion or "未练习". Opening a set fetches its
// structure and its questions' scoring resources ("g/set/struct-v2", "g/set/ppr-res") behind the
// loading window, then asks for the practice page (1308), or for a set of column "7" acquires the
// full paper package and asks for the practice-mode window (1265).
//
// The data live in the run's store (CcPaperItemList, client/core/cc_paper_items.h) that the page's
// request services carry (JobServices::Requests::ccPaper): the fetches replace its lists whole
// under its lock on the worker, the page reads copies of them on the UI thread.
#include <memory>
#include <string>
#include <vector>

#include "client/core/cc_paper_items.h"
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;

using CcPaperSetPtr = std::shared_ptr<const CcPaperSet>;
using CcPaperUnitPtr = std::shared_ptr<const CcPaperUnit>;

// One column group of the unit view: consecutive sets of one column id.
struct CcPaperColumnGroup {
  CString columnName;  // the first set's
  std::vector<CcPaperSetPtr> sets;
};

// What a tile shows of its set's first score.
struct CcPaperTileState {
  int page = 1;     // 0 stars, 1 status text
  int stars = 0;    // the score rate the stars show (page 0)
  CString status;   // page 1
};

class CCcPaperFrame : public FrameSkeleton {
 public:
  // The services are the run's (the score synchronisation of an acquired paper).
  CCcPaperFrame(const CString& columnKey, const JobServices& services, const WindowOpeners& openers);
  ~CCcPaperFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "CcPaperFrame"; }

  static void RegisterMaker(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers);
  void Notify(DuiLib::TNotifyUI& msg) override;

  // ---- the page's views of the store's lists ---------------------------------------------------
  static std::vector<CString> GradeNames(const std::vector<CcPaperUnitPtr>& units);
  // The sets of the units of a grade (raw grade name), in set-list order.
  static std::vector<CcPaperSetPtr> SetsOfGrade(const std::vector<CcPaperUnitPtr>& units,
                                                const std::vector<CcPaperSetPtr>& sets, const CString& grade);
  static std::vector<CcPaperColumnGroup> ColumnGroups(const std::vector<CcPaperSetPtr>& sets);
  static CcPaperTileState TileState(const CcPaperSet& set);
  // "%s-%s" of the unit's grade name and name.
  static CString UnitTitle(const CcPaperUnit& unit);

  // ---- what the tests read and drive -----------------------------------------------------------
  std::int64_t CurrentUnit() const { return m_currentUnit; }
  const std::vector<DuiLib::CControlUI*>& Tiles() const { return m_tiles; }
  // The first load (posted at creation); the tests run it.
  void FirstLoad();
  // Opens a set by its id (the tiles' button).
  void OpenSet(const CString& setId);

 protected:
  const char* LayoutFile() const override { return "Layout\\CcPaper\\CcPaperFrame.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  // The unit chooser, modal: the chosen unit id or -1; tests stand in for it.
  virtual std::int64_t ChooseUnit(std::int64_t current);
  // The full paper package of a set of column "7" through the paper download manager (kind 4):
  // 0 when refused; tests stand in for it.
  virtual int AcquirePaper(const CString& setId);

 private:
  // The run's store of the services (an empty one when they carry none).
  const CcPaperItemList& Store() const { return CcPaperItemList::Of(m_services.requests.ccPaper); }
  void ShowGradeView();
  void OnGradeSelected(const CString& grade);
  void ShowUnitView();
  void MakeUnitCurrent(const CcPaperUnitPtr& unit);
  void FetchUnitSets();
  void FillMainList();
  DuiLib::CControlUI* AddTile(DuiLib::CContainerUI* box, const CcPaperSetPtr& set);
  void Hover(const CString& setId);
  DuiLib::CContainerUI* Container(const char* name);

  CString m_columnKey;
  const JobServices m_services;
  const WindowOpeners m_openers;
  bool m_byColumn = false;
  std::int64_t m_currentUnit = 0;
  std::vector<DuiLib::CControlUI*> m_tiles;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The frame makers of the grade-and-unit pages (selection and practice); the selection page gets
// the services, both pages a copy of the run's openers (kept by reference: the start-up sets them
// after the registration).
void RegisterCcPaperFrames(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers);
