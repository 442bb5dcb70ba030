#pragma once
// CSymbolNaviFrame ("NorvVekSymbolNavi", "Layout\Symbol\SymbolNavi.xml", product title +
// "-音标练习-答题卡"): the answer card of one phonetic-symbol paper, read once when it opens. Its
// sections are header nodes of "TreeNavi" with a grid of the section's items under each (entry
// "<section>_<item>_<level>_<word>", level -1 for an item without a score); the summary shows the
// items left, or the stars once every item has a score. The ways back: to the practice window
// (its leave question, a chosen item), to the learning page, to the next paper, to the score rank
// and the wrong-answer book. When it closes, the map refreshes the paper's stars (1195).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "platform/mfc/cstring.h"

class FrameMakers;
class ResourceRows;

class CSymbolNaviFrame : public FrameSkeleton {
 public:
  static constexpr const char* kClassName = "NorvVekSymbolNavi";

  struct Item {
    int secId = 0;
    int itemId = 0;
    int level = -1;
    CString word;
  };
  struct Section {
    CString name;
    int secId = 0;
    std::map<int, Item> items;
  };
  // What the card shows of a paper: its items counted once each (answered when the stored score
  // is above -1), the score rate of all items when all are answered (-1 when there is no
  // maximum to divide by). The scores come from the score tables in use (homeworkTables: the
  // homework's).
  struct Card {
    CString paperName;
    std::map<int, Section> sections;
    int itemCount = 0;
    int answered = 0;
    bool allAnswered = false;
    float scoreRate = -1;
  };
  static Card ReadCard(const CString& publishNo, bool homeworkTables);
  // The publish number after this one ("%d" of its number + 1; "1" for a text that is no number).
  static CString NextPaper(const CString& publishNo);

  // homework id, publish number, the from-learning flag, the wrong-book candidates and the
  // just-completed flag of the open request, the run's window openers, the run's resource rows
  // (which outlive the card) and job services' tables.
  CSymbolNaviFrame(CString homeworkId, CString publishNo, bool fromLearning, std::vector<CString> candidates,
                   bool justCompleted, const WindowOpeners& openers, const ResourceRows& rows,
                   const JobServices::Tables& tables);
  ~CSymbolNaviFrame() override;
  // Registers the frame class "CSymbolNaviFrame" with those values; the maker keeps the run's
  // openers and rows by reference and hands each card a copy of the openers, the rows themselves
  // and a copy of the tables.
  static void RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const ResourceRows& rows,
                            const JobServices::Tables& tables);
  static CString WindowTitle();

  DuiLib::LPCTSTR GetWindowClassName() const override { return kClassName; }
  const Card& CardData() const { return m_card; }

 protected:
  const char* LayoutFile() const override { return "Layout\\Symbol\\SymbolNavi.xml"; }
  const std::vector<std::string>& ClientClasses() const override;
  void InitWindow() override;
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void BuildTree();
  void ShowWrongbookButton();
  void OpenPractice(unsigned followUp, std::uintptr_t followUpValue, bool closeQuestion);
  void OpenNextPaper();
  void LeaveToStudyPlanOrMain();
  DuiLib::CControlUI* Find(const char* name) { return m_pm.FindControl(name); }

  CString m_pubNo;
  CString m_homeworkId;
  bool m_fromLearning = false;
  std::vector<CString> m_candidates;
  bool m_justCompleted = false;
  Card m_card;
  const WindowOpeners m_openers;
  // The run's resource rows: the active item's mistake_support shows the wrongbook button.
  const ResourceRows& m_rows;
  const JobServices::Tables m_tables;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
