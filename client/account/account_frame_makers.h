#pragma once
// The makers of the account frames for the window factory (FrameMakers), with what their openers
// hand over, in order:
//  - "CChgStudentInfoFrame": the current account's resource record (ResourceRow*, the opener's);
//  - "CUpgradeStuInfoFrame": class text, teacher text, resource id;
//  - "CDistrictSelectFrame": province id, city id (decimal texts, "0": none), the callback (the
//    opener's, not owned, as a shared pointer without deleter);
//  - "CMeUnRegisterWnd": nothing;
//  - "CDisclaimerFrame": practice kind, page index;
//  - "CEduExtLoginFrame": the login window (hidden while the frame exists), title, page address;
//  - "CMeInfoFrame": nothing.
// The closing-account window and the avatar's menu are handed the run's signed-in session, which
// must outlive the registration. Each frame that opens windows of its own (the student-information
// frames, the account closing, the avatar menu) gets a copy of the openers, which the makers keep
// by reference (they outlive the registration). The closing-account window sends its code and
// closing request through the run's request services (kept by reference the same way); the
// class-upgrade frame's resource list reload clears the session's active item when it is no
// longer listed.
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"

class FrameMakers;
class ReferenceLists;
class SignedInSessionRecord;
struct JobServices;

// The student information frames send their requests through the run's request services
// (kept by reference too).
void RegisterAccountFrameMakers(FrameMakers& makers, SignedInSessionRecord& session, const WindowOpeners& openers,
                                const JobServices::Requests& requests,
                                const JobServices& services);
// The district panel's maker ("CDistrictSelectFrame": province id, city id, the callback held by a
// shared pointer); the start-up registers it beside the others, with the run's reference lists
// (kept by reference), whose provinces and cities the panel offers.
void RegisterDistrictSelectMaker(FrameMakers& makers, const ReferenceLists& lists);
