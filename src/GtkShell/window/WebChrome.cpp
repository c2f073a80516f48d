#include "window/WebChrome.h"

#include <adwaita.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "MacCore/Texts.h"
#include "support/DisplayStyle.h"
#include "support/ToolkitNodeNames.h"
#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

// The theme pulls a bar's fill out over its border by a pixel each side; the
// on-screen style has no border, so an empty fill would be -2 px wide, which
// GTK warns about at every load.
constexpr const char* kStyle = R"css(
progressbar.osd#load-progress > trough > progress { margin: 0; }
)css";
// GTK's file backend names its one printer so.
constexpr const char* kFilePrinter = "Print to File";

// A page title as a file name: no folder separators or control characters, no
// leading dot (a hidden file), not longer than a file system takes.
std::string printFileName(const std::string& title) {
  constexpr std::size_t kMaxBytes = 200;  // with ".pdf", under the usual 255-byte limit
  std::string name;
  for (const char* p = title.c_str(); *p;) {
    const char* next = g_utf8_find_next_char(p, nullptr);
    const std::size_t length = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
    const gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(length));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) break;
    if (name.size() + length > kMaxBytes) break;
    if (c == '/' || c == '\\' || g_unichar_iscntrl(c)) {
      name += ' ';
    } else {
      name.append(p, length);
    }
    p += length;
  }
  const auto first = name.find_first_not_of(" .");
  const auto last = name.find_last_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  return name.empty() ? "Holmvik" : name;
}

}  // namespace

// One print operation in flight; its signals end with it.
struct WebChrome::PrintJob {
  WebChrome* owner = nullptr;
  GRef<WebKitPrintOperation> operation;
  PrintDone done;
  std::optional<std::string> error;
  SignalConnection failed;
  SignalConnection finished;

  void onFailed(WebKitPrintOperation*, GError* failure) {
    error = failure && failure->message ? failure->message : "printing failed";
  }
  void onFinished(WebKitPrintOperation*) { owner->finishPrint(this, error); }
};

template <auto Method>
void WebChrome::connect(gpointer emitter, const char* signal) {
  signals_.push_back(SignalConnection::make<Method>(emitter, signal, this));
}

template <auto Method>
void WebChrome::addAction(const char* name) {
  GRef<GSimpleAction> action(g_simple_action_new(name, nullptr));
  connect<Method>(action.get(), "activate");
  g_action_map_add_action(G_ACTION_MAP(actions_.get()), G_ACTION(action.get()));
}

WebChrome::WebChrome(GtkWindow* window, WebKitWebView* view, const platform::FindBarTexts& texts,
                     std::function<void(const std::string&)> announce)
    : window_(window),
      view_(retain(view)),
      box_(GRef<GtkWidget>::adopt(
          GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))))),
      actions_(g_simple_action_group_new()) {
  gtk_widget_set_name(box_.get(), "web-chrome");
  findBar_ = std::make_unique<FindBar>(view, texts, std::move(announce));
  gtk_box_append(GTK_BOX(box_.get()), findBar_->widget());

  overlay_ = gtk_overlay_new();
  gtk_widget_set_vexpand(overlay_, TRUE);
  gtk_widget_set_hexpand(overlay_, TRUE);
  gtk_overlay_set_child(GTK_OVERLAY(overlay_), GTK_WIDGET(view));
  addDisplayStyle(kStyle);
  // Quiet: a thin bar over the top edge, only while the page loads.
  progress_ = gtk_progress_bar_new();
  gtk_widget_set_name(progress_, "load-progress");
  gtk_widget_add_css_class(progress_, "osd");
  gtk_widget_set_valign(progress_, GTK_ALIGN_START);
  gtk_widget_set_hexpand(progress_, TRUE);
  gtk_widget_set_can_target(progress_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), progress_);
  gtk_box_append(GTK_BOX(box_.get()), overlay_);
  notAnswering_ = std::make_unique<PageNotAnswering>(view, texts);
  gtk_box_prepend(GTK_BOX(box_.get()), notAnswering_->widget());
  onProgress(nullptr, nullptr);
  connect<&WebChrome::onProgress>(view, "notify::estimated-load-progress");
  connect<&WebChrome::onProgress>(view, "notify::is-loading");
  // The page's own print() takes the app's print path: the engine's own dialog
  // runs a nested main loop, in which Quit does nothing until it is closed.
  connect<&WebChrome::onPagePrint>(view, "print");

  addAction<&WebChrome::onFindAction>("find");
  addAction<&WebChrome::onPrintAction>("print");
  gtk_widget_insert_action_group(GTK_WIDGET(window_), "web", G_ACTION_GROUP(actions_.get()));
}

