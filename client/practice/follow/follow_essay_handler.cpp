/*
 * Builds a prose text inside one rich edit and shows progress by recolouring character ranges of
 * it. AddSentence appends a text and records where it landed; SelectSentence, BeginRun and
 * ColourSentence later colour by those recorded ranges, so whatever changes the text has to
 * rebuild them, as ShowTranslations does. Attach comes first, since the edit it creates is what
 * the other methods write to. SetTitle replaces the whole content and therefore has to run before
 * the sentences are added.
 */
#include "client/practice/follow/follow_essay_handler.h"

#include <string>

#include "client/core/utf16_units.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

DWORD Opaque(DWORD rgb) { return 0xFF000000u | rgb; }

}  // namespace

// The workers are stopped here and not left to the base destructor, because this class's own
// members are destroyed as soon as this body ends.
CFollowEssayHander::~CFollowEssayHander() { StopWorkers(); }

void CFollowEssayHander::Attach(CContainerUI* container) {
  if (container == nullptr || m_edit != nullptr) return;
  m_edit = new CRichEditUI;
  m_edit->SetAttribute("readonly", "true");
  m_edit->SetAttribute("vscrollbar", "true");
  m_edit->SetAttribute("autovscroll", "true");
  m_edit->SetAttribute("textcolor", "#ffcccccc");
  m_edit->SetAttribute("font", "4");
  m_edit->SetAttribute("mouse", "true");
  m_edit->SetAttribute("inset", "0,0,20,0");
  m_edit->SetAttribute("autoshowscroll", "true");
  m_edit->SetAttribute("enable", "false");
  ApplyFollowScrollBar(m_edit);
  container->Add(m_edit);
  m_sentences.clear();
  CFollowBaseHandler::Attach(container);
}

int CFollowEssayHander::SetTitle(const CString& text) {
  // Stored before the early return, since ShowTranslations hands it in again when it rebuilds the
  // text.
  m_title = text;
  if (m_edit == nullptr || text.IsEmpty()) return 0;
  m_edit->SetText((std::string(text.GetString()) + "\r\r").c_str());
  m_edit->SetTextColor(Opaque(kDark));
  return 1;
}

int CFollowEssayHander::AddSentence(int id, const CString& /*role*/, const CString& text, const CString& translation,
                                    int durationMs) {
  if (m_edit == nullptr) return 0;
  auto sentence = std::make_shared<EssaySentence>();
  sentence->id = id;
  sentence->text = text;
  sentence->translation = translation;
  sentence->edit = m_edit;
  sentence->durationMs = durationMs;
  AppendSentence(sentence);
  m_sentences.push_back(sentence);
  return 1;
}

void CFollowEssayHander::AppendSentence(const std::shared_ptr<EssaySentence>& sentence) {
  // The range is measured on the edit before and after the append instead of being computed from
  // the string: if the title and its breaks fill 4 units, a sentence of 10 units gets [4, 14).
  sentence->textStart = m_edit->GetTextLength();
  m_edit->AppendText(sentence->text.GetString());
  sentence->textEnd = m_edit->GetTextLength();
  ColourRangeOf(sentence->textStart, sentence->textEnd, kDark);
  if (!IsShowTranslation()) return;
  // The sentence joins the queue before the test for "\r", so the one that closes a paragraph has
  // its own translation written along with the earlier ones.
  m_pending.push_back(sentence);
  if (std::string(sentence->text.GetString()).find('\r') != std::string::npos) {
    AppendParagraphTranslations();
    m_pending.clear();
  }
}

void CFollowEssayHander::AppendParagraphTranslations() {
  for (std::size_t i = 0; i < m_pending.size(); ++i) {
    EssaySentence& s = *m_pending[i];
    s.translationStart = m_edit->GetTextLength();
    std::string line;
    if (i == 0) {
      // As many blanks as the paragraph's first sentence begins with (its last character aside).
      const std::string text = m_pending.front()->text.GetString();
      // "  Hi" gives two blanks; a text of three blanks also gives two.
      for (std::size_t k = 0; k + 1 < text.size() && text[k] == ' '; ++k) line += ' ';
    }
    line += s.translation.GetString();
    if (i + 1 == m_pending.size()) line += "\r";
    m_edit->AppendText(line.c_str());
    s.translationEnd = m_edit->GetTextLength();
  }
}

