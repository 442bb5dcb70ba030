/*
 * Shows a dialogue as a scrolling list of rows and moves the highlight from one sentence to the
 * next. SelectSentence records the new row and starts an animation on a pool worker, which only
 * keeps time; the steps it posts change the controls on the UI thread. In each step the current
 * row grows and darkens, the previous one shrinks and fades, and the list scrolls towards the
 * middle. ResetLook must have set a row's step sizes before Step uses them, which BeginRun sees to
 * for all rows. Steps find rows by index, so the order of m_rows is the order of the dialogue.
 */
#include "client/practice/follow/follow_dialogue_handler.h"

#include <algorithm>
#include <cstdio>

#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

const char* const kHeadFiles[] = {"Follow\\Head_Green.png",  "Follow\\Head_Yellow.png", "Follow\\Head_Purple.png",
                                  "Follow\\Head_Orange.png", "Follow\\Head_Blue.png",   "Follow\\Head_Red.png"};
constexpr int kSteps = 10;
constexpr unsigned kStepMs = 25;
constexpr UINT kThumbHeld = 0x13;  // focused, selected or pushed: the student holds the scroll bar

std::string ResourceFolder() {
  std::string folder = CPaintManagerUI::GetResourcePath().GetData();
  // An empty folder is left empty, so the picture names stay relative instead of starting at the
  // root.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// The first character of UTF-8 text (whole, however many bytes it takes).
std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return {};
  const unsigned char c = static_cast<unsigned char>(text[0]);
  // The lead byte tells the length: 0x41 is one byte, 0xE5 starts a three-byte character. The
  // minimum below keeps text that breaks off early within its bounds.
  const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return text.substr(0, std::min(len, text.size()));
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string TrimSpaces(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // For "  Hi " the first kept position is 2 and the last is 3, which gives a length of 2. Only
  // the space character is trimmed, not tabs or line ends.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void SetFixedSize(CControlUI* control, int width, int height) {
  control->SetFixedWidth(width);
  control->SetFixedHeight(height);
}

}  // namespace

// ---- RoleHeadPool ------------------------------------------------------------------------------

RoleHeadPool::RoleHeadPool() { Refill(); }

void RoleHeadPool::Refill() {
  const std::string folder = ResourceFolder();
  for (const char* file : kHeadFiles) m_queue.emplace_back((folder + file).c_str());
}

// A role keeps the picture it got first, so a speaker looks the same in every row. The queue holds
// six pictures; a seventh role refills it and shares the first picture again.
CString RoleHeadPool::HeadFor(const CString& role) {
  auto found = m_heads.find(role);
  if (found != m_heads.end()) return found->second;
  if (m_queue.empty()) Refill();
  CString head = m_queue.front();
  m_queue.pop_front();
  m_heads[role] = head;
  return head;
}

// ---- DialogueRow -------------------------------------------------------------------------------

void DialogueRow::Create(CVerticalLayoutUI* owner, int rowId, const CString& roleName, const CString& sentence,
                         const CString& translated, const CString& head, int duration) {
  row = new CHorizontalLayoutUI;
  row->SetAttribute("minheight", "73");
  row->SetAttribute("childvalign", "vcenter");
  row->SetAttribute("autocalcheight", "true");
  // The parameter head, a picture path, hides the member of the same name, so the control needs
  // this-> throughout this method.
  this->head = new CLabelUI;
  headImage = head;
  smallHeadImage = Replace(head.GetString(), ".png", "_Small.png").c_str();
  const struct {
    const char* name;
    const char* value;
  } headAttributes[] = {{"width", "40"},      {"height", "40"},    {"minwidth", "40"},   {"minheight", "40"},
                        {"maxwidth", "73"},   {"maxheight", "73"}, {"align", "center"},  {"valign", "vcenter"},
                        {"showhtml", "true"}};
  // The minimum and maximum sizes double as the two ends of the animation: ResetLook and Step read
  // them back from the control.
  for (const auto& a : headAttributes) this->head->SetAttribute(a.name, a.value);
  this->head->SetBkImage(smallHeadImage.GetString());
  auto* headBox = new CHorizontalLayoutUI;
  headBox->SetAttribute("width", "73");
  headBox->SetAttribute("height", "73");
  headBox->SetAttribute("childalign", "center");
  headBox->SetAttribute("childvalign", "vcenter");
  headBox->Add(this->head);
  spacer = new CControlUI;
  spacer->SetAttribute("height", "8");
  spacer->SetAttribute("width", "1");
  spacer->SetAttribute("minwidth", "1");
  spacer->SetAttribute("maxwidth", "15");
  textControl = new CLabelUI;
  translationControl = new CLabelUI;
  for (CLabelUI* label : {textControl, translationControl}) {
    label->SetAttribute("showhtml", "true");
    label->SetAttribute("multiline", "false");
    label->SetAttribute("endellipsis", "true");
  }
  auto* column = new CVerticalLayoutUI;
  column->SetAttribute("childvalign", "vcenter");
  column->SetAttribute("autocalcheight", "true");
  column->SetAttribute("minheight", "73");
  column->Add(textControl);
  column->Add(translationControl);
  row->Add(headBox);
  row->Add(spacer);
  row->Add(column);
  owner->Add(row);
  id = rowId;
  list = owner;
  // The texts must be stored before the setters below, which build the labels from these fields.
  text = sentence;
  translation = translated;
  SetText();
  SetHead(roleName);
  SetTranslation();
  durationMs = duration;
}

