/*
 * Turns the resource columns and the student's stored results into the cards of three pages. On
 * "init" each page reads the completion and average maps, both keyed by L2_id, fetches its column
 * rows, builds one control per card from a layout and fills it by the names of its sub-controls.
 * Cards and their data are matched by index, so the two sequences must stay in the same order. A
 * finished card passes to its list, which then owns it; when a sub-control is missing, the current
 * card and those after it are still unowned and are deleted on the spot. The user data put on each
 * start button is what the main window later reads to choose the module.
 */
#include "client/mainframe/module_cards.h"

#include <map>

#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/module_names.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "client/db/set_column_table.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/controller_factory.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/current_study_plan.h"

using namespace DuiLib;

namespace {

// Null for a null manager or parent as well as for an unknown name, so callers need to test only
// the result.
CControlUI* Child(CPaintManagerUI* pm, CControlUI* parent, const char* name) {
  return pm != nullptr && parent != nullptr ? pm->FindSubControlByName(parent, name) : nullptr;
}

// Rounds to a whole number: 45.6 gives "完成度: 46%". The doubled percent sign prints one.
CString CompletionText(double c) {
  CString text;
  text.Format("完成度: %.0lf%%", c);
  return text;
}

// A column without stored results counts as 0. The search uses find because the map is const and
// must not gain entries.
double Lookup(const std::map<CString, double>& values, const CString& key) {
  auto it = values.find(key);
  return it != values.end() ? it->second : 0;
}

}  // namespace

// Keeps a small start visible, since the text has no decimals: 0.3 would print as 0% but becomes 1
// and prints as 1%. A value such as 0.000005 counts as nothing done and still prints as 0%.
double ShownCompletion(double complete) { return complete > 0.00001 && complete < 1 ? 1 : complete; }

// ---- synchronised learning ------------------------------------------------------------------

CTbxlWndController::~CTbxlWndController() { m_list = nullptr; }

void CTbxlWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if (msg.sType == "init") {
    // The sender's manager is preferred because the named controls are looked up in it; the page's
    // own manager serves when there is no sender.
    m_pm = msg.pSender != nullptr ? msg.pSender->GetManager() : m_pPaintManager;
    if (m_pm != nullptr) BuildModuleCards();
  }
}

