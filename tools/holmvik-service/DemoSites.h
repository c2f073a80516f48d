#pragma once

#include <string>

namespace holmvik::sim {

class ServiceSimulator;

// Adds the desktop sign-in (SignInRoutes) and the demo workspace (DemoWorkspace) on
// every company host below the service domain, and the foreign widget on
// widgets.localhost. A sign-in succeeds for an e-mail whose domain the service's lookup
// table maps to the host being signed in to; any other address is a wrong account.
// With `autoApprove` every start signs in kDemoAccount without a form.
void addDemoSites(ServiceSimulator& service, const std::string& callbackScheme,
                  bool autoApprove = false);

inline constexpr const char* kDemoAccount = "ada@acme.example";

}  // namespace holmvik::sim
