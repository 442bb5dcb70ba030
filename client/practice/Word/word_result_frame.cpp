/*
 * Shows the result of a word practice: the score, the words answered wrong and a card of the
 * answered questions, with ways to add words to the notebook or practise again. Load takes copies
 * of the words and questions plus the score list from the stores, and Init then fills the controls
 * in a fixed order, since the wrong words must be counted before they are listed and asked about.
 * Notebook requests run as jobs that post their results back to the window, where a token tells
 * whether the frame still exists. Clicks are told apart by control name, and other pages are
 * opened by requests posted to the main window.
 */
#include "client/practice/Word/word_result_frame.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "client/core/main_requests.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/score_bands.h"
#include "client/core/time_util.h"
#include "client/core/web_links.h"
#include "client/core/window_messages.h"
#include "client/practice/Word/word_prac_frame.h"
#include "client/practice/Word/word_window_util.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "client/ui/tree_navi_ui.h"

using namespace DuiLib;

namespace {

using WordWindow::IdText;
using WordWindow::UserDataNumber;
using WordWindow::AsOption;

void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

}  // namespace

// The requests object is kept as a member so that jobs can capture a copy of it. The alive token
// is held only by the frame; callbacks get weak pointers to it.
CWordResultFrame::CWordResultFrame(const CString& taskId, const MainWndMsgParam& request, WordStores& stores,
                                   const WindowOpeners& openers, const JobServices::Scores& scores)
    : m_taskId(taskId),
      m_stores(stores),
      m_openers(openers),
      m_handler(stores, openers),
      m_request(request),
      m_passScore(WordPassScore(scores.TestVersion())),
      m_config(scores.config != nullptr ? scores.config->Get() : ProgramConfig()),
      m_requests(scores.requests),
      m_alive(std::make_shared<bool>(true)) {}

// Once the token is gone, a callback that was already posted finds it expired and returns before
// it touches a member.
CWordResultFrame::~CWordResultFrame() { m_alive.reset(); }