// Reads the data first, then checks the page, and only then empties the list, so a page that lacks
// a control returns -1 with its old cards untouched.
int CTbxlWndController::BuildModuleCards() {
  std::map<CString, double> completes, averages;
  CTblOpr::getSetColumnCompletes(completes);
  CTblOpr::getSetColumnAvgPoints(averages);
  const std::vector<SetColumnRow> rows = CSetColumnTable::getByLevel1("1", "", m_rows);
  // The page must hold all five names, although only "Tbxl_List" is used afterwards. The null test
  // of m_pm sits inside the loop and also covers the lookup that follows it.
  for (const char* name : {"Title", "Title_Split", "Main_Content", "Tbxl_MainFrame", "Tbxl_List"}) {
    if (m_pm == nullptr || m_pm->FindControl(name) == nullptr) return -1;
  }
  m_list = static_cast<CContainerUI*>(m_pm->FindControl("Tbxl_List")->GetInterface("Container"));
  if (m_list == nullptr) return -1;
  // A repeated "init" would otherwise add a second set of cards after the first.
  m_list->RemoveAll();
  // The plan is read once per build, so that completion, average and day count on its card come
  // from the same reading.
  const auto plan = m_currentStudyPlan != nullptr ? m_currentStudyPlan->Read() : nullptr;
  std::vector<CControlUI*> cards = BuildControlsFromLayout("ModuleItem", static_cast<int>(rows.size()));
  int height = 0;
  int result = 0;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    CControlUI* card = cards[i];
    // Valid because the cards were requested by rows.size() and keep the order of the rows.
    const SetColumnRow& row = rows[i];
    CControlUI* icon = Child(m_pm, card, "module_icon");
    CControlUI* name = Child(m_pm, card, "module_name");
    CControlUI* rate = Child(m_pm, card, "comp_rate");
    CControlUI* tag = Child(m_pm, card, "Tag");
    CControlUI* work = Child(m_pm, card, "work_module");
    CControlUI* score = Child(m_pm, card, "ScoreLayout");
    if (!icon || !name || !rate || !tag || !work || !score) {
      result = -1;
      // Cards before i already belong to m_list and stay there; deleting them here would free them
      // twice. The height below is still set for the ones that were added.
      for (std::size_t j = i; j < cards.size(); ++j) delete cards[j];
      break;
    }
    const CString type = row.L2_id;
    const CString module = ModuleNames::GetModuleNameByType(type);
    CString image;
    image.Format("NewMain\\Icon_%s.png", module.GetString());
    icon->SetBkImage(image.GetString());
    name->SetText(row.L2_name.GetString());
    double complete = Lookup(completes, type);
    double average = Lookup(averages, type);
    // The classroom card replaces its stored completion with the lessons' sum divided by the
    // column's SetCount: rates 50, 100 and 30 with a SetCount of 4 give 180 / 4 = 45. The test for
    // 0 prevents the division and leaves the stored value in place; without a rate source the sum
    // is 0.
    if (type == "108" && row.SetCount != 0) {
      double sum = 0;
      if (m_classroomRates) {
        for (double r : m_classroomRates()) sum += r;
      }
      // Divides by the number of sets, not by the number of rates, so lessons that report no rate
      // pull the value down.
      complete = sum / row.SetCount;
    } else if (type == "168" && plan) {
      complete = plan->completion;
      average = plan->avg_point;
    }
    rate->SetText(CompletionText(ShownCompletion(complete)).GetString());
    work->SetText("开始练习");
    // The name, not the type number, travels on the button: OnWorkModuleClick reads it back as the
    // module to open.
    work->SetUserData(module.GetString());
    if (type == "108") {
      CControlUI* h1 = Child(m_pm, card, "height_1");
      CControlUI* h2 = Child(m_pm, card, "height_2");
      if (h1 != nullptr && h2 != nullptr) {
        // This card has no stars. h2 takes over the heights of the two controls hidden here, so
        // the card's content keeps its total height: 20 for the score, 15 for h2 and 10 for h1
        // make h2 45 high.
        h2->SetFixedHeight(score->GetFixedHeight() + h2->GetFixedHeight() + h1->GetFixedHeight());
        h1->SetVisible(false);
      }
      score->SetVisible(false);
    } else {
      ShowStars(score, average);
    }
    m_list->Add(card);
    // Counts one row for every three cards, on the first card of each. Seven cards add a height at
    // i = 0, 3 and 6.
    if (i % 3 == 0) height += card->GetFixedHeight() + m_list->GetChildPadding();
    if (!row.Text.IsEmpty()) {
      tag->SetText(row.Text.GetString());
      tag->SetVisible(true);
    } else {
      tag->SetVisible(false);
      // The plan's day badge appears only when the column has no text of its own, as both mark the
      // same card.
      if (type == "168" && plan) {
        // Counts of 12 and 5 give 7, shown in "Tag1"; 30 and 5 give 25, shown in "Tag2"; 130 and 5
        // give 125, which is shown as dots in "Tag2". For 0 or a negative difference neither badge
        // is touched.
        const int days = plan->second_day_count - plan->first_day_count;
        CControlUI* tag1 = Child(m_pm, card, "Tag1");
        CControlUI* tag2 = Child(m_pm, card, "Tag2");
        CString count;
        count.Format("%d", days);
        if (days >= 1 && days <= 9 && tag1 != nullptr) {
          tag1->SetText(count.GetString());
          tag1->SetVisible(true);
        } else if (days >= 10 && days <= 99 && tag2 != nullptr) {
          tag2->SetText(count.GetString());
          tag2->SetVisible(true);
        } else if (days > 99 && tag2 != nullptr) {
          tag2->SetText("···");
          tag2->SetVisible(true);
        }
      }
    }
  }
  const RECT inset = m_list->GetInset();
  // Each row added one padding, but the last row has none below it, so one is taken off. Three
  // rows of 200 with a padding of 10 sum to 630 and give 620 plus the insets.
  m_list->SetFixedHeight(height + inset.top + inset.bottom - m_list->GetChildPadding());
  return result;
}