std::string DialogueRow::Format(const CString& value, bool markup) const {
  // Line breaks of the page's paragraphs are dropped; the text is shown as written.
  const std::string plain = TrimSpaces(Replace(value.GetString(), "</p><p>", ""));
  char prefix[64];
  // One hexadecimal digit is written six times to make a grey: 12 gives #cccccc and 3 gives
  // #333333. The digit must stay within 0 to 15, or the code would no longer have six places.
  std::snprintf(prefix, sizeof prefix, "{f %d}{c #%x%x%x%x%x%x}", fontIndex, colourDigit, colourDigit, colourDigit,
                colourDigit, colourDigit, colourDigit);
  // Plain text is escaped so that braces in a sentence are shown and not taken as markup; text
  // from SetSentenceText passes through unescaped.
  return prefix + (markup ? plain : CTextUI::EscapeMarkup(plain));
}

void DialogueRow::SetText() { textControl->SetText(Format(text, textIsMarkup).c_str()); }

void DialogueRow::SetTranslation() { translationControl->SetText(Format(translation).c_str()); }

void DialogueRow::SetHead(const CString& roleName) {
  role = roleName;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "{f %d}{c #ffffff}", fontIndex);
  head->SetText((prefix + CTextUI::EscapeMarkup(FirstCharacter(roleName.GetString()))).c_str());
}

void DialogueRow::ResetLook(int steps, int colour, bool showTranslation) {
  // The float division keeps the fractions: a head from 40 to 73 over 10 steps moves 3.3 a step,
  // and whole numbers would stop at 70. The step count must not be zero.
  widthStep = static_cast<float>(head->GetMaxWidth() - head->GetMinWidth()) / steps;
  heightStep = static_cast<float>(head->GetMaxHeight() - head->GetMinHeight()) / steps;
  spacerStep = static_cast<float>(spacer->GetMaxWidth() - spacer->GetMinWidth()) / steps;
  fontStep = 10.0f / steps;
  colourStep = 9.0f / steps;
  SetFixedSize(head, head->GetMinWidth(), head->GetMinHeight());
  spacer->SetFixedWidth(spacer->GetMinWidth());
  fontIndex = 2;
  colourDigit = colour;
  SetText();
  SetHead(role);
  textControl->SetAttribute("multiline", "false");
  textControl->SetAttribute("endellipsis", "true");
  translationControl->SetVisible(showTranslation);
  if (showTranslation) {
    SetTranslation();
    translationControl->SetAttribute("multiline", "false");
    translationControl->SetAttribute("endellipsis", "true");
  }
}

