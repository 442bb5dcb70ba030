#pragma once
// CSymbolMapFrame ("SymbolMapFrame", "Layout\Symbol\SymbolMapFrame.xml"): the map of every
// phonetic-symbol paper, the common package's page "%s\common\phonogramMap.html" in "cefMap",
// drawn as a child of the main window in its tab area. Once the page has loaded (timer 1046) it
// gets the stars of every complete paper; SetPaperStar refreshes one paper when its answer card
// closes. A click on a paper reaches the main window through the page bridge (1185).
#include <atomic>
#include <memory>
#include <utility>

#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class ResourceRows;

class CSymbolMapFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "SymbolMapFrame";
  static constexpr UINT_PTR kTimerPageLoaded = 1046;

  // A map of the papers of the active row of the run's resource rows (which outlive it), its page
  // in the data folder given (the run's configuration's).
  CSymbolMapFrame(const ResourceRows& rows, CString dataFolder) : m_rows(rows), m_dataFolder(std::move(dataFolder)) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  // "phonogramSetStar" of every complete paper of the current account's type-6 rows.
  void SetAllStars();
  // "phonogramSetStar" of the one paper when it is complete; nothing otherwise.
  void SetPaperStar(const CString& publishNo);

 protected:
  const char* LayoutFile() const override { return "Layout\\Symbol\\SymbolMapFrame.xml"; }
  unsigned Routes() const override { return kSkeletonRoutes | kRouteTimer; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The page: a load, a script and whether the load has ended (tests record them).
  virtual void LoadPage(const CString& url);
  virtual void RunPageScript(const CString& script);
  virtual bool IsPageReady() const { return m_pageReady->load(); }

 private:
  void RunStars(const CString& list);

  const ResourceRows& m_rows;
  const CString m_dataFolder;
  DuiLib::CControlUI* m_map = nullptr;  // "cefMap"
  std::shared_ptr<std::atomic<bool>> m_pageReady = std::make_shared<std::atomic<bool>>(false);
};