// ---- special training -----------------------------------------------------------------------

CZxxlWndController::~CZxxlWndController() = default;

void CZxxlWndController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "init") BuildOverview(msg);
}

// Stacks up to three sections and gives the frame and the item box the same total height, the
// sections' heights plus the frame's inset.
int CZxxlWndController::BuildOverview(TNotifyUI& msg) {
  std::map<CString, double> completes, averages;
  CTblOpr::getSetColumnCompletes(completes);
  CTblOpr::getSetColumnAvgPoints(averages);
  CPaintManagerUI* pm = msg.pSender != nullptr ? msg.pSender->GetManager() : m_pPaintManager;
  CControlUI* frame = pm != nullptr ? pm->FindControl("Zxxl_MainFrame") : nullptr;
  CControlUI* items = pm != nullptr ? pm->FindControl("Zxxl_Item") : nullptr;
  auto* box = items != nullptr ? static_cast<CContainerUI*>(items->GetInterface("Container")) : nullptr;
  auto* frameBox = frame != nullptr ? static_cast<CContainerUI*>(frame->GetInterface("Container")) : nullptr;
  if (box == nullptr || frameBox == nullptr) return -1;
  int height = 0;
  // This order is the order of the sections on the page.
  for (const char* module : {"2", "5", "3"}) {
    const int section = BuildSection(pm, box, CSetColumnTable::getByLevel1(module, "", m_rows), completes, averages);
    // A section that returned 0 or -1 adds no height, and the loop goes on, so one unusable
    // section does not stop the others.
    if (section > 0) height += section;
  }
  const RECT inset = frameBox->GetInset();
  height += inset.top + inset.bottom;
  frame->SetFixedHeight(height);
  items->SetFixedHeight(height);
  return 0;
}

// Needs completes and averages keyed by L2_id and rows that share one level-1 column, because the
// heading is taken from the first row alone.
int CZxxlWndController::BuildSection(CPaintManagerUI* pm, CContainerUI* items, const std::vector<SetColumnRow>& rows,
                                     const std::map<CString, double>& completes,
                                     const std::map<CString, double>& averages) {
  if (rows.empty() || items == nullptr) return 0;
  auto* section = new CCommonControlUI("ZxxlItem");
  // From here on the section belongs to items, so the early returns below must not delete it.
  items->Add(section);
  CControlUI* listControl = pm->FindSubControlByName(section, "Zxxl_List");
  CControlUI* mainControl = pm->FindSubControlByName(section, "Zxxl_Item_Main");
  CControlUI* name = pm->FindSubControlByName(section, "Zxxl_Name");
  auto* list = listControl != nullptr ? static_cast<CContainerUI*>(listControl->GetInterface("Container")) : nullptr;
  auto* main = mainControl != nullptr ? static_cast<CContainerUI*>(mainControl->GetInterface("Container")) : nullptr;
  if (list == nullptr || main == nullptr || name == nullptr) return 0;
  name->SetText(rows.front().L1_name.GetString());
  std::vector<CControlUI*> tiles = BuildControlsFromLayout("ModuleItemSmall", static_cast<int>(rows.size()));
  int rowsHeight = 0;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    CControlUI* tile = tiles[i];
    const SetColumnRow& row = rows[i];
    CControlUI* tileName = Child(pm, tile, "module_name");
    CControlUI* rate = Child(pm, tile, "comp_rate");
    CControlUI* work = Child(pm, tile, "work_module");
    CControlUI* score = Child(pm, tile, "ScoreLayout");
    if (!tileName || !rate || !work || !score) {
      // Same ownership rule as for the module cards: tiles before i are in the list, the rest are
      // still ours.
      for (std::size_t j = i; j < tiles.size(); ++j) delete tiles[j];
      return -1;
    }
    tileName->SetText(row.L2_name.GetString());
    rate->SetText(CompletionText(ShownCompletion(Lookup(completes, row.L2_id))).GetString());
    work->SetText("开始练习");
    CString data;
    // Joins both levels, for example "5_51". ResolveModuleEntry splits this form at the underscore
    // and derives the page kind from the first part.
    data.Format("%s_%s", row.L1_id.GetString(), row.L2_id.GetString());
    work->SetUserData(data.GetString());
    ShowStars(score, Lookup(averages, row.L2_id));
    list->Add(tile);
    if (i % 3 == 0) rowsHeight += tile->GetFixedHeight() + list->GetChildPadding();
  }
  const RECT listInset = list->GetInset();
  const RECT mainInset = main->GetInset();
  // Seven tiles of height 60 with a padding of 10 make three rows, 210; with a name of height 30
  // and no insets the result is 210 + 30 - 10 = 230.
  const int height = rowsHeight + name->GetFixedHeight() + listInset.top + listInset.bottom + mainInset.top +
                     mainInset.bottom - list->GetChildPadding();
  section->SetFixedHeight(height);
  return height;
}

