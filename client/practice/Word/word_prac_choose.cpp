// CWordPracFrame: the recognition page, the choice questions (types 19, 20 and 6), the tip, the
// listening button, the word's detail pane and its favourite switch.
#include <algorithm>
#include <random>

#include "client/core/message_window.h"
#include "client/practice/Word/word_prac_frame.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

namespace {

// The layout's choices are numbered from 1, so the loops over them run from 1 to kChoices, while
// option indexes start at 0 and get 1 added.
constexpr int kChoices = 4;

CString ChoiceName(int i) {
  CString name;
  name.Format("WordChoice_%d", i);
  return name;
}

CString Lower(CString text) {
  text.MakeLower();
  return text;
}

CString Upper(CString text) {
  text.MakeUpper();
  return text;
}

// Null goes through as null, so a lookup by name can be passed in directly even when the layout
// lacks the control.
CCefBrowserUI* BrowserOf(CControlUI* control) {
  return control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
}

}  // namespace

void CWordPracFrame::SetupChoices() {
  std::vector<WordOption> options = CWordBaseHandler::ParseOptions(m_question.option);
  // Homework keeps the options in the order given; a practice round shuffles them each time.
  if (!m_homework) {
    std::mt19937 shuffle{std::random_device{}()};
    std::shuffle(options.begin(), options.end(), shuffle);
    // Only four are shown: the right one stays among them.
    if (options.size() > kChoices) {
      // Looks for the right option among those that would be cut off. With 6 options and the right
      // one at index 5, it changes places with one of the first four; if it is already among
      // those, the loop finds nothing and no swap happens.
      for (std::size_t i = kChoices; i < options.size(); ++i) {
        if (Lower(options[i].name) != Lower(m_question.answer)) continue;
        // The target place is drawn at random, so a swapped-in answer does not give itself away by
        // its position.
        std::swap(options[i], options[std::uniform_int_distribution<std::size_t>(0, kChoices - 1)(shuffle)]);
        break;
      }
    }
  }
  // Stays null outside a review, which leaves the choices unstyled and clickable.
  std::shared_ptr<QuesScore> answer = IsReview() ? m_handler.GetAnswer(m_question.id) : nullptr;
  // Compares with a value just under 1 so that a full rate that is off by a rounding error still
  // counts as passed.
  const bool passed = answer && answer->score_rate > 0.9999;
  for (std::size_t i = 0; i < options.size(); ++i) {
    CControlUI* choice = F(ChoiceName(static_cast<int>(i) + 1).GetString());
    if (choice == nullptr) continue;  // at most four are shown
    choice->SetText(options[i].value.GetString());
    choice->SetUserData(options[i].name.GetString());
    choice->SetVisible(true);
    if (!answer) continue;
    const CString name = Lower(options[i].name);
    // Marks the student's choice and, if it was wrong, the right one too. With "B" chosen and "A"
    // right, B gets the wrong style and A the plain tick; after a pass only the chosen one is
    // marked.
    if (Lower(answer->choose) == name) {
      SetChoiceStyle(ChoiceName(static_cast<int>(i) + 1), passed ? 1 : 0);
    } else if (Lower(m_question.answer) == name && !passed) {
      SetChoiceStyle(ChoiceName(static_cast<int>(i) + 1), 2);
    }
    // In a review the unmarked choices must be switched off as well, since SetChoiceStyle does
    // that just for the marked ones.
    choice->SetMouseEnabled(false);
  }
}

// Style 0 is a wrong choice, 1 a right one, 2 the right answer pointed out without having been
// chosen, and other values the neutral look. The first three also take the mouse away and the
// neutral one gives it back, so the style cannot be changed without changing whether the choice
// can be clicked.
void CWordPracFrame::SetChoiceStyle(const CString& name, int style) {
  CControlUI* choice = F(name.GetString());
  if (choice == nullptr) return;
  switch (style) {
    case 0:
      choice->SetAttribute("bkimage", "file='Word\\Icon_Choose_Wrong.png' dest='239,40,280,80'");
      choice->SetAttribute("bordersize", "2");
      choice->SetAttribute("bordercolor", "#FFFF5858");
      choice->SetAttribute("bkcolor", "#FFFFEFEF");
      choice->SetMouseEnabled(false);
      break;
    case 1:
      choice->SetAttribute("bkimage", "file='Word\\Icon_Choose_Correct.png' dest='239,40,280,80'");
      choice->SetAttribute("bordersize", "2");
      choice->SetAttribute("bordercolor", "#FF45DE88");
      choice->SetAttribute("bkcolor", "#FFEBFFF4");
      choice->SetMouseEnabled(false);
      break;
    case 2:
      choice->SetAttribute("bkimage", "file='Word\\Icon_Choose_Correct.png' dest='239,40,280,80'");
      choice->SetMouseEnabled(false);
      break;
    default:
      choice->SetAttribute("bkimage", "");
      choice->SetAttribute("bordersize", "0");
      choice->SetAttribute("bkcolor", "#FFF4F8FB");
      choice->SetMouseEnabled(true);
      break;
  }
  choice->Invalidate();
}