WebChrome::~WebChrome() {
  gtk_widget_insert_action_group(GTK_WIDGET(window_), "web", nullptr);
  if (printDialog_) {
    printResponse_.disconnect();
    gtk_window_destroy(GTK_WINDOW(std::exchange(printDialog_, nullptr)));
  }
  pagePrintsClosed();
  // Nothing reaches this half-destroyed chrome from here on.
  signals_.clear();
  findBar_.reset();
  for (auto& job : printJobs_) {
    job->failed.disconnect();
    job->finished.disconnect();
    if (job->done) job->done(std::string("the window closed"));
  }
  printJobs_.clear();
  // The web view outlives this box and may be shown again elsewhere.
  gtk_overlay_set_child(GTK_OVERLAY(overlay_), nullptr);
}

void WebChrome::onFindAction(GSimpleAction*, GVariant*) {
  openFind();
}

void WebChrome::onPrintAction(GSimpleAction*, GVariant*) {
  print();
}

void WebChrome::openFind() {
  findBar_->open();
}

void WebChrome::closeFind() {
  findBar_->close();
}

void WebChrome::onProgress(GObject*, GParamSpec*) {
  WebKitWebView* view = view_.get();
  const bool loading = webkit_web_view_is_loading(view);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_),
                                loading ? webkit_web_view_get_estimated_load_progress(view) : 0);
  gtk_widget_set_visible(progress_, loading);
}

gboolean WebChrome::onPagePrint(WebKitWebView* view, WebKitPrintOperation*) {
  // The page's owner decides, as for its other panels: a print() loop is
  // counted with them, and may be stopped.
  const auto owner = WebView::owning(view);
  const auto delegate = owner ? owner->delegate() : nullptr;
  if (!delegate) {
    print();
    return TRUE;
  }
  constexpr bool noDialogIfDropped = false;
  delegate->runPrintPanel(
      owner->topFrameInfo(),
      platform::Completion<void(bool)>(
          [weak = std::weak_ptr<WebChrome*>(self_),
           asker = std::weak_ptr<platform::WebViewDelegate>(delegate)](bool show) {
            const auto self = weak.lock();
            if (!show) return;
            if (!self) {
              // Nothing to show it in: the dialog it allowed is gone already.
              if (const auto d = asker.lock()) d->printPanelClosed();
              return;
            }
            WebChrome& chrome = **self;
            chrome.printAsker_ = asker;
            ++chrome.pagePrints_;
            chrome.print();
          },
          noDialogIfDropped));
  return TRUE;  // handled: the engine shows no dialog of its own
}

void WebChrome::pagePrintsClosed() {
  const auto asker = std::exchange(printAsker_, {}).lock();
  for (std::size_t n = std::exchange(pagePrints_, 0); asker && n > 0; --n) {
    asker->printPanelClosed();
  }
}

