// The page and homework openers of WindowOpeners, one row each: how the values the opener hands over
// (see client/core/window_openers_front_pages.cpp) reach PageWindows and HomeworkWindows, and what the
// opener answers.
#include <map>

#include "client/app/frame_factory.h"
#include "client/app/homework_windows.h"
#include "client/app/page_windows.h"
#include "client/core/main_wnd_records.h"

namespace {

CString Text(const PageCall& c, std::size_t i) { return i < c.texts.size() ? CString(c.texts[i]) : CString(); }
int Number(const PageCall& c, std::size_t i) { return i < c.numbers.size() ? c.numbers[i] : 0; }
bool Flag(const PageCall& c, std::size_t i) { return Number(c, i) != 0; }
// A copy of the caller's request (an empty one when none was given).
MainWndMsgParam Request(const PageCall& c) { return c.request != nullptr ? *c.request : MainWndMsgParam{}; }

using Opener = void (*)(PageCall&);

const std::map<std::string, Opener>& Openers() {
  using namespace PageWindows;
  using namespace HomeworkWindows;
  static const auto* openers = new std::map<std::string, Opener>{
      // ---- page windows ----
      {"OpenPracticeList", [](PageCall& c) { c.frame = OpenPracticeList(Text(c, 0), c.mainWindow); }},
      {"OpenTextList", [](PageCall& c) { c.frame = OpenTextList(Text(c, 0), c.mainWindow); }},
      {"OpenPracticeItem", [](PageCall& c) { c.frame = OpenPracticeItem(Request(c), c.mainWindow); }},
      {"OpenSpecialItem", [](PageCall& c) { c.frame = OpenSpecialItem(Text(c, 0), Text(c, 1), c.mainWindow); }},
      {"OpenListenList", [](PageCall& c) { c.frame = OpenListenList(Text(c, 0), Text(c, 1), c.mainWindow); }},
      {"OpenListenItem", [](PageCall& c) { c.frame = OpenListenItem(Request(c), c.mainWindow); }},
      {"OpenFollowList", [](PageCall& c) { c.frame = OpenFollowList(Text(c, 0), Text(c, 1)); }},
      {"OpenFollowStudy", [](PageCall& c) { c.frame = OpenFollowStudy(Request(c)); }},
      {"OpenFollowItem", [](PageCall& c) { c.frame = OpenFollowItem(Request(c)); }},
      {"OpenFollowResult",
       [](PageCall& c) { c.frame = OpenFollowResult(Request(c), Text(c, 0), Flag(c, 0), Flag(c, 1)); }},
      {"OpenDubPractice", [](PageCall& c) { c.frame = OpenDubPractice(Request(c)); }},
      {"OpenDubResult", [](PageCall& c) { c.frame = OpenDubResult(Request(c)); }},
      {"OpenDubList", [](PageCall& c) { c.frame = OpenDubList(); }},
      {"OpenWordPrac", [](PageCall& c) { c.frame = OpenWordPrac(Number(c, 0), Request(c)); }},
      {"OpenWordDetail", [](PageCall& c) { c.frame = OpenWordDetail(Number(c, 0), Request(c)); }},
      {"OpenWordResult", [](PageCall& c) { c.frame = OpenWordResult(Number(c, 0), Request(c)); }},
      {"OpenWordList", [](PageCall& c) { c.frame = OpenWordList(Number(c, 0), Request(c)); }},
      {"OpenSymbolLearn", [](PageCall& c) { c.frame = OpenSymbolLearn(Text(c, 0), Text(c, 1), c.mainWindow); }},
      {"OpenSymbolItem", [](PageCall& c) { c.frame = OpenSymbolItem(Text(c, 0), Text(c, 1), Flag(c, 0)); }},
      {"OpenStudyPlan", [](PageCall& c) { c.frame = OpenStudyPlan(); }},
      {"OpenZxxlDetail", [](PageCall& c) { c.frame = OpenZxxlDetail(Number(c, 0)); }},
      {"OpenCcPaper", [](PageCall& c) { c.frame = OpenCcPaper(Text(c, 0)); }},
      {"OpenCcPaperPrac", [](PageCall& c) { c.frame = OpenCcPaperPrac(Text(c, 0)); }},
      // ---- homework and reading-writing windows ----
      {"ShowHomeworkMultiPractiseTips",
       [](PageCall& c) { c.result = ShowHomeworkMultiPractiseTips(c.owner, Text(c, 0)); }},
      {"ShowCountDown",
       [](PageCall& c) {
         c.result = ShowCountDown(c.owner, Text(c, 0), Text(c, 1), Flag(c, 0), Number(c, 1), Number(c, 2), c.anchor);
       }},
      {"ShowLimitTimeTip", [](PageCall& c) { c.result = ShowLimitTimeTip(c.owner, Text(c, 0)); }},
      {"CreateLoadingScoreWnd",
       [](PageCall& c) { c.window = CreateLoadingScoreWnd(c.owner, Text(c, 0), Text(c, 1), Flag(c, 0)); }},
      {"OpenHomeworkHomePage",
       [](PageCall& c) { c.frame = OpenHomeworkHomePage(Text(c, 0), Text(c, 1), Flag(c, 0), c.mainWindow); }},
      {"OpenEssayForExam",
       [](PageCall& c) { c.frame = OpenEssayForExam(Text(c, 0), Text(c, 1), Flag(c, 0), Text(c, 2), c.mainWindow); }},
      {"OpenWriteHomePage", [](PageCall& c) { c.frame = OpenWriteHomePage(c.mainWindow); }},
      {"OpenWriteItem", [](PageCall& c) { c.frame = OpenWriteItem(Number(c, 0), c.mainWindow); }},
      {"OpenWriteNavi", [](PageCall& c) { c.frame = OpenWriteNavi(Number(c, 0), c.mainWindow); }},
      {"OpenWriteSelect", [](PageCall& c) { c.frame = OpenWriteSelect(Request(c), c.mainWindow); }},
  };
  return *openers;
}

// The openers that read the run's configuration.
using ConfiguredOpener = void (*)(PageCall&, const ProgramConfigRecord&);

const std::map<std::string, ConfiguredOpener>& ConfiguredOpeners() {
  using namespace PageWindows;
  static const auto* openers = new std::map<std::string, ConfiguredOpener>{
      {"OpenExamineItem",
       [](PageCall& c, const ProgramConfigRecord& config) {
         c.frame = OpenExamineItem(Request(c), Number(c, 0), Flag(c, 1), config, c.mainWindow);
       }},
      {"OpenVoiceTest",
       [](PageCall& c, const ProgramConfigRecord& config) {
         c.frame = OpenVoiceTest(Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), config, c.mainWindow);
       }},
  };
  return *openers;
}

