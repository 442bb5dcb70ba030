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

using Opener = void (*)(const CFrameFactory&, PageCall&);

const std::map<std::string, Opener>& Openers() {
  using namespace PageWindows;
  using namespace HomeworkWindows;
  static const auto* openers = new std::map<std::string, Opener>{
      // ---- page windows ----
      {"OpenPracticeList",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenPracticeList(f, Text(c, 0), c.mainWindow); }},
      {"OpenTextList",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenTextList(f, Text(c, 0), c.mainWindow); }},
      {"OpenPracticeItem",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenPracticeItem(f, Request(c), c.mainWindow); }},
      {"OpenSpecialItem",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenSpecialItem(f, Text(c, 0), Text(c, 1), c.mainWindow); }},
      {"OpenListenList",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenListenList(f, Text(c, 0), Text(c, 1), c.mainWindow); }},
      {"OpenListenItem",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenListenItem(f, Request(c), c.mainWindow); }},
      {"OpenFollowList",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenFollowList(f, Text(c, 0), Text(c, 1)); }},
      {"OpenFollowStudy", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenFollowStudy(f, Request(c)); }},
      {"OpenFollowItem", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenFollowItem(f, Request(c)); }},
      {"OpenFollowResult",
       [](const CFrameFactory& f, PageCall& c) {
         c.frame = OpenFollowResult(f, Request(c), Text(c, 0), Flag(c, 0), Flag(c, 1));
       }},
      {"OpenDubPractice", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenDubPractice(f, Request(c)); }},
      {"OpenDubResult", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenDubResult(f, Request(c)); }},
      {"OpenDubList", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenDubList(f); }},
      {"OpenWordPrac",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWordPrac(f, Number(c, 0), Request(c)); }},
      {"OpenWordDetail",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWordDetail(f, Number(c, 0), Request(c)); }},
      {"OpenWordResult",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWordResult(f, Number(c, 0), Request(c)); }},
      {"OpenWordList",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWordList(f, Number(c, 0), Request(c)); }},
      {"OpenSymbolLearn",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenSymbolLearn(f, Text(c, 0), Text(c, 1), c.mainWindow); }},
      {"OpenSymbolItem",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenSymbolItem(f, Text(c, 0), Text(c, 1), Flag(c, 0)); }},
      {"OpenStudyPlan", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenStudyPlan(f); }},
      {"OpenZxxlDetail", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenZxxlDetail(f, Number(c, 0)); }},
      {"OpenCcPaper", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenCcPaper(f, Text(c, 0)); }},
      {"OpenCcPaperPrac", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenCcPaperPrac(f, Text(c, 0)); }},
      // ---- homework and reading-writing windows ----
      {"ShowHomeworkMultiPractiseTips",
       [](const CFrameFactory& f, PageCall& c) { c.result = ShowHomeworkMultiPractiseTips(f, c.owner, Text(c, 0)); }},
      {"ShowCountDown",
       [](const CFrameFactory& f, PageCall& c) {
         c.result = ShowCountDown(f, c.owner, Text(c, 0), Text(c, 1), Flag(c, 0), Number(c, 1), Number(c, 2), c.anchor);
       }},
      {"ShowLimitTimeTip",
       [](const CFrameFactory& f, PageCall& c) { c.result = ShowLimitTimeTip(f, c.owner, Text(c, 0)); }},
      {"CreateLoadingScoreWnd",
       [](const CFrameFactory& f, PageCall& c) {
         c.window = CreateLoadingScoreWnd(f, c.owner, Text(c, 0), Text(c, 1), Flag(c, 0));
       }},
      {"OpenHomeworkHomePage",
       [](const CFrameFactory& f, PageCall& c) {
         c.frame = OpenHomeworkHomePage(f, Text(c, 0), Text(c, 1), Flag(c, 0), c.mainWindow);
       }},
      {"OpenEssayForExam",
       [](const CFrameFactory& f, PageCall& c) {
         c.frame = OpenEssayForExam(f, Text(c, 0), Text(c, 1), Flag(c, 0), Text(c, 2), c.mainWindow);
       }},
      {"OpenWriteHomePage", [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWriteHomePage(f, c.mainWindow); }},
      {"OpenWriteItem",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWriteItem(f, Number(c, 0), c.mainWindow); }},
      {"OpenWriteNavi",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWriteNavi(f, Number(c, 0), c.mainWindow); }},
      {"OpenWriteSelect",
       [](const CFrameFactory& f, PageCall& c) { c.frame = OpenWriteSelect(f, Request(c), c.mainWindow); }},
  };
  return *openers;
}