void RegisterZxxlController(ControllerMakers& makers) {
  makers.Register<CZxxlWndController>("CZxxlWndController", [](const ControllerInputs& in) {
    return new CZxxlWndController(ResourceRows::Of(in.services));
  });
}

// ---- mock tests ---------------------------------------------------------------------------

namespace {

// One mock-test card. type is the L2_id that links it to the column rows and both result maps;
// userData is the module name its start button carries.
struct MockModule {
  const char* type;
  const char* defaultName;
  const char* userData;
  const char* icon;
};

const MockModule kListenSpeak{"1", "听说模拟", "Examine", "NewMain\\Icon_Examine_Big.png"};
const MockModule kReadWrite{"12", "读写模拟", "WriteExam", "NewMain\\Icon_Write_Big.png"};
const MockModule kListen{"88", "听力模拟", "ListenExam", "NewMain\\Icon_Listen_Big.png"};

// Both conditions are needed: the client setting must be 1 and the signed-in account's UserType
// must be 0.
bool ShowsPlatformRow(const SignedInSessionRecord& session, const ProgramConfigRecord* config) {
  return ProgramConfigRecord::ClientSettings(config).mobile_login_education_jk == 1 &&
         session.Account().UserType == 0;
}

}  // namespace

CMnksWndController::~CMnksWndController() = default;

void CMnksWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == "click") {
    if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnEnterJK") {
      m_openers.ShowJKReport(m_openers.MainWindow(), 0);
    }
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(suffix, number, msg);
  } else if (msg.sType == "init") {
    BuildCards(msg.pSender != nullptr ? msg.pSender->GetManager() : m_pPaintManager);
  }
}