// What the factory hands the openers that call the run's steps: itself as the run's openers
// (whose loading window the reading-writing preparation runs under), the homework module's steps
// and the classroom's.
struct Handed {
  const WindowOpeners& self;
  const HomeworkSteps& homework;
  const ListenClassSteps& classroom;
  WriteSharedData& writeShared;
};

using FactoryOpener = void (*)(PageCall&, const Handed&);

const std::map<std::string, FactoryOpener>& FactoryOpeners() {
  using namespace PageWindows;
  using namespace HomeworkWindows;
  static const auto* openers = new std::map<std::string, FactoryOpener>{
      {"OpenSymbolNavi",
       [](PageCall& c, const Handed& h) {
         c.frame = OpenSymbolNavi(Request(c), Number(c, 0), c.mainWindow, h.homework);
       }},
      {"OpenClassroom", [](PageCall& c, const Handed& h) { c.frame = OpenClassroom(Text(c, 0), h.classroom); }},
      {"ShowHomeworkFeedback",
       [](PageCall& c, const Handed& h) { ShowHomeworkFeedback(c.owner, Text(c, 0), Number(c, 0), h.homework); }},
      {"ShowHomeworkFail",
       [](PageCall& c, const Handed& h) { c.result = ShowHomeworkFail(c.owner, Text(c, 0), h.homework); }},
      {"OpenHomeworkById",
       [](PageCall& c, const Handed& h) {
         c.result = OpenHomeworkById(Text(c, 0), Flag(c, 0), c.mainWindow, h.homework) ? 1 : 0;
       }},
      {"OpenEssayPractice",
       [](PageCall& c, const Handed& h) {
         c.frame = OpenEssayPractice(Text(c, 0), Flag(c, 0), c.windowOut, Text(c, 1), Text(c, 2), Text(c, 3),
                                     c.mainWindow, h.homework);
       }},
      {"OpenReadWriteHomework",
       [](PageCall& c, const Handed& h) {
         c.result = OpenReadWriteHomework(Text(c, 0), c.owner, h.self, h.homework, h.writeShared);
       }},
      {"PrepareReadWriteHomework",
       [](PageCall& c, const Handed& h) {
         PrepareReadWriteHomework(Text(c, 0), h.self, h.homework, h.writeShared);
       }},
  };
  return *openers;
}

}  // namespace

const HomeworkSteps& CFrameFactory::HomeworkStepsOrNone() const {
  static const HomeworkSteps none;
  return homeworkSteps_ != nullptr ? *homeworkSteps_ : none;
}

const ListenClassSteps& CFrameFactory::ListenClassStepsOrNone() const {
  static const ListenClassSteps none;
  return listenClassSteps_ != nullptr ? *listenClassSteps_ : none;
}

bool CFrameFactory::OpenPage(const std::string& opener, PageCall& call) {
  call.mainWindow = MainWindow();
  auto own = FactoryOpeners().find(opener);
  if (own != FactoryOpeners().end()) {
    const WindowOpeners self(this, mainWindow_);
    own->second(call, Handed{self, HomeworkStepsOrNone(), ListenClassStepsOrNone(), WriteSharedOrOwn()});
    return true;
  }
  auto configured = ConfiguredOpeners().find(opener);
  if (configured != ConfiguredOpeners().end()) {
    const ProgramConfigRecord defaults;
    configured->second(call, config_ != nullptr ? *config_ : defaults);
    return true;
  }
  auto it = Openers().find(opener);
  if (it == Openers().end()) return false;
  it->second(call);
  return true;
}
