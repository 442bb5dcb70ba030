#pragma once
// CWordListFrame ("WordListFrame"): the word list of one unit, the way into word practice. It
// shows the unit's words by catalog in two views (the words not mastered yet, every word), the
// mastered progress, each word's audio, translation (behind a prompt while "WordList"/"MaskTrans"
// says so) and favourite mark; a word's details open the detail window (1300); "练习" resumes the
// unit's saved practice (1297) or opens the practice settings.
//
// The words are a copy of the run's list store taken when the window is built; only the favourite
// marks follow later changes (RefreshFavourites). Alt+F4 closes only this window. The stores and
// the window openers are the run's, handed by the maker.
#include <map>
#include <memory>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/frame/frame_skeleton.h"
#include "client/practice/Word/word_handlers.h"

class FrameMakers;
class ControllerMakers;

class CWordListFrame : public FrameSkeleton {
 public:
  // Over the run's word stores and study context (which outlive it), with a copy of the openers
  // and of the request services its word requests go through.
  CWordListFrame(const CString& taskId, int unitId, WordStores& stores, const WindowOpeners& openers,
                 const CStudyContext& study, const JobServices::Requests& requests);
  ~CWordListFrame() override;
  DuiLib::LPCTSTR GetWindowClassName() const override { return "WordListFrame"; }

  // The catalogs copied again from the list store and every favourite option set from them.
  void RefreshFavourites();

  // The translation buttons show the translation (false: the prompt) by "MaskTrans".
  static bool TranslationsMasked();

 protected:
  const char* LayoutFile() const override { return "Layout\\Word\\WordList.xml"; }
  bool SysCloseClosesOnly() const override { return true; }
  void InitWindow() override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  // 1125: the played word's row goes back to idle.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  void BuildView(bool all);
  void UpdateCounts();
  // The not-mastered view, the all-mastered panel or the all view, by the view option.
  void ShowView();
  void MaskTranslations();
  void SetPlaying(int materialId);
  void SetRowPlaying(DuiLib::CControlUI* row, bool playing);
  void ToggleFavourite(DuiLib::CControlUI* option);
  void OpenDetail(int materialId);
  void StartPractice();
  // The resumed practice: the unit's words loaded behind the loading window, then 1297.
  void ResumePractice();
  DuiLib::CControlUI* Sub(DuiLib::CControlUI* parent, const char* name);

  WordStores& m_stores;
  const WindowOpeners m_openers;
  const JobServices::Requests m_requests;
  CWordListHandler m_handler;
  CString m_taskId;
  int m_unitId = 0;
  std::vector<WordPracData> m_allWords;
  std::vector<WordPracData> m_unmasteredWords;
  DuiLib::CContainerUI* m_notGraspView = nullptr;
  DuiLib::CContainerUI* m_allView = nullptr;
  DuiLib::CContainerUI* m_viewParent = nullptr;
  DuiLib::COptionUI* m_viewOption = nullptr;
  std::vector<DuiLib::CControlUI*> m_transButtons;
  std::map<int, DuiLib::CControlUI*> m_allRows;
  std::map<int, DuiLib::CControlUI*> m_notGraspRows;
};

// Registers the word module's windows with the window factory (the list window, the practice
// choice, settings and tip windows, the practice, detail and result windows) and its page
// controller, over the run's score services, word stores, window openers and study context and request services (which
//
// outlive them).
void RegisterWordFrames(FrameMakers& makers, ControllerMakers& controllers, const JobServices::Scores& scores, WordStores& stores,
                        const WindowOpeners& openers, const CStudyContext& study,
                        const JobServices::Requests& requests);
