#pragma once
// CFollowDialogueHandler: the content handler of a dialogue. The dialogue is a vertical list:
// the title, then one row per sentence with a round role head (the role's first character,
// white on the role's colour) and beside it the sentence over its translation. Each role keeps
// its head colour through the dialogue (RoleHeadPool: six colours, then again from the first).
//
// During a run the current row grows (bigger head, bigger and darker text) while the previous
// row shrinks back, and the list scrolls the current row to the middle, in 11 steps 25 ms apart
// that run on the handler's pool and change the controls on the UI thread. Texts are escaped for
// the kit's markup before they go into a row.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/practice/follow/follow_base_handler.h"

namespace DuiLib {
class CControlUI;
class CHorizontalLayoutUI;
class CLabelUI;
class CVerticalLayoutUI;
}  // namespace DuiLib

// The head picture of each role: six colours handed out in order, refilled when used up.
class RoleHeadPool {
 public:
  RoleHeadPool();
  // The role's head picture (a full path), taken from the queue the first time the role asks.
  CString HeadFor(const CString& role);

 private:
  void Refill();
  std::map<CString, CString> m_heads;
  std::deque<CString> m_queue;
};

struct DialogueRow {
  int id = 0;
  CString text;
  CString translation;
  CString role;
  DuiLib::CVerticalLayoutUI* list = nullptr;
  DuiLib::CHorizontalLayoutUI* row = nullptr;
  DuiLib::CLabelUI* head = nullptr;
  DuiLib::CControlUI* spacer = nullptr;
  DuiLib::CLabelUI* textControl = nullptr;
  DuiLib::CLabelUI* translationControl = nullptr;
  int durationMs = 0;
  float widthStep = 0;
  float heightStep = 0;
  float spacerStep = 0;
  float fontStep = 0;
  float colourStep = 0;
  int fontIndex = 2;    // 2..12
  int colourDigit = 3;  // 3..12: #333333 .. #cccccc
  CString headImage;
  CString smallHeadImage;
  // The text is marked up already (SetSentenceText: marked words) and goes in unescaped.
  bool textIsMarkup = false;

  // Builds the row's controls into the list.
  void Create(DuiLib::CVerticalLayoutUI* owner, int rowId, const CString& roleName, const CString& sentence,
              const CString& translated, const CString& head, int duration);
  void SetText();
  void SetTranslation();
  void SetHead(const CString& roleName);
  // Small, one line with ellipsis, the given colour; the translation shown only when asked.
  void ResetLook(int steps, int colour, bool showTranslation);
  // Step k (0..10) of growing (direction 0) or shrinking (direction 1).
  void Step(int direction, int k);
  // "{f n}{c #dddddd}text" with the row's font index and colour digit; plain text is escaped.
  std::string Format(const CString& value, bool markup = false) const;
};

class CFollowDialogueHandler : public CFollowBaseHandler {
 public:
  CFollowDialogueHandler() = default;
  ~CFollowDialogueHandler() override;

  void Attach(DuiLib::CContainerUI* container) override;
  void AppendTail() override;
  void BeginRun(Task onReady, bool withCountDown) override;
  void EndRun() override;
  int SetTitle(const CString& text) override;
  int AddSentence(int id, const CString& role, const CString& text, const CString& translation, int durationMs) override;
  void SelectSentence(int id) override;
  void ShowTranslations(bool show) override;
  // The row's text becomes the given marked-up text (the practice page's marked words).
  void SetSentenceText(int id, const CString& text);

  DuiLib::CVerticalLayoutUI* List() const { return m_list; }
  const std::vector<std::shared_ptr<DialogueRow>>& Rows() const { return m_rows; }

 private:
  // On a worker: the scroll preparation, 11 steps 25 ms apart, the final centring.
  void AnimateSelection(int previous, int current);
  void PrepareScroll(int current, int steps);
  void AnimationStep(int current, int previous, int k);
  void CentreRow(int current);
  void RestoreRows();
  int TargetTop(int current) const;
  bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(m_rows.size()); }

  DuiLib::CVerticalLayoutUI* m_list = nullptr;
  RoleHeadPool m_heads;
  std::vector<std::shared_ptr<DialogueRow>> m_rows;
  float m_scrollStep = 0;
  SIZE m_scrollStart{0, 0};
};