void CWordResultFrame::RegisterMaker(FrameMakers& makers, WordStores& stores, const WindowOpeners& openers,
                                     const JobServices::Scores& scores) {
  // The stores, openers and scores are captured by reference, so they must outlive the registered
  // maker. Argument 0 has to be the task id and argument 1 the page request.
  makers.Register("CWordResultFrame", [&stores, &openers, &scores](const FrameArgs& args) {
    auto* frame = new CWordResultFrame(args.Get<CString>(0), args.Get<MainWndMsgParam>(1), stores, openers, scores);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

// The search is limited to the parent, because every item of the word list contains controls of
// the same names.
CControlUI* CWordResultFrame::Sub(CControlUI* parent, const char* name) {
  return parent != nullptr ? m_pm.FindSubControlByName(parent, name) : nullptr;
}

// ---- loading -----------------------------------------------------------------------------------------

void CWordResultFrame::InitWindow() { Load(); }

void CWordResultFrame::Load() {
  WordStructStore& store = m_stores.structure;
  // These are copies, so counting and sorting the wrong words here does not change the store.
  m_words = store.CopyWords();
  m_questions = store.CopyQuestions();
  m_scoreList = store.SelectScoreList(m_request.wordContext.returnFlag);
  // Without a score list the page cannot be filled: Init is skipped and the main window is asked
  // to come back. m_scoreList then stays null, which matters to any method that can run later.
  if (!m_scoreList) {
    m_openers.ShowWarning(m_hWnd, 0, "数据异常, 请重试", 3000, 0, 100);
    if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
    return;
  }
  // The handler and the homework must be set before Init, since ShowSummary takes the title from
  // the one and the choice of buttons from the other.
  m_handler.SetTaskId(m_taskId);
  m_handler.SetOwnerWindow(m_hWnd);
  m_homework = HomeworkList::GetHomework(m_taskId);
  Init();
}

void CWordResultFrame::Init() {
  m_answerCard = F("TreeNavi");
  CControlUI* content = F("LyAllContent");
  SetThinVScrollBar(content != nullptr ? static_cast<CContainerUI*>(content->GetInterface("Container")) : nullptr);
  m_favAll = AsOption(F("OpFavAll"));
  ShowSummary();
  // Order matters from here: this builds m_wrongWords, ShowWrongWords makes the options from it,
  // and QueryFavStates asks about its ids.
  CountWrongWords();
  ShowWrongWords();
  ShowAnswerCard();
  QueryFavStates();
  // The homework dialogs belong only to a page opened from the practice itself; a result opened
  // from elsewhere ends here.
  if (m_request.wordContext.module != "WordPrac") return;
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::Post(m_hWnd, [this, alive] {
    if (!alive.lock()) return;
    // The feedback is shown only when the call for the failed homework returns -1.
    if (m_openers.ShowHomeworkFail(m_hWnd, m_taskId) == -1) m_openers.ShowHomeworkFeedback(m_hWnd, m_taskId, 3000);
  });
}

// Type 17 is wrong below the pass score, while other types are wrong only at a rate of practically
// 0. With a pass score of 60, a rate of 0.55 is wrong for type 17 and not wrong for the rest. A
// score whose question is not found keeps type 0 and follows the second rule.
bool CWordResultFrame::IsWrong(const QuesScore& score) const {
  int type = 0;
  for (const WordQuestion& q : m_questions) {
    if (q.id == score.question_id) {
      type = q.question_type;
      break;
    }
  }
  if (type == 17) return score.score_rate < m_passScore / 100;
  return score.score_rate < 0.00001;
}

bool CWordResultFrame::AllRight() const {
  // Empty records are skipped, so a list without any answers counts as all right.
  for (const auto& [id, score] : m_scoreList->answers) {
    if (score && IsWrong(*score)) return false;
  }
  return true;
}

void CWordResultFrame::ShowSummary() {
  // The small addend makes up for binary rounding before the cut to an int: 0.29 * 100 alone comes
  // out just under 29 and would show 28.
  const int score = static_cast<int>((m_scoreList->score_rate + 0.00001) * 100);
  CString text;
  text.Format("%d / 100 分", score);
  SetControlText("LbScore", text.GetString());
  if (CControlUI* stars = F("LbStar")) {
    CString image;
    image.Format("file='Symbol/%s'", ScoreBands::GetStarImageName(static_cast<float>(score)).GetString());
    stars->SetBkImage(image.GetString());
  }
  text.Format("完成时间: %s", m_scoreList->update_time.GetString());
  SetControlText("LbFinishTime", text.GetString());
  // With no time recorded, the label keeps the text of its layout.
  if (m_scoreList->use_time > 0) {
    text.Format("总共耗时: %s", CTimeUtil::FormatMinSec(m_scoreList->use_time).GetString());
    SetControlText("LbUseTime", text.GetString());
  }
  if (score < 59.9999) {
    if (CControlUI* finish = F("LyFinish")) finish->SetBkImage("Write/NaviPage_Finish_Bad.png");
  }
  SetControlText("LbTitle", m_handler.GetTitle().GetString());
  // Exactly one of the two buttons is visible. Practising again is offered only when some answer
  // is wrong and none of the three homework flags is 1.
  const bool returnOnly = m_homework.Exam == 1 || AllRight() || m_homework.Expire == 1 || m_homework.Offline == 1;
  SetVisible(F("BtnReturn"), returnOnly);
  SetVisible(F("BtnPrac"), !returnOnly);
}

void CWordResultFrame::CountWrongWords() {
  for (const auto& [id, score] : m_scoreList->answers) {
    if (!score || !IsWrong(*score)) continue;
    for (WordExData& word : m_words) {
      // Each wrong question adds one to its word. Nothing resets the counts here, so a second call
      // without a new Load would count every mistake twice.
      if (word.id == score->word_id) ++word.wrong_count;
    }
  }
  // The stable sort keeps words with equal counts in their former order: counts 0, 2, 1, 2 put the
  // words in the order second, fourth, third, first.
  std::stable_sort(m_words.begin(), m_words.end(),
                   [](const WordExData& a, const WordExData& b) { return a.wrong_count > b.wrong_count; });
  m_wrongWords.clear();
  for (const WordExData& word : m_words) {
    if (word.wrong_count > 0) m_wrongWords.push_back(word);
  }
}

void CWordResultFrame::ShowWrongWords() {
  CControlUI* found = F("LyWordList");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  // The whole list area is hidden when there is nothing to practise, and no items or options are
  // made.
  if (m_wrongWords.empty()) {
    SetVisible(found, false);
    return;
  }
  CString title;
  title.Format("高频错词(%d)", static_cast<int>(m_wrongWords.size()));
  SetControlText("LblWrongTitle", title.GetString());
  m_items.clear();
  for (std::size_t i = 0; i < m_wrongWords.size(); ++i) {
    const WordExData& word = m_wrongWords[i];
    CControlUI* item = CWordBaseHandler::CreateControl("Layout\\Word\\WordResult_word_item.xml");
    if (item == nullptr) continue;
    const CString id = IdText(word.material_id);
    // The material id is the key throughout the page: the click handlers read it back from the
    // item or its controls, and both maps use it.
    item->SetUserData(id.GetString());
    item->SetAttribute("bkcolor", i % 2 == 0 ? "#FFF8FBFF" : "#FFFFFFFF");
    if (CControlUI* c = Sub(item, "LblItemWordTxt")) c->SetText(word.content.GetString());
    if (CControlUI* c = Sub(item, "LblItemTrans")) c->SetText(word.translate.GetString());
    if (CControlUI* c = Sub(item, "BtnItemTrans")) c->SetUserData(id.GetString());
    // This button carries the audio address instead of the id, so the click handler has to take
    // the id from the parent item.
    if (CControlUI* c = Sub(item, "BtnItemSpeaker")) c->SetUserData(word.audio_url.GetString());
    COptionUI* fav = AsOption(Sub(item, "OpItemFav"));
    if (fav != nullptr) {
      fav->SetUserData(id.GetString());
      m_favOptions[word.material_id] = fav;
    }
    m_items[word.material_id] = item;
    // When the item finds no place in the list it is deleted here, and both maps drop it first so
    // that no pointer to it remains. Otherwise the list holds the item.
    if (list == nullptr || !list->Add(item)) {
      m_favOptions.erase(word.material_id);
      m_items.erase(word.material_id);
      delete item;
    }
  }
}

void CWordResultFrame::ShowAnswerCard() {
  auto* tree = m_answerCard != nullptr ? static_cast<CTreeNaviUI*>(m_answerCard->GetInterface("TreeNavi")) : nullptr;
  if (tree == nullptr) return;
  // Each question type gives two nodes, a header and below it one node whose children are the
  // cells.
  for (const WordQuestionTypeCount& type : m_stores.structure.CopyQuestionTypes()) {
    TreeNaviNode group(2);
    group.folder = true;
    group.empty = false;
    CString text;
    text.Format("%s(%d)", type.type_name.GetString(), type.count);
    group.text = text.GetString();
    group.textColor = "#FF7C828B";
    group.inset = "0,0,0,0";
    TreeNaviNode cells(3);
    cells.folder = false;
    cells.empty = false;
    int counter = 1;
    for (const WordQuestion& question : m_questions) {
      if (question.question_type != type.question_type) continue;
      auto it = m_scoreList->answers.find(question.id);
      // Unanswered questions get no cell and do not use up a number, so the cells run 1, 2, 3
      // within each type. The count in the header comes from the store and can be larger.
      if (it == m_scoreList->answers.end() || !it->second) continue;
      const double score = it->second->score_rate;
      int state = score > 0.9999 ? 1 : 2;
      // Type 17 is measured against the pass score instead: with 60, a rate of 0.75 gives state 1,
      // where another type would get 2.
      if (question.question_type == 17) state = score > m_passScore / 100 ? 1 : 2;
      cells.childNames.push_back(MakeTreeChildName(counter, state, IdText(question.id).GetString()));
      ++counter;
    }
    // The header has to be added first, because the node it returns is the parent of the cells.
    NaviNode* node = tree->AddItem(group);
    tree->AddItem(cells, node);
  }
}

// ---- the notebook ------------------------------------------------------------------------------------

void CWordResultFrame::QueryFavStates() {
  // Each wrong word starts as not in the notebook. These keys are also the ids the query sends,
  // and an id missing from the reply keeps this 0.
  for (const WordExData& word : m_wrongWords) m_favStates[word.material_id] = 0;
  std::map<int, int> states = m_favStates;
  std::weak_ptr<bool> alive = m_alive;
  const HWND window = m_hWnd;
  // The job works on its own copy of the states and of the requests object; the lambda is mutable
  // because the query writes its answers into that copy.
  WordJobs::Run("QueryInNotebook", [this, alive, window, states, requests = m_requests]() mutable {
    const int result = WordUtil::QueryInNotebook(requests, states);
    // A failed query is silent: nothing is posted and the options stay as they are.
    if (result != 0 || !::IsWindow(window)) return result;
    CMessageWindow::Post(window, [this, alive, states] {
      if (!alive.lock()) return;
      // The answers are merged into the member only inside the posted callback, after the token
      // check, never by the job itself.
      for (const auto& [materialId, state] : states) m_favStates[materialId] = state;
      UpdateFavStates();
    });
    return result;
  });
}

bool CWordResultFrame::AllFav() const {
  // This reads the option controls, not m_favStates, so the options must be up to date before the
  // call. With no options the answer is true.
  for (const auto& [materialId, option] : m_favOptions) {
    if (!option->IsSelected()) return false;
  }
  return true;
}

void CWordResultFrame::UpdateFavStates() {
  for (const auto& [materialId, state] : m_favStates) {
    auto it = m_favOptions.find(materialId);
    // The second argument keeps the option from sending a selection message for a change made by
    // code.
    if (it != m_favOptions.end()) it->second->Selected(state == 1, false);
  }
  // This comes after the loop because AllFav looks at the options just set.
  if (m_favAll != nullptr) m_favAll->Selected(AllFav(), false);
}

void CWordResultFrame::SetFavStates(std::map<int, int> states) {
  m_favStates = std::move(states);
  // An empty map means that the caller knows no states, so the service is asked; otherwise the
  // given states are shown without a request.
  if (m_favStates.empty()) {
    QueryFavStates();
  } else {
    UpdateFavStates();
  }
}

void CWordResultFrame::ToggleFavourite(CControlUI* control) {
  COptionUI* option = AsOption(control);
  if (option == nullptr) return;
  // The click comes before the option changes: not selected means the student adds the word.
  const int state = option->IsSelected() ? 0 : 1;
  const int materialId = UserDataNumber(control);
  std::weak_ptr<bool> alive = m_alive;
  const HWND window = m_hWnd;
  WordJobs::Run("AddToNotebook", [this, alive, window, materialId, state, requests = m_requests] {
    const int result = WordUtil::AddToNotebook(requests, materialId, state);
    // Unlike the query, a failure is posted too, because the click has to be undone on the page.
    if (!::IsWindow(window)) return result;
    CMessageWindow::Post(window, [this, alive, window, materialId, state, result] {
      if (!alive.lock()) return;
      auto it = m_favOptions.find(materialId);
      if (result != 0) {
        // Puts the option back to the opposite of what was asked: a failed add ends up not
        // selected. The option is looked up again here because the job carries only the id.
        if (it != m_favOptions.end()) it->second->Selected(state != 1, false);
        m_openers.ShowWarning(window, 0, "网络异常", 3000, 0, 100);
        return;
      }
      m_favStates[materialId] = state;
      // One word can complete or break the full set, so the option for all words is worked out
      // again.
      if (m_favAll != nullptr) m_favAll->Selected(AllFav(), false);
      if (state == 1) m_openers.ShowWarning(window, 1, "单词已加入生词本", 1000, 0, 100);
    });
    return result;
  });
}

void CWordResultFrame::ToggleAllFavourites() {
  if (m_favAll == nullptr) return;
  const int state = m_favAll->IsSelected() ? 0 : 1;
  const bool allFav = AllFav();
  // Nothing is sent when the words are already in the state asked for, or when a removal is asked
  // while some word is not in the notebook. With two of three words added, a click to add goes on
  // and sends all three ids.
  if ((state == 1 && allFav) || (state == 0 && !allFav)) return;
  std::vector<int> ids;
  for (const WordExData& word : m_wrongWords) ids.push_back(word.material_id);
  std::weak_ptr<bool> alive = m_alive;
  const HWND window = m_hWnd;
  WordJobs::Run("SetNotebookWords", [this, alive, window, ids, state, requests = m_requests] {
    const int result = WordUtil::SetNotebookWords(requests, ids, state);
    if (!::IsWindow(window)) return result;
    CMessageWindow::Post(window, [this, alive, window, state, result] {
      if (!alive.lock()) return;
      if (result != 0) {
        m_openers.ShowWarning(window, 0, "网络异常, 请重试", 3000, 0, 100);
        // The click has changed this option by now, so a failure turns it back; the options of the
        // single words were not touched.
        if (m_favAll != nullptr) m_favAll->Selected(state != 1, false);
        return;
      }
      // One success covers all the ids sent, so every option and its stored state take the new
      // value together.
      for (const auto& [materialId, option] : m_favOptions) {
        option->Selected(state == 1, false);
        m_favStates[materialId] = state;
      }
      if (state == 1) m_openers.ShowWarning(window, 1, "所有单词已加入生词本", 1000, 0, 100);
    });
    return result;
  });
}

// ---- clicks, links, messages -------------------------------------------------------------------------

void CWordResultFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    OnClick(msg);
  } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    FrameSkeleton::OnSelectChanged(msg);
  } else if (msg.sType == DUI_MSGTYPE_LINK) {
    OnLink(msg);
  }
}

