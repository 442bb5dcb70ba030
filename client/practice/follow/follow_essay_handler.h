#pragma once
// CFollowEssayHander: the content handler of a prose text. The text stands in one read-only
// rich edit: the title, two line breaks, then the sentences one after another; with translations
// shown, the translations of a paragraph follow on one line once a sentence whose text holds a
// line break ("\r") has been added. Positions are UTF-16 units of the rich edit's text.
//
// Look: 0x333333 (dark grey) is the normal look and the current sentence's during a run;
// 0xCCCCCC (light grey) the other sentences' during a run. Switching translations rebuilds the
// whole text and the ranges with it. The texts go into the rich edit as plain text, never as
// markup.
#include <memory>
#include <vector>

#include "client/practice/follow/follow_base_handler.h"

namespace DuiLib {
class CRichEditUI;
}

struct EssaySentence {
  int id = 0;
  CString text;
  CString translation;
  DuiLib::CRichEditUI* edit = nullptr;
  long textStart = 0;  // [textStart, textEnd) in the rich edit
  long textEnd = 0;
  long translationStart = 0;
  long translationEnd = 0;
  int durationMs = 0;
};

class CFollowEssayHander : public CFollowBaseHandler {
 public:
  static constexpr DWORD kDark = 0x333333;
  static constexpr DWORD kLight = 0xCCCCCC;

  CFollowEssayHander() = default;
  ~CFollowEssayHander() override;

  void Attach(DuiLib::CContainerUI* container) override;
  void BeginRun(Task onReady, bool withCountDown) override;
  void EndRun() override;
  int SetTitle(const CString& text) override;
  int AddSentence(int id, const CString& role, const CString& text, const CString& translation, int durationMs) override;
  void SelectSentence(int id) override;
  void ShowTranslations(bool show) override;
  // Colours characters from..to (exclusive) of every sentence with the id; -1 means from its
  // start and to its end. colour is 0xRRGGBB.
  void ColourSentence(int id, DWORD colour, long from, long to);

  DuiLib::CRichEditUI* RichEdit() const { return m_edit; }
  const std::vector<std::shared_ptr<EssaySentence>>& Sentences() const { return m_sentences; }

 private:
  // Appends a sentence's text (and a finished paragraph's translations) at the end.
  void AppendSentence(const std::shared_ptr<EssaySentence>& sentence);
  void AppendParagraphTranslations();
  void ColourRange(const EssaySentence& sentence, DWORD colour, long from, long to);
  void ColourTranslation(const EssaySentence& sentence, DWORD colour);
  void ColourRangeOf(long start, long end, DWORD colour);

  DuiLib::CRichEditUI* m_edit = nullptr;
  std::vector<std::shared_ptr<EssaySentence>> m_sentences;
  std::vector<std::shared_ptr<EssaySentence>> m_pending;
};