// SetChoiceStyle sets the same mouse flag, so whichever of the two is called last wins; callers
// that want the choices blocked call this after styling.
void CWordPracFrame::EnableChoices(bool enable) {
  for (int i = 1; i <= kChoices; ++i) {
    if (CControlUI* choice = F(ChoiceName(i).GetString())) choice->SetMouseEnabled(enable);
  }
}

void CWordPracFrame::ResetChoiceStyles() {
  for (int i = 1; i <= kChoices; ++i) SetChoiceStyle(ChoiceName(i), 3);
}

// Compares the option name that SetupChoices put into the user data, not the text on display.
// Returns null when none of the shown choices is the right one.
CControlUI* CWordPracFrame::FindCorrectChoice() {
  for (int i = 1; i <= kChoices; ++i) {
    CControlUI* choice = F(ChoiceName(i).GetString());
    if (choice != nullptr && Lower(CString(choice->GetUserData().c_str())) == Lower(m_question.answer)) return choice;
  }
  return nullptr;
}

// A question allows two tries. The first miss raises state to 1, opens the tip and clears the
// marks after a second; the second miss raises it to 2 and shows the right answer. In a practice,
// a state above 0 makes NextQuestion queue the question again, even when the second try was right.
void CWordPracFrame::OnChoiceClicked(TNotifyUI& msg) {
  CControlUI* clicked = msg.pSender;
  const CString option = clicked->GetUserData().c_str();
  const bool correct = Lower(option) == Lower(m_question.answer);
  m_handler.PlayResultSound(correct);
  SetChoiceStyle(clicked->GetName().c_str(), correct ? 1 : 0);
  if (correct) {
    // The handler decides what is kept: in homework with a noted miss, the first answer is stored
    // instead of this one.
    m_handler.SavePass(m_question.id, Upper(option), 1.0, 100);
    // Blocks further clicks during the second in which the result is shown; otherwise another
    // click would be judged too and would start a second move to the next question.
    EnableChoices(false);
    Later(1000, [this] {
      EnableChoices(true);
      NextQuestion();
    });
    return;
  }
  ++m_question.state;
  if (m_question.state == 1) {
    m_handler.NoteMiss(m_question.id, Upper(option), 0, 0);
    if (m_tipTab != nullptr) m_tipTab->SelectItem(1);
    EnableChoices(false);
    Later(1000, [this] {
      EnableChoices(true);
      // Returns to the neutral style, which also makes the choice marked wrong clickable again for
      // the second try.
      ResetChoiceStyles();
    });
    return;
  }
  if (CControlUI* right = FindCorrectChoice()) SetChoiceStyle(right->GetName().c_str(), 2);
  EnableChoices(false);
  ShowAnswerLater();
  // Homework records the second wrong answer as final. A practice stores nothing here, so the
  // question is not marked finished and comes back through the requeue.
  if (m_homework) m_handler.SaveAnswer(m_question.id, Upper(option), 0, 0);
}

// The page is disabled at once, while the details follow after half a second. If another question
// is shown in between, Later drops the task; building the next page enables the area again.
void CWordPracFrame::ShowAnswerLater() {
  if (m_practiceArea != nullptr) m_practiceArea->SetEnabled(false);
  Later(500, [this] {
    ShowDetail(true);
    if (m_nextBtn != nullptr) m_nextBtn->SetVisible(true);
  });
}

void CWordPracFrame::SetupKnowOrNot() {
  SetControlText("Word", m_word.content.GetString());
  CWordBaseHandler::ShowWordSymbolPage(ProgramConfigRecord::DataFolder(m_requests.config), BrowserOf(F("Phonics")),
                                       m_word.phonics, m_word.audio_url, "#FFFFFF", "center", false);
  const CString example = CWordBaseHandler::FormatExample(m_word.eg, m_word.content, false);
  // Without an example the label is emptied, so the prefix does not stand alone. The joined string
  // is a temporary that lives until the call ends, so its pointer must not be kept.
  SetControlText("Example", example.IsEmpty() ? "" : ("{c 7C828B}例句: {/c}" + example).GetString());
}

void CWordPracFrame::OnKnowOrNot(bool know) {
  m_question.flag = know ? 1 : 0;
  if (know) {
    NextQuestion();
    return;
  }
  // The two buttons disappear once the answer is given, and the student goes on with the next
  // button after reading the details.
  SetVisible("LyBtnKnowOrNot", false);
  ShowDetail(true);
  if (m_nextBtn != nullptr) m_nextBtn->SetVisible(true);
}

