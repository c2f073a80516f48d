/*
 * Wires the demo hosts into the simulator: one catch-all route per method for the company hosts
 * and one for the widget host. Each route offers the request to a chain of handlers, where false
 * means "not mine" and passes it on, and answers 404 when the chain ends. The lookup table decides
 * both whether an e-mail belongs to a host and which company name its pages show, so sign-in and
 * workspace agree.
 */
#include "DemoSites.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "BrowserSignIn.h"
#include "DemoCameraWidget.h"
#include "DemoDownloads.h"
#include "DemoWorkspace.h"
#include "MacCore/Ascii.h"
#include "MacCore/CompanyLookup.h"
#include "ServiceSimulator.h"
#include "SignInRoutes.h"

namespace holmvik::sim {
namespace {

struct Listed {
  std::string name;
  std::string host;
};

// The company that the lookup table gives for an e-mail's domain.
std::optional<Listed> companyOf(const LookupService& lookup, const std::string& email) {
  const auto at = email.rfind('@');
  if (at == std::string::npos) return std::nullopt;
  const std::string domain = asciiLowercase(email.substr(at + 1));
  const LookupService::Reply reply = lookup.replyFor(CompanyLookup::lookupKey(domain));
  if (reply.kind != LookupService::Reply::Kind::answer || reply.status != 200) {
    return std::nullopt;
  }
  // With exceptions turned off, text that is not JSON gives a discarded value, which then fails
  // is_object().
  const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
  if (!body.is_object() || !body.contains("name") || !body["name"].is_string() ||
      !body.contains("host") || !body["host"].is_string()) {
    return std::nullopt;
  }
  return Listed{body["name"].get<std::string>(), body["host"].get<std::string>()};
}

}  // namespace

void addDemoSites(ServiceSimulator& service, const std::string& callbackScheme, bool autoApprove) {
  LookupService& lookup = service.lookup();
  SignInRoutes::Options options;
  options.callbackScheme = callbackScheme;
  if (autoApprove) options.autoApproveEmail = kDemoAccount;
  // The lookup table is captured by reference here and for the workspace, so it must live as long
  // as the route handlers.
  options.accountBelongs = [&lookup](const std::string& host, const std::string& email) {
    const auto company = companyOf(lookup, email);
    return company && company->host == host;
  };
  auto signIn = std::make_shared<SignInRoutes>(std::move(options));
  auto workspace = std::make_shared<DemoWorkspace>(
      *signIn, [&lookup](const std::string& host, const std::string& email) {
        // Falls back to the host as the display name when the table no longer maps the e-mail to
        // this host.
        const auto company = companyOf(lookup, email);
        return company && company->host == host ? company->name : host;
      });

  const std::string companyHosts = "*." + service.serviceDomain();
  for (const char* method : {"GET", "POST"}) {
    // The handlers share ownership of both objects. signIn has to be captured too, as the
    // workspace keeps only a reference to it.
    service.route(method, companyHosts, "/.*",
                  [signIn, workspace](const httplib::Request& req, httplib::Response& res,
                                      const std::smatch&) {
                    if (!signIn->handle(req, res) && !handleBrowserSignIn(*signIn, req, res) &&
                        !workspace->handleCompany(req, res) &&
                        !demo_downloads::handleCompany(req, res)) {
                      res.status = 404;
                    }
                  });
  }
  for (const char* method : {"GET", "POST"}) {
    service.route(
        method, DemoWorkspace::kWidgetHost, "/.*",
        [workspace](const httplib::Request& req, httplib::Response& res, const std::smatch&) {
          if (!workspace->handleWidget(req, res) && !demo_downloads::handleWidget(req, res) &&
              !handleCameraWidget(req, res)) {
            res.status = 404;
          }
        });
  }
}

}  // namespace holmvik::sim