void CWordResultFrame::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const std::string name = sender->GetName();
  if (name == "BtnClose" || name == "BtnReturn") {
    Return();
  } else if (name == "BtnItemSpeaker") {
    const int materialId = UserDataNumber(sender->GetParent());
    // The id goes along with the address. When playing ends, HandleCustomMessage reads a number
    // from the player's media path to find the item to reset.
    m_handler.PlayAudioUrl(sender->GetUserData().c_str(), IdText(materialId));
    Animate(materialId, true);
  } else if (name == "BtnItemTrans") {
    // The cells of the answer card are matched by a part of their name, not by the whole of it as
    // the other controls are.
    OpenDetail(sender);
  } else if (name.find("TreeChild") != std::string::npos) {
    OpenCardQuestion(sender);
  } else if (name == "BtnPrac") {
    PractiseAgain();
  } else if (name == "OpItemFav") {
    ToggleFavourite(sender);
  } else if (name == "OpFavAll") {
    ToggleAllFavourites();
  }
}

void CWordResultFrame::OnLink(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  // The class is checked before the cast below, since other controls could send a link message as
  // well.
  if (sender == nullptr || std::string(sender->GetClass()) != "TextUI") return;
  auto* text = static_cast<CTextUI*>(sender->GetInterface("Text"));
  // wParam is the index of the clicked link within the text.
  CDuiString* link = text != nullptr ? text->GetLinkContent(static_cast<int>(msg.wParam)) : nullptr;
  if (link == nullptr || std::string(link->c_str()) != "show_web") return;
  // Only a web address of the sender's user data is opened, never a program or a file.
  WebLinks::OpenWebLink(sender->GetUserData().c_str(), m_config, m_openers);
}

