#pragma once
// The start-up's one registration of the client's own control classes with the builder
// callback (SetOwnControlFactory), made before the first frame is built: "Cef" the browser
// control, "Osr" the off-screen browser control, "FloatLayout" the wrapping option bar,
// "PagingLayout" the page selector; "RecordWave", "TreeNavi", "SoundWaveLabel",
// "SoundWaveLabel2", "Circular", "HeadIcon", "ImgPlayer" and "PlayerWndEx"; later controls
// add their tags here. The browser controls it makes route their pages' calls by the run's
// item-window kind (the run's RunState::itemWindowKind, which must outlive them); without one no
// page call goes to a module window. Their calls to the main window go to the one the run's
// record names (AppContext::mainWindow, which must outlive them too); without one to none. The
// addresses they load get the test port of the run's configuration's test switch (AppContext::config,
// which must outlive them as well); without one none. Their bridge takes a sign-in only from the
// run's sign-in return origins (AppContext::signInOrigins, which must outlive them too); without
// them from no page.
class ItemWindowKindRecord;
class MainWindowRecord;
class ProgramConfigRecord;
class SignInReturnOrigins;
void RegisterOwnControls(const ItemWindowKindRecord* itemWindowKind = nullptr,
                         const MainWindowRecord* mainWindow = nullptr, const ProgramConfigRecord* config = nullptr,
                         const SignInReturnOrigins* signInOrigins = nullptr);