// The openers that read the run's configuration.
using ConfiguredOpener = void (*)(const CFrameFactory&, PageCall&, const ProgramConfigRecord&);

const std::map<std::string, ConfiguredOpener>& ConfiguredOpeners() {
  using namespace PageWindows;
  static const auto* openers = new std::map<std::string, ConfiguredOpener>{
      {"OpenExamineItem",
       [](const CFrameFactory& f, PageCall& c, const ProgramConfigRecord& config) {
         c.frame = OpenExamineItem(f, Request(c), Number(c, 0), Flag(c, 1), config, c.mainWindow);
       }},
      {"OpenVoiceTest",
       [](const CFrameFactory& f, PageCall& c, const ProgramConfigRecord& config) {
         c.frame = OpenVoiceTest(f, Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), config, c.mainWindow);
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

using FactoryOpener = void (*)(const CFrameFactory&, PageCall&, const Handed&);

const std::map<std::string, FactoryOpener>& FactoryOpeners() {
  using namespace PageWindows;
  using namespace HomeworkWindows;
  static const auto* openers = new std::map<std::string, FactoryOpener>{
      {"OpenSymbolNavi",
       [](const CFrameFactory& f, PageCall& c, const Handed& h) {
         c.frame = OpenSymbolNavi(f, Request(c), Number(c, 0), c.mainWindow, h.homework);
       }},
      {"OpenClassroom",
       [](const CFrameFactory& f, PageCall& c, const Handed& h) {
         c.frame = OpenClassroom(f, Text(c, 0), h.classroom);
       }},
      {"ShowHomeworkFeedback",
       [](const CFrameFactory& f, PageCall& c, const Handed& h) {
         ShowHomeworkFeedback(f, c.owner, Text(c, 0), Number(c, 0), h.homework);
       }},
      {"ShowHomeworkFail",
       [](const CFrameFactory& f, PageCall& c, const Handed& h) {
         c.result = ShowHomeworkFail(f, c.owner, Text(c, 0), h.homework);
       }},
      {"OpenHomeworkById",
       [](const CFrameFactory& f, PageCall& c, const Handed& h) {
         c.result = OpenHomeworkById(f, Text(c, 0), Flag(c, 0), c.mainWindow, h.homework) ? 1 : 0;
       }},
      {"OpenEssayPractice",
       [](const CFrameFactory& f, PageCall& c, const Handed& h) {
         c.frame = OpenEssayPractice(f, Text(c, 0), Flag(c, 0), c.windowOut, Text(c, 1), Text(c, 2), Text(c, 3),
                                     c.mainWindow, h.homework);
       }},
      {"OpenReadWriteHomework",
       [](const CFrameFactory&, PageCall& c, const Handed& h) {
         c.result = OpenReadWriteHomework(Text(c, 0), c.owner, h.self, h.homework, h.writeShared);
       }},
      {"PrepareReadWriteHomework",
       [](const CFrameFactory&, PageCall& c, const Handed& h) {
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
    own->second(*this, call, Handed{self, HomeworkStepsOrNone(), ListenClassStepsOrNone(), WriteSharedOrOwn()});
    return true;
  }
  auto configured = ConfiguredOpeners().find(opener);
  if (configured != ConfiguredOpeners().end()) {
    const ProgramConfigRecord defaults;
    configured->second(*this, call, config_ != nullptr ? *config_ : defaults);
    return true;
  }
  auto it = Openers().find(opener);
  if (it == Openers().end()) return false;
  it->second(*this, call);
  return true;
}