LRESULT CWordResultFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  return WordWindow::SysCommand(
      m_hWnd, wParam, [&] { return CWindowWnd::HandleMessage(uMsg, wParam, lParam); },
      [this] { Close(kSysCloseCode); }, nullptr, nullptr);
}

LRESULT CWordResultFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (uMsg != WM_MEDIA_END) {
    bHandled = FALSE;
    return 0;
  }
  auto* player = reinterpret_cast<CMediaPlayer*>(wParam);
  // The pointer from the message is compared with the handler's current player before it is used,
  // so a message about another player is ignored without reading from it.
  if (player != nullptr && player == m_handler.GetPlayer()) Animate(std::atoi(player->GetMediaPath().GetString()), false);
  return 0;
}

void CWordResultFrame::Animate(int materialId, bool on) {
  // Starting one item first resets all the others, so at most one shows the moving speaker.
  // Stopping touches only the item named, and an unknown id changes nothing more.
  if (on) {
    for (const auto& [id, item] : m_items) {
      SetVisible(Sub(item, "BtnItemSpeaker"), true);
      SetVisible(Sub(item, "GifItemSpeaker"), false);
    }
  }
  auto it = m_items.find(materialId);
  if (it == m_items.end()) return;
  SetVisible(Sub(it->second, "BtnItemSpeaker"), !on);
  SetVisible(Sub(it->second, "GifItemSpeaker"), on);
}

