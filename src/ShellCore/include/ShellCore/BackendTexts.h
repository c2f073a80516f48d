#pragma once

#include <string>

namespace holmvik::shell {

// The backend's own texts, beside the app's: the browser-wait sheet and the
// buttons of the page's panels, in the app's four languages.
struct BackendTexts {
  const char* language;
  const char* heading;  // the browser-wait sheet
  const char* body;
  const char* reopen;
  const char* cancel;  // the sheet's
  const char* copy;
  const char* copied;
  const char* ok;         // the alert's single button
  const char* finishing;  // the browser-wait sheet once the browser is done
};

// The texts for an app language ("de"); English for any other.
const BackendTexts& backendTexts(const std::string& language);

}  // namespace holmvik::shell
