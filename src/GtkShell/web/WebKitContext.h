#pragma once

// The WebKitGTK side of the GTK backend: the persistent network session (the
// default website data store), web views made on it, and the demo CA trust.
// Only the GTK backend includes this header.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatcher.h"
#include "Platform/WebView.h"
#include "Platform/WebsiteDataStore.h"

namespace holmvik::gtk {

class WebKitContext {
 public:
  struct Options {
    // Folder names under $XDG_DATA_HOME and $XDG_CACHE_HOME.
    std::string appFolder = "holmvik";
    // PEM file of the local demo service's CA (demo builds only); certificates
    // it signs are accepted after verification against it. Empty: system store only.
    std::string extraCaFile;
    // The user's languages, most preferred first ("de-DE"): spelling is checked
    // in those that have an installed dictionary, in every web view.
    std::vector<std::string> spellingLanguages = {};
  };

  virtual ~WebKitContext() = default;
  // `dispatcher` carries the deferred work of the store and the web views; it
  // outlives the context.
  static std::unique_ptr<WebKitContext> create(const Options& options,
                                               platform::Dispatcher& dispatcher);

  virtual platform::WebsiteDataStore& dataStore() = 0;
  virtual std::shared_ptr<platform::WebView> makeWebView(
      const platform::WebViewConfiguration& configuration) = 0;

  // The widget to put into a window for a web view made here.
  static GtkWidget* widgetOf(platform::WebView& webView);

  // For the test probe: runs the script in the page's main frame and answers
  // the result as JSON text, or an error.
  static void evaluateForProbe(
      platform::WebView& webView, const std::string& script,
      std::function<void(std::optional<std::string> json, std::optional<std::string> error)> done);
  // For the test probe: the dictionaries spelling is checked with.
  static std::vector<std::string> spellCheckingLanguages();
};

}  // namespace holmvik::gtk