// Works from the fixed modules rather than from the rows: a row only supplies a name and marks its
// module as available.
int CMnksWndController::BuildCards(CPaintManagerUI* pm) {
  std::map<CString, double> completes, averages;
  CTblOpr::getSetColumnCompletes(completes);
  CTblOpr::getSetColumnAvgPoints(averages);
  std::map<CString, CString> names = {{"1", kListenSpeak.defaultName}, {"12", kReadWrite.defaultName},
                                      {"88", kListen.defaultName}};
  std::map<CString, bool> available;
  for (const SetColumnRow& row : CSetColumnTable::getByLevel1("4", "", m_rows)) {
    // Columns other than the three known types are skipped; without this test the assignments
    // below would add them to the maps.
    if (names.count(row.L2_id) == 0) continue;
    names[row.L2_id] = row.L2_name;
    available[row.L2_id] = true;
  }
  for (const char* name : {"Title", "Title_Split", "Main_Content", "Mnks_MainFrame", "Mnks_List"}) {
    if (pm == nullptr || pm->FindControl(name) == nullptr) return -1;
  }
  auto* frame = static_cast<CContainerUI*>(pm->FindControl("Mnks_MainFrame")->GetInterface("Container"));
  auto* list = static_cast<CContainerUI*>(pm->FindControl("Mnks_List")->GetInterface("Container"));
  if (frame == nullptr || list == nullptr) return -1;
  list->RemoveAll();
  // Listening gets a card only when its column exists, which switches the whole page between two
  // and three cards: inset, padding and card layout all follow this flag.
  const bool listen = available["88"];
  frame->SetAttribute("inset", listen ? "20,43,20,43" : "55,43,55,43");
  list->SetAttribute("childpadding", listen ? "10" : "30");
  std::vector<const MockModule*> modules = listen ? std::vector<const MockModule*>{&kListenSpeak, &kListen, &kReadWrite}
                                                  : std::vector<const MockModule*>{&kListenSpeak, &kReadWrite};
  std::vector<CControlUI*> cards =
      BuildControlsFromLayout(listen ? "ModuleItemBig_2" : "ModuleItemBig", static_cast<int>(modules.size()));
  const bool platform = ShowsPlatformRow(m_session, m_config);
  int width = 0;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    CControlUI* card = cards[i];
    width = card->GetFixedWidth();
    if (CControlUI* flex = Child(pm, card, "LbFlexHeight")) flex->SetFixedHeight(platform ? 35 : 77);
    CControlUI* icon = Child(pm, card, "module_icon");
    CControlUI* name = Child(pm, card, "module_name");
    CControlUI* rate = Child(pm, card, "comp_rate");
    CControlUI* work = Child(pm, card, "work_module");
    CControlUI* score = Child(pm, card, "ScoreLayout");
    if (!icon || !name || !rate || !work || !score) {
      for (std::size_t j = i; j < cards.size(); ++j) delete cards[j];
      return -1;
    }
    const MockModule& m = *modules[i];
    work->SetText("开始练习");
    icon->SetBkImage(m.icon);
    name->SetText(names[m.type].GetString());
    // Can apply only to types "1" and "12", since the listening card is left out when its column
    // is missing. The card stays visible with its default name, but its button is disabled.
    if (!available[m.type]) {
      work->SetText("敬请期待");
      work->SetEnabled(false);
      if (CControlUI* building = Child(pm, card, "building")) building->SetVisible(true);
    }
    work->SetUserData(m.userData);
    rate->SetText(CompletionText(ShownCompletion(Lookup(completes, m.type))).GetString());
    ShowStars(score, Lookup(averages, m.type));
    list->Add(card);
  }
  if (platform) {
    if (CControlUI* row = pm->FindSubControlByName(frame, "LyStudyPlatform")) {
      const int n = static_cast<int>(cards.size());
      // Makes the platform row as wide as the cards above their gaps: two cards of 300 with a
      // padding of 30 give 630, three with a padding of 10 give 920. The padding is the one set on
      // the list earlier in this method.
      row->SetFixedWidth(width * n + (n - 1) * list->GetChildPadding());
      row->SetVisible(true);
    }
  }
  return 0;
}

// Without services the rate source is an empty function, which BuildModuleCards tests before
// calling.
void RegisterTbxlController(ControllerMakers& makers) {
  makers.Register<CTbxlWndController>("CTbxlWndController", [](const ControllerInputs& in) {
    return new CTbxlWndController(ResourceRows::Of(in.services),
                                  in.services != nullptr ? in.services->classroomRates
                                                         : std::function<std::vector<double>()>(),
                                  in.currentStudyPlan);
  });
}

// The controller keeps a reference to the session, so none can be made without one and the maker
// returns null. The configuration is a pointer and may be null.
void RegisterMnksController(ControllerMakers& makers) {
  makers.Register<CMnksWndController>("CMnksWndController", [](const ControllerInputs& in) {
    return in.session != nullptr
               ? new CMnksWndController(in.openers, *in.session, ResourceRows::Of(in.services), in.config)
               : nullptr;
  });
}
