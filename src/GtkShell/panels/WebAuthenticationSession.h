#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Dispatcher.h"
#include "Platform/WebAuthenticationSession.h"
#include "ShellCore/CallbackRouter.h"
#include "ShellCore/ModalRegistry.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik {
class Texts;
}  // namespace holmvik

namespace holmvik::gtk {

// A sign-in in the user's default browser, as native apps do it on Linux: the
// start page opens in the browser, a modal sheet over the main window says that
// the sign-in goes on there (with "Cancel", "Open browser again" and "Copy
// sign-in link" for another browser), and the
// service ends on the app's own URL scheme, which the desktop hands to the
// running app (GApplication "open"). Only a URL on the request's callback
// scheme is taken, and only once.
//
// The wish for an ephemeral browser session cannot be honoured: the user's own
// browser keeps its cookies. The sign-in relies on PKCE, not on a clean browser.
class WebAuthenticationSession final : public platform::WebAuthenticationSession {
 public:
  WebAuthenticationSession(platform::WebAuthenticationRequest request, GtkWindow* anchor,
                           std::string language, shell::CallbackRouter& router,
                           shell::ModalRegistry& modals, platform::Dispatcher& dispatcher);
  ~WebAuthenticationSession() override;

  WebAuthenticationSession(const WebAuthenticationSession&) = delete;
  WebAuthenticationSession& operator=(const WebAuthenticationSession&) = delete;

  bool start(platform::Completion<void(platform::WebAuthenticationResult)> done) override;
  void waitAfterCallback(platform::UniqueFunction<void()> cancelled) override;
  void endWait() override;
  // What the sheet's Cancel does.
  void cancel();

 private:
  void showSheet();
  void openBrowser();
  void copyLink();
  void forgetCopiedLink();
  void finish(platform::WebAuthenticationResult result);
  void showFinishing();
  void closeSheet();
  void closeFinishedSheet();
  void presentAnchor();
  static GtkWidget* sheetLabel(const char* text, const char* name);
  GtkWidget* sheetButtons(const Texts& texts);
  gboolean onSheetCloseRequest(GtkWindow* window);
  void onCancelClicked(GtkButton* button);
  void onReopenClicked(GtkButton* button);
  void onCopyClicked(GtkButton* button);

  platform::WebAuthenticationRequest request_;
  GRef<GtkWindow> anchor_;
  std::string language_;
  shell::CallbackRouter& router_;
  shell::ModalRegistry& modals_;
  platform::Dispatcher& dispatcher_;

  bool started_ = false;
  bool pending_ = false;
  // After the callback, while the app finishes the sign-in under the sheet.
  bool finishing_ = false;
  platform::UniqueFunction<void()> cancelWait_;
  platform::Completion<void(platform::WebAuthenticationResult)> done_;
  GtkWidget* sheet_ = nullptr;       // owned by GTK's toplevel list until destroyed
  GtkWidget* copiedNote_ = nullptr;  // inside sheet_
  GtkWidget* heading_ = nullptr;     // inside sheet_
  GtkWidget* body_ = nullptr;        // inside sheet_
  GtkWidget* reopen_ = nullptr;      // inside sheet_
  GtkWidget* copy_ = nullptr;        // inside sheet_
  GRef<GdkContentProvider> copied_;  // what "Copy sign-in link" put on the clipboard
  shell::CallbackRouter::Id receiver_ = 0;
  shell::ModalRegistry::Id modal_ = 0;
  // The sheet's own signals; they end with it.
  std::vector<SignalConnection> sheetSignals_;
  Liveness liveness_;
};

}  // namespace holmvik::gtk
