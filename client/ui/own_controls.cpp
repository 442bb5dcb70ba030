#include "client/ui/own_controls.h"

#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/float_layout_ui.h"
#include "client/ui/head_ui.h"
#include "client/ui/osr_browser_ui.h"
#include "client/ui/paging_layout_ui.h"
#include "client/ui/player_wnd_ex.h"
#include "client/ui/record_wave_ui.h"
#include "client/ui/sound_wave_ui.h"
#include "client/ui/tree_navi_ui.h"

void RegisterOwnControls(const ItemWindowKindRecord* itemWindowKind, const MainWindowRecord* mainWindow,
                         const ProgramConfigRecord* config, const SignInReturnOrigins* signInOrigins) {
  SetOwnControlFactory("Cef", [itemWindowKind, mainWindow, config,
                               signInOrigins](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* {
    return new CCefBrowserUI(itemWindowKind, mainWindow, config, signInOrigins);
  });
  SetOwnControlFactory("Osr", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new COsrBrowserUI; });
  SetOwnControlFactory("PagingLayout", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CPagingLayoutUI; });
  SetOwnControlFactory("FloatLayout", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CFloatLayoutUI; });
  // The drawing controls, the tree and the video host.
  SetOwnControlFactory("RecordWave", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CRecordWaveUI; });
  SetOwnControlFactory("TreeNavi", [](DuiLib::CPaintManagerUI* pm) -> DuiLib::CControlUI* {
    return new DuiLib::CTreeNaviUI(pm);
  });
  SetOwnControlFactory("SoundWaveLabel", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CSoundWaveLabel; });
  SetOwnControlFactory("SoundWaveLabel2",
                       [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CSoundWaveLabel2; });
  SetOwnControlFactory("Circular", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new DuiLib::CCircularUI; });
  SetOwnControlFactory("HeadIcon", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new DuiLib::CHeadUI; });
  SetOwnControlFactory("ImgPlayer", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new DuiLib::CImgPlayerUI; });
  SetOwnControlFactory("PlayerWndEx", [](DuiLib::CPaintManagerUI* pm) -> DuiLib::CControlUI* {
    auto* c = new DuiLib::CPlayerWndEx;
    if (HWND h = CreatePlayerHostWindow(pm, "PlayerWndEx")) c->AttachPlayerWindow(h);
    return c;
  });
}