// Direction 0 grows the row, any other value shrinks it. Sizes are worked out from the end values
// and k, not added up, so rounding does not pile up. With the sizes 40 to 73 and 10 steps, k = 5
// gives a growing row width 40 + 16 = 56, font 2 + 5 = 7 and colour digit 12 - 4 = 8.
void DialogueRow::Step(int direction, int k) {
  if (direction == 0) {
    SetFixedSize(head, head->GetMinWidth() + static_cast<int>(k * widthStep),
                 head->GetMinHeight() + static_cast<int>(k * heightStep));
    head->SetBkImage(headImage.GetString());
    spacer->SetFixedWidth(spacer->GetMinWidth() + static_cast<int>(k * spacerStep));
    textControl->SetAttribute("multiline", "true");
    textControl->SetAttribute("endellipsis", "false");
    fontIndex = 2 + static_cast<int>(k * fontStep);
    colourDigit = 12 - static_cast<int>(k * colourStep);
  } else {
    SetFixedSize(head, head->GetMaxWidth() - static_cast<int>(k * widthStep),
                 head->GetMaxHeight() - static_cast<int>(k * heightStep));
    spacer->SetFixedWidth(spacer->GetMaxWidth() - static_cast<int>(k * spacerStep));
    textControl->SetAttribute("multiline", "false");
    textControl->SetAttribute("endellipsis", "true");
    fontIndex = 12 - static_cast<int>(k * fontStep);
    colourDigit = 3 + static_cast<int>(k * colourStep);
    // The large picture stays while the head is shrinking and gives way to the small one only when
    // both sides are back at their minimum.
    if (head->GetFixedWidth() <= head->GetMinWidth() && head->GetFixedHeight() <= head->GetMinHeight()) {
      head->SetBkImage(smallHeadImage.GetString());
    }
  }
  fontIndex = std::clamp(fontIndex, 2, 12);
  colourDigit = std::clamp(colourDigit, 3, 12);
  SetText();
  SetTranslation();
  SetHead(role);
  // The head, the font and the line wrapping may have changed the row's height, so the list has to
  // lay itself out again.
  if (list != nullptr) list->NeedUpdate();
}

// ---- CFollowDialogueHandler --------------------------------------------------------------------

CFollowDialogueHandler::~CFollowDialogueHandler() { StopWorkers(); }

void CFollowDialogueHandler::Attach(CContainerUI* container) {
  // A second call does nothing, so the handler keeps one list and its rows stay valid.
  if (container == nullptr || m_list != nullptr) return;
  m_list = new CVerticalLayoutUI;
  m_list->SetAttribute("vscrollbar", "true");
  m_list->SetAttribute("autoshowscroll", "true");
  ApplyFollowScrollBar(m_list);
  container->Add(m_list);
  m_rows.clear();
  CFollowBaseHandler::Attach(container);
}

int CFollowDialogueHandler::SetTitle(const CString& text) {
  // The title is kept even when 0 is returned because there is no list or no text to show.
  m_title = text;
  if (m_list == nullptr || text.IsEmpty()) return 0;
  auto* title = new CTextUI;
  title->SetAttribute("font", "2");
  title->SetAttribute("multiline", "true");
  title->SetText(CTextUI::EscapeMarkup(text.GetString()).c_str());
  title->SetAttribute("textpadding", "20,10,20,20");
  title->SetAttribute("textcolor", "#ff333333");
  m_list->Add(title);
  return 1;
}

int CFollowDialogueHandler::AddSentence(int id, const CString& role, const CString& text, const CString& translation,
                                        int durationMs) {
  if (m_list == nullptr) return 0;
  const CString head = m_heads.HeadFor(role);
  auto row = std::make_shared<DialogueRow>();
  row->Create(m_list, id, role, text, translation, head, durationMs);
  row->translationControl->SetVisible(IsShowTranslation());
  m_rows.push_back(row);
  return 1;
}

void CFollowDialogueHandler::SelectSentence(int id) {
  if (m_list == nullptr || id == m_currentId) return;
  CScrollBarUI* bar = m_list->GetVerticalScrollBar();
  // While the student holds the scroll bar the selection is dropped before anything is recorded.
  // The id therefore still differs from m_currentId, and a later call with it can succeed.
  if (bar != nullptr && bar->IsVisible() && (bar->GetThumbState() & kThumbHeld) != 0) return;
  if (!SelectRow(m_rows, id)) return;
  // The worker gets its own copies of the indexes, because the members may move on to another
  // sentence before the animation ends.
  const int found = m_currentIndex;
  const int previous = m_previousIndex;
  RunTask([this, previous, found] { AnimateSelection(previous, found); });
}

void CFollowDialogueHandler::AnimateSelection(int previous, int current) {
  // On a worker: only waits and queues; the controls change on the UI thread.
  PostUiStep([this, current] { PrepareScroll(current, kSteps); });
  // Both ends are included, so k runs from 0 to 10 and the eleven waits take about 275 ms. A stop
  // breaks the loop, but the final centring is still queued.
  for (int k = 0; k <= kSteps; ++k) {
    if (WaitStep(kStepMs)) break;
    PostUiStep([this, current, previous, k] { AnimationStep(current, previous, k); });
  }
  PostUiStep([this, current] { CentreRow(current); });
}

