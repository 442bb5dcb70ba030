// CWordPracFrame: spelling questions (types 16 and 18): one letter box per letter of the answer,
// the other characters fixed labels; the caret moves on as letters are typed, a click on the boxes
// puts it at the first empty one; the word is judged once every box holds a letter.
#include <cstdlib>

#include "client/practice/Word/word_prac_frame.h"

using namespace DuiLib;

void CWordPracFrame::SetupSpelling() {
  CControlUI* found = F("EditList");
  auto* list = found != nullptr ? static_cast<CTileLayoutUI*>(found->GetInterface("TileLayout")) : nullptr;
  if (list == nullptr) return;
  m_handler.ClearLetterBoxList();
  m_question.answer_text.Empty();
  CString answer = m_question.answer;
  answer.Trim();
  int position = 0;
  CControlUI* lastBox = nullptr;
  for (int i = 0; i < answer.GetLength(); ++i) {
    const char c = answer[i];
    if (CWordBaseHandler::IsLetter(c)) {
      CControlUI* box = CWordBaseHandler::CreateControl("Layout\\Word\\WordPrac_write_edit.xml");
      if (box == nullptr) continue;
      CControlUI* edit = m_pm.FindSubControlByName(box, "EditWord");
      CControlUI* line = m_pm.FindSubControlByName(box, "EditUnderline");
      CString index;
      index.Format("%d", position++);
      if (edit != nullptr) edit->SetUserData(index.GetString());
      list->Add(box);
      m_handler.AddLetterBox(edit, CWordPracHandler::kEditBox);
      m_handler.AddLetterBox(edit, CWordPracHandler::kAnyLetter);
      m_handler.AddLetterBox(line, CWordPracHandler::kUnderline);
      m_question.answer_text += c;
      lastBox = box;
    } else {
      auto* label = new CLabelUI;
      label->SetText(std::string(1, c).c_str());
      label->SetAttribute("textcolor", "#FF474747");
      label->SetAttribute("font", "4");
      label->SetAttribute("width", "36");
      label->SetAttribute("align", "center");
      label->SetUserData("invalid");
      list->Add(label);
      m_handler.AddLetterBox(label, CWordPracHandler::kFixedLetter);
      m_handler.AddLetterBox(label, CWordPracHandler::kAnyLetter);
    }
  }
  const int characters = answer.GetLength();
  if (characters > 0) {
    list->SetColumns(std::min(list->GetColumns(), characters));
    const int boxWidth = lastBox != nullptr ? lastBox->GetFixedWidth() : 36;
    list->SetFixedWidth((list->GetChildPadding() + boxWidth) * characters);
  }
  if (IsReview()) {
    auto stored = m_handler.GetAnswer(m_question.id);
    if (stored) {
      m_handler.SetSpellText(stored->choose);
      ShowSpellingResult(stored->score_rate > 0.9999);
    }
    return;
  }
  // The caret goes to the first empty box: letters typed in the meantime (after a click on the
  // boxes) are neither typed over nor, once the word is judged, judged again.
  Later(1000, [this] {
    CControlUI* first = m_handler.GetFirstEmptyLetterBox();
    if (first == nullptr) return;
    if (CControlUI* edits = F("EditList")) edits->SetFocus();
    CWordPracHandler::FocusLetterBox(first);
  });
}

void CWordPracFrame::OnLetterChanged(TNotifyUI& msg) {
  if (IsReview()) return;
  CControlUI* edit = msg.pSender;
  const std::string text = edit->GetText();
  if (text.empty()) return;
  if (!CWordBaseHandler::IsLetter(text[0])) {
    edit->SetText("");
    return;
  }
  if (!m_handler.IsSpellingComplete()) {
    CWordPracHandler::FocusLetterBox(m_handler.GetNextLetterBox(std::atoi(edit->GetUserData().c_str())));
    return;
  }
  CString typed;
  const bool correct = m_handler.JudgeSpelling(m_question.answer_text, typed);
  m_handler.PlayResultSound(correct);
  ShowSpellingResult(correct);
  if (CControlUI* edits = F("EditList")) edits->SetFocus();
  if (correct) {
    m_handler.SavePass(m_question.id, typed, 1.0, 100);
    Later(1000, [this] { NextQuestion(); });
    return;
  }
  ++m_question.state;
  if (m_question.state == 1) {
    m_handler.NoteMiss(m_question.id, typed, 0, 0);
    if (m_tipTab != nullptr) m_tipTab->SelectItem(1);
    Later(1000, [this] {
      m_handler.ClearLetterBoxes();
      m_handler.FocusFirstLetterBox();
      SetVisible("WriteResult", false);
    });
    return;
  }
  m_handler.DisableLetterBoxes();
  ShowAnswerLater();
  if (m_homework) m_handler.SaveAnswer(m_question.id, typed, 0, 0);
}

void CWordPracFrame::ShowSpellingResult(bool correct) {
  m_handler.SetLetterBoxColour(correct ? 0 : 1);
  if (CControlUI* result = F("WriteResult")) {
    result->SetAttribute("bkimage", correct ? "Word\\Icon_Correct.png" : "Word\\Icon_Wrong.png");
    result->SetVisible(true);
  }
}

bool CWordPracFrame::OnSpellingKey(WPARAM key) {
  CControlUI* focused = m_handler.GetFocusedLetterBox();
  if (focused == nullptr) return false;
  // A backspace in a box with a letter is the box's own: it erases the letter.
  if (key == VK_BACK && !focused->GetText().empty()) return false;
  if (key != VK_LEFT && key != VK_RIGHT && key != VK_BACK) return false;
  m_handler.OnLetterKey(static_cast<int>(key));
  return true;
}

bool CWordPracFrame::OnSpellingClick(POINT point) {
  if (IsReview()) return false;
  m_pm.LayoutNow();
  CControlUI* hit = m_pm.FindControl(point);
  CControlUI* list = F("EditList");
  bool onBoxes = false;
  for (CControlUI* c = hit; c != nullptr && list != nullptr && !onBoxes; c = c->GetParent()) onBoxes = c == list;
  if (!onBoxes) return false;
  // Boxes that stopped taking the mouse (the answer shown) take no caret either.
  CControlUI* target = m_handler.GetFirstEmptyLetterBox();
  if (target == nullptr && hit->GetName() == "EditWord") target = hit;
  if (target == nullptr || !target->IsMouseEnabled()) return false;
  CWordPracHandler::FocusLetterBox(target);
  return true;
}