void CFollowEssayHander::ColourRangeOf(long start, long end, DWORD colour) {
  m_edit->SetSel(start, end);
  m_edit->SetSelectionColor(Opaque(colour));
}

void CFollowEssayHander::ColourRange(const EssaySentence& s, DWORD colour, long from, long to) {
  if (s.edit == nullptr) return;
  const long start = from < 0 ? s.textStart : s.textStart + from;
  const long length = Utf16Units(s.text.GetString());
  // Offsets count from the sentence's start: with textStart 40, from 3 and to 8 colour [43, 48). A
  // negative to, or one at or past the length, ends at textEnd.
  const long end = (to < 0 || to >= length) ? s.textEnd : s.textStart + to;
  s.edit->SetSel(start, end);
  s.edit->SetSelectionColor(Opaque(colour));
}

void CFollowEssayHander::ColourTranslation(const EssaySentence& s, DWORD colour) {
  if (s.edit == nullptr || s.translationEnd <= s.translationStart) return;
  s.edit->SetSel(s.translationStart, s.translationEnd);
  s.edit->SetSelectionColor(Opaque(colour));
}

void CFollowEssayHander::SelectSentence(int id) {
  // Time events bring the same id again and again while a sentence is spoken; only a change of
  // sentence recolours anything.
  if (m_edit == nullptr || id == m_currentId) return;
  if (!SelectRow(m_sentences, id)) return;
  const bool translations = IsShowTranslation();
  // The previous index is -1 for the first sentence of a run, which then has nothing to turn
  // light.
  if (m_previousIndex >= 0 && m_previousIndex < static_cast<int>(m_sentences.size())) {
    const EssaySentence& previous = *m_sentences[static_cast<std::size_t>(m_previousIndex)];
    ColourRange(previous, kLight, -1, -1);
    if (translations) ColourTranslation(previous, kLight);
  }
  const EssaySentence& current = *m_sentences[static_cast<std::size_t>(m_currentIndex)];
  ColourRange(current, kDark, -1, -1);
  if (translations) ColourTranslation(current, kDark);
  // In view: the selection's line is scrolled into sight (what focusing the text services does).
  m_edit->SetSel(current.textStart, current.textEnd);
  m_edit->ScrollCaretIntoView();
}

void CFollowEssayHander::BeginRun(Task onReady, bool withCountDown) {
  // Without this reset, a run starting with the sentence that was selected last would be taken for
  // no change in SelectSentence and stay light.
  m_currentId = m_previousIndex = m_currentIndex = -1;
  if (m_edit != nullptr) {
    m_edit->SetScrollPos(SIZE{0, 0});
    const bool translations = IsShowTranslation();
    for (const auto& s : m_sentences) {
      ColourRange(*s, kLight, -1, -1);
      if (translations) ColourTranslation(*s, kLight);
    }
  }
  CFollowBaseHandler::BeginRun(std::move(onReady), withCountDown);
}

void CFollowEssayHander::EndRun() { CFollowBaseHandler::EndRun(); }

void CFollowEssayHander::ShowTranslations(bool show) {
  SetShowTranslation(show);
  if (m_edit == nullptr) return;
  m_edit->SetText("");
  // Sentences still waiting from the earlier build are dropped, as the loop below queues them
  // again and their translations would otherwise appear twice.
  m_pending.clear();
  SetTitle(m_title);
  for (const auto& s : m_sentences) {
    // An empty range makes ColourTranslation skip the sentence until a translation has really been
    // written.
    s->translationStart = s->translationEnd = 0;
    AppendSentence(s);
  }
}

void CFollowEssayHander::ColourSentence(int id, DWORD colour, long from, long to) {
  for (const auto& s : m_sentences) {
    if (s->id == id) ColourRange(*s, colour, from, to);
  }
}