// Gives the top a row needs to sit in the middle of the list. A list from 100 to 500 and a row 80
// high give 100 + 200 - 40 = 260. The index is not checked here, so callers test it first.
int CFollowDialogueHandler::TargetTop(int current) const {
  const RECT box = m_list->GetPos();
  const RECT row = m_rows[static_cast<std::size_t>(current)]->row->GetPos();
  return box.top + (box.bottom - box.top) / 2 - (row.bottom - row.top) / 2;
}

void CFollowDialogueHandler::PrepareScroll(int current, int steps) {
  if (!ValidIndex(current)) return;
  const int target = TargetTop(current);
  const RECT row = m_rows[static_cast<std::size_t>(current)]->row->GetPos();
  // With a target of 260 and a row at 460 over 10 steps this is -20. AnimationStep subtracts k
  // times that, so the list has scrolled 200 further down by the last step.
  m_scrollStep = static_cast<float>(target - row.top) / steps;
  m_scrollStart = m_list->GetScrollPos();
}

void CFollowDialogueHandler::AnimationStep(int current, int previous, int k) {
  if (ValidIndex(current)) m_rows[static_cast<std::size_t>(current)]->Step(0, k);
  // On the first selection of a run previous is -1, and only the current row is animated.
  if (ValidIndex(previous)) m_rows[static_cast<std::size_t>(previous)]->Step(1, k);
  // Translations stay as the flag says through every step.
  for (int index : {current, previous}) {
    if (ValidIndex(index)) m_rows[static_cast<std::size_t>(index)]->translationControl->SetVisible(IsShowTranslation());
  }
  m_list->SetScrollPos(SIZE{m_scrollStart.cx, m_scrollStart.cy - static_cast<int>(k * m_scrollStep)});
}

// The scroll distance was measured before the rows changed height, so the last step measures again
// and corrects the remainder. A row at 275 with a target of 260 scrolls the list 15 further.
void CFollowDialogueHandler::CentreRow(int current) {
  if (!ValidIndex(current)) return;
  // Positions as they are now, after the steps' layout.
  if (CControlUI* parent = m_list->GetParent()) parent->SetPos(parent->GetPos());
  const RECT row = m_rows[static_cast<std::size_t>(current)]->row->GetPos();
  const SIZE pos = m_list->GetScrollPos();
  m_list->SetScrollPos(SIZE{pos.cx, pos.cy + row.top - TargetTop(current)});
  if (CControlUI* parent = m_list->GetParent()) parent->Invalidate();
}

void CFollowDialogueHandler::BeginRun(Task onReady, bool withCountDown) {
  // Clearing the selection lets a new run start with the sentence that ended the last one, which
  // SelectSentence would otherwise ignore as already current.
  m_currentId = m_previousIndex = m_currentIndex = -1;
  // Colour digit 12 makes every sentence light grey for the run, so the one being heard stands out
  // as it darkens to 3; RestoreRows puts all of them back to 3.
  for (const auto& row : m_rows) row->ResetLook(kSteps, 12, IsShowTranslation());
  if (m_list != nullptr) m_list->SetScrollPos(SIZE{0, 0});
  CFollowBaseHandler::BeginRun(std::move(onReady), withCountDown);
}

void CFollowDialogueHandler::EndRun() {
  CFollowBaseHandler::EndRun();
  // The reset goes through the pool and back as a posted step, so the rows change after this call
  // has returned. Any animation still waiting has already been told to stop by the base call.
  RunTask([this] { PostUiStep([this] { RestoreRows(); }); });
}

void CFollowDialogueHandler::RestoreRows() {
  for (const auto& row : m_rows) row->ResetLook(kSteps, 3, IsShowTranslation());
  if (m_list != nullptr) m_list->SetScrollPos(SIZE{0, 0});
}

void CFollowDialogueHandler::ShowTranslations(bool show) {
  SetShowTranslation(show);
  for (const auto& row : m_rows) row->translationControl->SetVisible(show);
}

void CFollowDialogueHandler::AppendTail() {
  if (m_list == nullptr) return;
  auto* tail = new CLabelUI;
  // The empty space below the last sentence lets the list scroll far enough to bring the final
  // rows towards the middle.
  tail->SetFixedHeight(200);
  m_list->Add(tail);
}

// The new text must already be valid markup, with its own braces escaped, as the row shows it
// unescaped from now on. It replaces the stored text, so later steps and resets keep it. An
// unknown id changes nothing.
void CFollowDialogueHandler::SetSentenceText(int id, const CString& text) {
  for (const auto& row : m_rows) {
    if (row->id == id) {
      row->text = text;
      row->textIsMarkup = true;
      row->SetText();
      return;
    }
  }
}