// GTK's own print dialog, kept non-blocking so that quitting or closing the
// window while it is open ends it with them. Not modal, and one of the app's
// windows, so that the app's menus and shortcuts (Quit) keep working.
void WebChrome::print() {
  if (printDialog_) {
    gtk_window_present(GTK_WINDOW(printDialog_));
    return;
  }
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, window_);
  if (GtkApplication* application = gtk_window_get_application(window_)) {
    gtk_window_set_application(GTK_WINDOW(dialog), application);
  }
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), TRUE);
  gtk_print_unix_dialog_set_manual_capabilities(
      GTK_PRINT_UNIX_DIALOG(dialog),
      static_cast<GtkPrintCapabilities>(
          GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
          GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_SCALE |
          GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS |
          GTK_PRINT_CAPABILITY_NUMBER_UP));
  // Print to File proposes the page's title as the name, in the Documents folder.
  const auto proposal = GRef<GtkPrintSettings>::adopt(proposedPrintSettings());
  gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), proposal.get());
  printDialog_ = dialog;
  printResponse_ = SignalConnection::make<&WebChrome::onPrintResponse>(dialog, "response", this);
  gtk_window_present(GTK_WINDOW(dialog));
}

GtkPrintSettings* WebChrome::proposedPrintSettings() const {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  std::string folder =
      documents && g_file_test(documents, G_FILE_TEST_IS_DIR) ? documents : g_get_home_dir();
  const char* pageTitle = webkit_web_view_get_title(view_.get());
  const char* windowTitle = gtk_window_get_title(window_);
  const std::string name = printFileName(pageTitle && *pageTitle ? pageTitle
                                         : windowTitle           ? windowTitle
                                                                 : "");
  GtkPrintSettings* settings = gtk_print_settings_new();
  GChars folderUri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
  GChars fileUri(g_filename_to_uri((folder + "/" + name + ".pdf").c_str(), nullptr, nullptr));
  if (folderUri && fileUri) {
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folderUri.get());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, name.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, fileUri.get());
  }
  return settings;
}

void WebChrome::onPrintResponse(GtkDialog* dialog, int response) {
  auto* unix = GTK_PRINT_UNIX_DIALOG(dialog);
  if (response == GTK_RESPONSE_OK) {
    auto settings = GRef<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(unix));
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix)) {
      gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
    }
    startPrint(settings.get(), gtk_print_unix_dialog_get_page_setup(unix), {});
  }
  printResponse_.disconnect();
  printDialog_ = nullptr;
  gtk_window_destroy(GTK_WINDOW(dialog));
  pagePrintsClosed();
}

void WebChrome::printToFile(const std::string& path, PrintDone done) {
  GError* failure = nullptr;
  GChars uri(g_filename_to_uri(path.c_str(), nullptr, &failure));
  GErrorPtr error(failure);
  if (!uri) {
    done(std::string(error ? error->message : "not an absolute path"));
    return;
  }
  auto settings = GRef<GtkPrintSettings>::adopt(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), kFilePrinter);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  startPrint(settings.get(), nullptr, std::move(done));
}

void WebChrome::startPrint(GtkPrintSettings* settings, GtkPageSetup* pageSetup, PrintDone done) {
  auto job = std::make_unique<PrintJob>();
  job->owner = this;
  job->operation = GRef<WebKitPrintOperation>::adopt(webkit_print_operation_new(view_.get()));
  job->done = std::move(done);
  WebKitPrintOperation* operation = job->operation.get();
  webkit_print_operation_set_print_settings(operation, settings);
  if (pageSetup) webkit_print_operation_set_page_setup(operation, pageSetup);
  job->failed = SignalConnection::make<&PrintJob::onFailed>(operation, "failed", job.get());
  job->finished = SignalConnection::make<&PrintJob::onFinished>(operation, "finished", job.get());
  printJobs_.push_back(std::move(job));
  // The job may finish inside the call; the operation outlives it.
  const auto keep = retain(operation);
  webkit_print_operation_print(operation);
}

void WebChrome::finishPrint(PrintJob* job, std::optional<std::string> error) {
  auto it = std::find_if(printJobs_.begin(), printJobs_.end(),
                         [job](const auto& held) { return held.get() == job; });
  if (it == printJobs_.end()) return;
  auto owned = std::move(*it);
  printJobs_.erase(it);
  owned->failed.disconnect();
  owned->finished.disconnect();
  if (owned->done) owned->done(std::move(error));
}

}  // namespace holmvik::gtk
