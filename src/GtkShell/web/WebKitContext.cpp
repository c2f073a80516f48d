#include "web/WebKitContext.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <utility>

#include "MacCore/SpellingDictionaries.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"
#include "support/WebRenderer.h"
#include "web/Download.h"
#include "web/WebProcessLimits.h"
#include "web/WebTlsTrust.h"
#include "web/WebView.h"
#include "web/WebsiteDataStore.h"

namespace holmvik::gtk {
namespace {

// The engine's folders hold the session cookies: only the user may enter
// them, also when an earlier run left them open.
void makePrivateFolder(const std::filesystem::path& folder) {
  g_mkdir_with_parents(folder.c_str(), 0700);
  g_chmod(folder.c_str(), 0700);
}

// A cookie store made here is the user's alone; SQLite gives its journal
// files the store's mode.
void makePrivateFile(const std::filesystem::path& file) {
  const int fd = g_open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) g_close(fd, nullptr);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    g_chmod((file.string() + suffix).c_str(), 0600);
  }
}

// The hunspell dictionaries the engine's spell checker (Enchant) can load:
// the user's own and the system's (Debian's hunspell-* packages).
std::vector<std::string> installedDictionaries() {
  std::vector<std::filesystem::path> folders = {
      std::filesystem::path(g_get_user_config_dir()) / "enchant" / "hunspell",
      "/usr/share/hunspell", "/usr/share/myspell"};
  std::vector<std::string> names;
  for (const auto& folder : folders) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      const auto& path = it->path();
      if (path.extension() != ".dic") continue;
      if (std::filesystem::exists(std::filesystem::path(path).replace_extension(".aff"), error)) {
        names.push_back(path.stem().string());
      }
    }
  }
  return names;
}

// Spelling is checked in the user's languages that have a dictionary. The
// setting belongs to the app's one web context, shared by every view.
void enableSpellChecking(const std::vector<std::string>& preferredLanguages) {
  const auto dictionaries = spellingDictionaries(preferredLanguages, installedDictionaries());
  // Off is the engine's default. Even switching it off wakes the engine's spell
  // checker, which costs every web process tens of MB: leave it alone then.
  if (dictionaries.empty()) return;
  WebKitWebContext* context = appWebContext();
  std::vector<const gchar*> names;
  names.reserve(dictionaries.size());
  for (const auto& name : dictionaries) names.push_back(name.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

class WebKitContextImpl final : public WebKitContext {
 public:
  WebKitContextImpl(const Options& options, platform::Dispatcher& dispatcher)
      : dispatcher_(dispatcher) {
    chooseWebRenderer();  // unless the entry point chose already
    enableSpellChecking(options.spellingLanguages);
    auto dataDir = std::filesystem::path(g_get_user_data_dir()) / options.appFolder / "webkit";
    auto cacheDir = std::filesystem::path(g_get_user_cache_dir()) / options.appFolder / "webkit";
    for (const auto& folder : {dataDir.parent_path(), dataDir, cacheDir.parent_path(), cacheDir}) {
      makePrivateFolder(folder);
    }
    session_ = GRef<WebKitNetworkSession>::adopt(
        webkit_network_session_new(dataDir.c_str(), cacheDir.c_str()));
    // Cookies (the session cookies of the sign-in among them) outlive the run.
    auto cookies = dataDir / "cookies.sqlite";
    makePrivateFile(cookies);
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session_.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    store_ = std::make_unique<WebsiteDataStore>(session_.get(), dispatcher_);
    if (!options.extraCaFile.empty()) {
      trust_ = WebTlsTrust::fromCaFile(session_.get(), options.extraCaFile);
    }
    downloadStarted_ = SignalConnection::make<&WebKitContextImpl::onDownloadStarted>(
        session_.get(), "download-started", this);
  }

  WebKitContextImpl(const WebKitContextImpl&) = delete;
  WebKitContextImpl& operator=(const WebKitContextImpl&) = delete;

  platform::WebsiteDataStore& dataStore() override { return *store_; }

  std::shared_ptr<platform::WebView> makeWebView(
      const platform::WebViewConfiguration& configuration) override {
    auto view = WebView::create(session_.get(), configuration, dispatcher_);
    if (trust_) {
      std::weak_ptr<WebTlsTrust> weak = trust_;
      view->setNavigationObserver([weak](const std::string& url) {
        if (auto trust = weak.lock()) trust->prepareFor(url);
      });
      view->setCertificateCheck([weak](const std::string& host, GTlsCertificate* certificate,
                                       GTlsCertificateFlags errors) {
        auto trust = weak.lock();
        return trust && trust->allowAfterFailure(host, certificate, errors);
      });
    }
    return view;
  }

 private:
  void onDownloadStarted(WebKitNetworkSession*, WebKitDownload* download) {
    auto owner = WebView::owning(webkit_download_get_web_view(download));
    auto delegate = owner ? owner->delegate() : nullptr;
    auto started = Download::start(download);
    // Nobody could say where the file goes.
    if (!delegate) {
      started->cancel();
      return;
    }
    delegate->didBecomeDownload(started);
  }

  platform::Dispatcher& dispatcher_;
  GRef<WebKitNetworkSession> session_;
  std::unique_ptr<WebsiteDataStore> store_;
  std::shared_ptr<WebTlsTrust> trust_;
  SignalConnection downloadStarted_;
};

WebView* gtkWebView(platform::WebView& webView) {
  return dynamic_cast<WebView*>(&webView);
}

}  // namespace

std::unique_ptr<WebKitContext> WebKitContext::create(const Options& options,
                                                     platform::Dispatcher& dispatcher) {
  return std::make_unique<WebKitContextImpl>(options, dispatcher);
}

GtkWidget* WebKitContext::widgetOf(platform::WebView& webView) {
  auto* view = gtkWebView(webView);
  return view ? GTK_WIDGET(view->webView()) : nullptr;
}

void WebKitContext::evaluateForProbe(
    platform::WebView& webView, const std::string& script,
    std::function<void(std::optional<std::string> json, std::optional<std::string> error)> done) {
  auto* view = gtkWebView(webView);
  if (!view) {
    done(std::nullopt, std::string("not a web view of this backend"));
    return;
  }
  auto finish = [done = std::move(done)](GObject* source, GAsyncResult* result) mutable {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    GErrorPtr owned(error);
    if (!value) {
      done(std::nullopt, std::string(error ? error->message : "script failed"));
      return;
    }
    auto ref = GRef<JSCValue>::adopt(value);
    GChars json(jsc_value_to_json(value, 0));
    done(std::string(json ? json.get() : "null"), std::nullopt);  // undefined reads as null
  };
  webkit_web_view_evaluate_javascript(view->webView(), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, &asyncTrampoline, asyncData(std::move(finish)));
}

std::vector<std::string> WebKitContext::spellCheckingLanguages() {
  std::vector<std::string> out;
  WebKitWebContext* context = appWebContext();
  if (!webkit_web_context_get_spell_checking_enabled(context)) return out;
  if (const gchar* const* names = webkit_web_context_get_spell_checking_languages(context)) {
    for (; *names; ++names) out.emplace_back(*names);
  }
  return out;
}

}  // namespace holmvik::gtk
