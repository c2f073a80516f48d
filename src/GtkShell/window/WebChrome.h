#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/WebView.h"
#include "Platform/Window.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"
#include "web/PageNotAnswering.h"
#include "window/FindBar.h"

namespace holmvik::gtk {

// What the main window puts around a web view: a find bar above it (the
// engine's find controller, with the match count), a thin load-progress bar
// over its top edge while it loads, and printing. It adds the window actions
// "web.find" and "web.print" for as long as it lives. Main thread only.
class WebChrome {
 public:
  // `announce` tells screen readers what the find bar found.
  WebChrome(GtkWindow* window, WebKitWebView* view, const platform::FindBarTexts& texts,
            std::function<void(const std::string&)> announce);
  ~WebChrome();
  WebChrome(const WebChrome&) = delete;
  WebChrome& operator=(const WebChrome&) = delete;

  // The box that holds the find bar and the web view.
  GtkWidget* widget() const { return box_.get(); }

  void openFind();
  void closeFind();
  // The system print dialog for the page; printing starts once it is confirmed.
  void print();
  // Prints the page to a PDF file through GTK's print-to-file printer,
  // without a dialog. `done` gets an error text, or none once the file is written.
  using PrintDone = std::function<void(std::optional<std::string> error)>;
  void printToFile(const std::string& path, PrintDone done);
  // What the print dialog starts from: Print to File writes a PDF named after
  // the page's title into the Documents folder (else home). The caller owns it.
  GtkPrintSettings* proposedPrintSettings() const;

 private:
  struct PrintJob;

  // Prints the page with these settings (and page setup, when given); `done`
  // hears how it ended.
  void startPrint(GtkPrintSettings* settings, GtkPageSetup* pageSetup, PrintDone done);
  void finishPrint(PrintJob* job, std::optional<std::string> error);
  // Tells the page's owner that the dialogs it let the page open have gone.
  void pagePrintsClosed();

  template <auto Method>
  void addAction(const char* name);
  template <auto Method>
  void connect(gpointer emitter, const char* signal);

  void onFindAction(GSimpleAction*, GVariant*);
  void onPrintAction(GSimpleAction*, GVariant*);
  void onProgress(GObject*, GParamSpec*);
  void onPrintResponse(GtkDialog* dialog, int response);
  gboolean onPagePrint(WebKitWebView*, WebKitPrintOperation*);

  GtkWindow* window_;
  GRef<WebKitWebView> view_;
  GRef<GtkWidget> box_;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* progress_ = nullptr;
  GRef<GSimpleActionGroup> actions_;
  std::vector<std::unique_ptr<PrintJob>> printJobs_;
  GtkWidget* printDialog_ = nullptr;  // owned by GTK's window list while open
  SignalConnection printResponse_;
  // The page's owner, and how many print() calls the open dialog answers.
  std::weak_ptr<platform::WebViewDelegate> printAsker_;
  std::size_t pagePrints_ = 0;
  // Held by the answers the page's owner gives later: gone with this chrome.
  std::shared_ptr<WebChrome*> self_ = std::make_shared<WebChrome*>(this);
  std::vector<SignalConnection> signals_;
  std::unique_ptr<PageNotAnswering> notAnswering_;
  std::unique_ptr<FindBar> findBar_;
};

}  // namespace holmvik::gtk