void CWordPracFrame::ShowTip() {
  CControlUI* tip = F("CefTip");
  if (tip == nullptr) return;
  CString text, audio;
  // The tip depends on the question type: phonics with audio, an example sentence, or phonics
  // without audio. A type not listed leaves the text empty, and the tip area is then hidden.
  switch (m_question.question_type) {
    case 20:
    case 16:
      text = m_word.phonics;
      audio = m_word.audio_url;
      break;
    case 19:
    case 6: text = CWordBaseHandler::FormatExample(m_word.eg, m_word.content, true); break;
    case 17:
    case 18: text = m_word.phonics; break;
    default: break;
  }
  if (m_tipTab != nullptr) {
    // A new question starts with the tip closed on page 0; the tip button and the first miss turn
    // to page 1.
    m_tipTab->SelectItem(0);
    m_tipTab->SetVisible(!text.IsEmpty());
  }
  CWordBaseHandler::ShowWordSymbolPage(ProgramConfigRecord::DataFolder(m_requests.config), BrowserOf(tip), text, audio,
                                       "#FFFFFF", "center", false);
}

void CWordPracFrame::ShowDetail(bool show) {
  CControlUI* found = F("LyDetail");
  auto* detail = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (detail == nullptr) return;
  SetThinVScrollBar(detail);
  // The pane is reused from word to word, so it is scrolled back to the top, or the next word
  // would open where the last one was left.
  detail->SetScrollPos(SIZE{0, 0});
  detail->SetVisible(show);
  if (!show) return;
  SetControlText("Word_detail", m_word.content.GetString());
  CWordBaseHandler::ShowWordSymbolPage(ProgramConfigRecord::DataFolder(m_requests.config), BrowserOf(m_detailPhonics),
                                       m_word.phonics, m_word.audio_url, "#F8FBFF", "left", false);
  SetControlText("Trans_detail", m_word.translate.GetString());
  SetControlText("Content_detail", CWordBaseHandler::FormatTranslations(m_word.eg).GetString());
  if (CControlUI* fav = F("Word_Fav")) {
    if (auto* option = static_cast<COptionUI*>(fav->GetInterface("Option"))) {
      option->Selected(m_handler.IsInNotebook(m_word.material_id), false);
    }
    CString id;
    id.Format("%d", m_word.material_id);
    // The id is stored on the switch itself. OnFavouriteClicked reads it back from there, and a
    // failed change compares it to see whether the same word is still shown.
    fav->SetUserData(id.GetString());
  }
  SetVisible("LblEg", !m_word.eg.IsEmpty());
}

void CWordPracFrame::SetListenState(int state) {
  SetVisible("BtnListen", state == 0);
  SetVisible("GifListen", state == 1);
}

void CWordPracFrame::PlayListening() {
  // The second argument is the tag by which OnMediaEnd recognises this playback and brings the
  // listening button back.
  m_handler.PlayAudioUrl(m_word.audio_url, "prac_listener");
  SetListenState(1);
}

void CWordPracFrame::OnFavouriteClicked(TNotifyUI& msg) {
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  if (option == nullptr) return;
  const int materialId = std::atoi(msg.pSender->GetUserData().c_str());
  // The selection has not changed yet: not selected means the student adds the word.
  const int add = option->IsSelected() ? 0 : 1;
  // The handle is copied here for use in the job. The job itself works on captured values, and
  // members are touched in the posted part, which runs on the window's own thread.
  const HWND window = m_hWnd;
  WordJobs::Run("AddToNotebook", [this, window, materialId, add, requests = m_requests] {
    const int result = WordUtil::AddToNotebook(requests, materialId, add);
    CMessageWindow::Post(window, [this, window, materialId, add, result] {
      if (result == 0) {
        // The stored mark follows the server's success, so ShowDetail does not show a favourite
        // that was never saved.
        m_handler.SetInNotebook(materialId, add == 1);
        if (add == 1) m_openers.ShowWarning(window, 1, "单词已加入生词本", 1000, 0, 100);
        return;
      }
      // The switch has turned itself after the click, so a failure turns it back: for a failed
      // add, add is 1 and the option becomes unselected again.
      if (CControlUI* fav = F("Word_Fav")) {
        if (auto* turned = static_cast<COptionUI*>(fav->GetInterface("Option"))) {
          // Only while the word the change was asked for is still shown.
          if (std::atoi(fav->GetUserData().c_str()) == materialId) turned->Selected(add == 0, false);
        }
      }
      m_openers.ShowWarning(window, 0, "网络异常", 3000, 0, 100);
    });
    return result;
  });
}