// ---- leaving -------------------------------------------------------------------------------------------

void CWordResultFrame::OpenDetail(CControlUI* sender) {
  auto request = std::make_unique<MainWndMsgParam>();
  request->name = m_taskId;
  MainWndWordContext& word = request->wordContext;
  word.sourceList = "WordResult";
  // The sender is the button inside the item, and its parent holds the material id. The list that
  // follows has the wrong words in the order shown here.
  word.firstMaterialId = UserDataNumber(sender->GetParent());
  for (const WordExData& wrong : m_wrongWords) word.idList.push_back(wrong.material_id);
  // The notebook states known here travel with the request.
  word.favourites = m_favStates;
  word.openerWindow = m_hWnd;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_DETAIL, std::move(request));
}

void CWordResultFrame::OpenCardQuestion(CControlUI* cell) {
  auto request = std::make_unique<MainWndMsgParam>();
  request->name = m_taskId;
  request->wordContext.startQuestionId = UserDataNumber(cell);
  request->wordContext.review = true;
  // This is the flag that chose the score list in Load, passed on so that the review is asked for
  // with the same choice.
  request->wordContext.returnFlag = m_request.wordContext.returnFlag;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_PRAC, std::move(request));
}

void CWordResultFrame::PractiseAgain() {
  // Load may have ended without a score list, and the loop below would then follow a null pointer.
  if (!m_scoreList) return;
  // The records are the store's: the practice asks again the questions whose flag is cleared.
  for (const auto& [id, score] : m_scoreList->answers) {
    // The rule is the one that chose the wrong words, so right answers keep their flag. The flags
    // are cleared before the request is posted, so the practice finds them ready.
    if (score && IsWrong(*score)) score->answered = false;
  }
  auto request = std::make_unique<MainWndMsgParam>();
  request->name = m_taskId;
  request->wordContext.reviewSubset = true;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_PRAC, std::move(request));
}

void CWordResultFrame::Return() {
  // The ways back are tried in order, and the first that succeeds ends the search: the homework
  // page, then the study plan, then the plain return of the main window.
  if (m_openers.OpenHomeworkById(m_taskId, false)) return;
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow())) return;
  if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
}
