#pragma once
// Opening programs and links: the suite's own programs by argument vector, links in the user's
// browser, the teacher page's address.
#include <string>

#include "client/core/program_config.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class WindowOpeners;

namespace WebLinks {

// For the suite's own programs: a program path starts by argument vector; an http or https
// address goes to the desktop's opener; anything else is refused with a WARNING line. The file
// or address first gets the test port of the configuration given (its test switch and test port;
// RequestCredentials::ApplyTestPort). Links from services, pages or settings go through
// OpenWebLink instead.
void ShellOpen(HWND window, const CString& verb, const CString& file, const CString& parameters,
               const CString& directory, int showCommand, const ProgramConfig& config);

// Opens a link (from a service, a page or a setting) in the user's browser: only an http or
// https address with a host, handed as one argument to the opener of outside pages of the window
// openers given (WindowOpeners::OpenWebPage: the window factory's, the desktop's opener in the
// product); anything else (a program or file path, file:, javascript:) is refused with a WARNING
// line and never run. The link first gets the test port of the configuration given (its test
// switch and test port). True when the link was handed over.
bool OpenWebLink(const CString& url, const ProgramConfig& config, const WindowOpeners& openers);

// The teacher page ("/src/pc-entity.html?" on the test host when the run's configuration has its
// test switch on, else "/dist/pc-entity.html?" on the production host: the configuration's
// ServiceHosts::teacherTestHost and teacherHost; a deployment with its own
// service, named by the configuration's service address, in place of the built-in host) followed
// by the query format, whose "%s" takes the value ("id=%s", "composition_id=%s", "question_id=%s").
CString GetTeacherPageUrl(const CString& value, const CString& queryFormat, const ProgramConfig& config);

}  // namespace WebLinks
