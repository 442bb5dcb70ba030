#pragma once
// The service's page addresses (complaints, real-name verification, comments), asked just before
// the page opens. Each returns the reply's code: a code other than 0 leaves the address as it was;
// 0 takes the reply's "url" (left as it was when the body has none); a request without a reply
// returns the request layer's -9999. Each is sent through the run's request services with their
// session's token.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

// "m/policy/get-feedback-url": "url" only when it is a text.
int GetFeedbackUrl(const JobServices::Requests& requests, CString& url);
// "m/policy/get-auth-url": "url" as a text, or a number in decimal.
int GetAuthUrl(const JobServices::Requests& requests, CString& url);
// "m/policy/get-comment-url": "url" only when it is a text.
int GetCommentUrl(const JobServices::Requests& requests, CString& url);

// The "url" of a code-0 reply body into url (left alone when there is none).
void ReadPageUrlBody(const CString& body, bool numberAllowed, CString& url);

// True for an http or https address: only those are loaded as service pages (a local page would
// get the local content's bridge rights).
bool IsWebPageAddress(const CString& url);
