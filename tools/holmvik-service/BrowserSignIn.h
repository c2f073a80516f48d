#pragma once

#include <string>

#include "SignInRoutes.h"

namespace holmvik::sim {

// The workspace's sign-in for a browser, as a real workspace offers it to a
// browser without a session (the app signs in through the desktop sign-in
// instead, and never loads this page):
//
//   GET  /login[?next=/path]  -> a form: the account's e-mail address, "Sign in"
//   POST /login               -> 303 to `next` with a new session cookie; the form
//                                again with an error when the address is no
//                                account of the host
//
// `next` is only ever a path of the same host. Handles nothing else.
bool handleBrowserSignIn(SignInRoutes& signIn, const httplib::Request& req, httplib::Response& res);

// Where a browser without a session is sent to sign in first: the login page,
// told to come back to the request's own path and query.
std::string signInFirst(const httplib::Request& req);

}  // namespace holmvik::sim
