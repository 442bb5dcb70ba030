#pragma once
// The page controllers of the main window by class key ("CExamineWndController"): each module
// feature registers the maker of its controller class and how to recognise an instance in the
// registry it is handed (the run's is AppContext::controllerMakers); the factory table (by module
// name) ships here. A module whose controller class is not registered
// yet shows its page without a controller.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/core/window_openers_front.h"
#include "client/mainframe/page_frame_openers.h"
#include "platform/base/mutex.h"
#include "platform/mfc/cstring.h"

namespace DuiLib {
class CPaintManagerUI;
}
class CControllerMgr;
class DubData;
class SPCache;
class CurrentStudyPlan;
class CStudyContext;
class SignedInSessionRecord;
class ProgramConfigRecord;
class CWndController;
class AdvertStore;
class FrameMakers;
class CHomepageHandler;
class CStudyInfoHandler;
struct JobServices;
struct RunState;

// What a maker may use; each class takes what its row names.
struct ControllerInputs {
  CString typeText;  // the converted module text, or the row's fixed type ("88", "12", ...)
  DuiLib::CPaintManagerUI* paintManager = nullptr;
  std::shared_ptr<CHomepageHandler> homepageHandler;
  std::shared_ptr<CStudyInfoHandler> studyInfoHandler;
  // The run's services (the main window's, which outlive its pages); null: none (each slot
  // counts as unavailable).
  const JobServices* services = nullptr;
  // The main window's window openers (over no factory: the page opens nothing).
  WindowOpeners openers;
  // The run's registry of living page controllers (the main window's feeds' record, which
  // outlives the pages and their jobs); a controller that registers itself is not made without it.
  CControllerMgr* controllers = nullptr;
  // The run's study plan cache (the main window's feeds' record, which outlives the pages and
  // their jobs); the pages that show or reload the current plan are not made without it.
  SPCache* studyPlans = nullptr;
  // The run's way to the current study plan (the main window's feeds' record, which outlives the
  // pages); the home page's study plan tile and the synchronised-learning card read it. Null: no plan.
  const CurrentStudyPlan* currentStudyPlan = nullptr;
  // The run's shared flags (the main window's, which outlive the pages and their jobs); the pages
  // that show or set the wrongbook's count, and the homework tab (its late-submission hint, once
  // per run), are not made without them.
  RunState* run = nullptr;
  // The run's signed-in session (the main window's, which outlives its pages); the pages that
  // read the kind of account or read or change the account's row are not made without it.
  SignedInSessionRecord* session = nullptr;
  // The run's dubbing data (the main window's feeds' record, which outlives the pages and their
  // jobs); the skill page, which lists and opens dubs, is not made without it.
  DubData* dubs = nullptr;
  // The run's study context (the main window's feeds' record, which outlives the pages and their
  // jobs); the pages that show or fill the catalogue are not made without it.
  CStudyContext* study = nullptr;
  // ---- the program's configuration -------------------------------------------------------
  // The run's configuration (the main window's, which outlives its pages): the home and
  // prediction pages read its test switch; null: the production service's pages.
  const ProgramConfigRecord* config = nullptr;
  // ---- the run's adverts ---------------------------------------------------------------------
  // The main window's feeds' store (which outlives its pages): the study centre's and skill
  // advance's banners show its lists; null: no banner.
  const AdvertStore* adverts = nullptr;
  // ---- the run's frame makers -----------------------------------------------------------------
  // The run's registry of frame makers (the main window's, which outlives its pages): the Me
  // page makes its modal frames from it; null: it opens none.
  const FrameMakers* frameMakers = nullptr;
};

// A registry of page controller makers by class key. Its holder (the run's is
// AppContext::controllerMakers) outlives every controller made from it; makers may be registered
// and asked from any thread.
class ControllerMakers {
 public:
  using Maker = std::function<CWndController*(const ControllerInputs&)>;
  using IsInstance = std::function<bool(const CWndController*)>;

  ControllerMakers() = default;
  ControllerMakers(const ControllerMakers&) = delete;
  ControllerMakers& operator=(const ControllerMakers&) = delete;

  // Registers (or replaces) the maker of a class and how to recognise its instances.
  void Register(const std::string& classKey, Maker maker, IsInstance isInstance);
  // Registers class T (its instances recognised with a dynamic type test).
  template <class T>
  void Register(const std::string& classKey, Maker maker) {
    Register(classKey, std::move(maker), [](const CWndController* c) { return dynamic_cast<const T*>(c) != nullptr; });
  }
  bool IsRegistered(const std::string& classKey) const;
  bool IsInstanceOf(const std::string& classKey, const CWndController* controller) const;
  // A new controller of the class, handed the inputs' window openers and this registry's table of
  // page frame openers (HandOpeners), or null when none is registered. The maker runs outside the
  // registry's lock.
  CWndController* Make(const std::string& classKey, const ControllerInputs& inputs) const;
  // The table of page frame openers the controllers made here open their frames by (the shipped
  // rows until a test replaces one).
  PageFrameOpeners& PageFrames() { return pageFrames_; }

 private:
  struct Entry {
    Maker maker;
    IsInstance isInstance;
  };
  mutable vek::Mutex lock_;
  std::map<std::string, Entry> entries_ GUARDED_BY(lock_);
  PageFrameOpeners pageFrames_;
};

// One row of the factory table: the module name, the class, and the fixed type text when the
// row has one (else the converted module text is passed).
struct ControllerRow {
  const char* moduleName;
  const char* classKey;
  const char* fixedType;  // null: the converted module text
};

// The row of a module name (compared case-sensitively), or null.
const ControllerRow* FindControllerRow(const CString& moduleName);
