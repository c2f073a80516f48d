#pragma once

#include <functional>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace holmvik::sim {

class SignInRoutes;

// A small company workspace that exercises the desktop bridge, served on every company
// host, plus a foreign widget served on widgets.localhost.
//
// Company host, with a session cookie (see SignInRoutes):
//   /                    the workspace page; element ids: #company, #account, #notify,
//                        #download-attachment, #download-attribute, #alert, #confirm,
//                        #prompt, #upload, #camera, #widget (iframe), #team-link,
//                        #partner-link, #mail-link, #login-link, #log (an <ol>; every
//                        result is one <li>, also pushed to window.demoLog)
//   /team                a second page of the workspace
//   /files/report.txt    text served with Content-Disposition: attachment
//   /files/notes.txt     text served inline (linked with <a download>)
//   /files/big.bin       4 MiB served slowly as an attachment (#download-big, <a download>)
//   #partner-form        a POST form to the widget host's /away, for script submission
// Company host, without a session: every page above answers 302 /login.
//   /login               a plain page; the app treats it as a sign-in path
// widgets.localhost:
//   /widget              tries the app's message handler, a notification and the camera,
//                        and posts each result to its parent ("widget: ..." in the log)
//   /hostile             a foreign page that tries every way into the bridge (HostileWidget.h)
//   /away                a plain page (GET or POST)
//   Every request to it is written to stderr as "widget host: <method> <path>".
//
// Log texts: "permission: <p>", "notification: created", "notification: clicked",
// "notifications: unavailable", "alert: closed", "confirm: true|false",
// "prompt: <text>|null", "files: <name>, <name>|none", "camera: granted",
// "camera: denied (<error name>)", "widget: <...>".
class DemoWorkspace {
 public:
  // companyName gives the display name of the company of a signed-in e-mail on a host.
  using CompanyName = std::function<std::string(const std::string& host, const std::string& email)>;
  DemoWorkspace(const SignInRoutes& signIn, CompanyName companyName);

  // Pages of a company host; false when the path is not one of them.
  bool handleCompany(const httplib::Request& req, httplib::Response& res) const;
  // Pages of the widget host; false when the path is not one of them.
  bool handleWidget(const httplib::Request& req, httplib::Response& res) const;

  static constexpr const char* kWidgetHost = "widgets.localhost";

 private:
  const SignInRoutes& signIn_;
  CompanyName companyName_;
};

}  // namespace holmvik::sim
