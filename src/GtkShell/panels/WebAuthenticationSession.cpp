#include "panels/WebAuthenticationSession.h"

#include "MacCore/Texts.h"
#include "ShellCore/CallbackRouter.h"
#include "desktop/Workspace.h"

namespace holmvik::gtk {

WebAuthenticationSession::WebAuthenticationSession(platform::WebAuthenticationRequest request,
                                                   GtkWindow* anchor, std::string language,
                                                   shell::CallbackRouter& router,
                                                   shell::ModalRegistry& modals,
                                                   platform::Dispatcher& dispatcher)
    : request_(std::move(request)),
      anchor_(retain(anchor)),
      language_(std::move(language)),
      router_(router),
      modals_(modals),
      dispatcher_(dispatcher) {}

WebAuthenticationSession::~WebAuthenticationSession() {
  // Going away while waiting: the completion is dropped with it.
  if (pending_) router_.remove(receiver_);
  if (pending_ || finishing_) modals_.remove(modal_);
  closeSheet();
}

bool WebAuthenticationSession::start(
    platform::Completion<void(platform::WebAuthenticationResult)> done) {
  const std::string scheme = shell::CallbackRouter::schemeOf(request_.url);
  if (started_ || !done.pending() || request_.callbackScheme.empty() ||
      (scheme != "https" && scheme != "http")) {
    return false;
  }
  started_ = true;
  pending_ = true;
  done_ = std::move(done);

  receiver_ = router_.add(request_.callbackScheme, [this](const std::string& url) { finish(url); });
  showSheet();
  openBrowser();
  return true;
}

void WebAuthenticationSession::waitAfterCallback(platform::UniqueFunction<void()> cancelled) {
  if (!started_) cancelWait_ = std::move(cancelled);
}

void WebAuthenticationSession::endWait() {
  if (!finishing_) return;
  finishing_ = false;
  cancelWait_ = nullptr;
  closeFinishedSheet();
}

void WebAuthenticationSession::cancel() {
  if (pending_) return finish(platform::WebAuthenticationError::cancelledLogin);
  if (!finishing_) return;
  finishing_ = false;
  closeFinishedSheet();
  dispatcher_.post([cancelled = std::move(cancelWait_)]() mutable { cancelled(); });
}

void WebAuthenticationSession::closeFinishedSheet() {
  modals_.remove(modal_);
  closeSheet();
  // The sheet had the focus since the callback; without a window manager to
  // hand it back, the main window would be left inactive.
  presentAnchor();
}

void WebAuthenticationSession::presentAnchor() {
  if (anchor_ && gtk_widget_get_visible(GTK_WIDGET(anchor_.get())))
    gtk_window_present(anchor_.get());
}

void WebAuthenticationSession::showSheet() {
  const Texts texts(language_);
  // A dialog to screen readers, which read its explanation as its description
  // (the role can only be given at construction).
  GtkWidget* sheet = GTK_WIDGET(
      g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
  sheet_ = sheet;
  gtk_widget_set_name(sheet, "signin-sheet");
  gtk_window_set_title(GTK_WINDOW(sheet), texts(Text::browserWaitHeading).c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(sheet), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 texts(Text::browserWaitBody).c_str(), -1);
  gtk_window_set_modal(GTK_WINDOW(sheet), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(sheet), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(sheet), 380, -1);
  if (anchor_) {
    gtk_window_set_transient_for(GTK_WINDOW(sheet), anchor_.get());
    gtk_window_set_destroy_with_parent(GTK_WINDOW(sheet), TRUE);
    // The sheet belongs to the app, so that its shortcuts (Quit) work from it too.
    if (GtkApplication* application = gtk_window_get_application(anchor_.get())) {
      gtk_window_set_application(GTK_WINDOW(sheet), application);
    }
  }

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(box, 24);
  gtk_widget_set_margin_bottom(box, 24);
  gtk_widget_set_margin_start(box, 24);
  gtk_widget_set_margin_end(box, 24);

  heading_ = sheetLabel(texts(Text::browserWaitHeading).c_str(), "signin-sheet-title");
  gtk_widget_add_css_class(heading_, "title-2");
  gtk_box_append(GTK_BOX(box), heading_);

  body_ = sheetLabel(texts(Text::browserWaitBody).c_str(), "signin-sheet-text");
  gtk_label_set_max_width_chars(GTK_LABEL(body_), 40);
  gtk_box_append(GTK_BOX(box), body_);

  // Shown once the link was copied.
  copiedNote_ = sheetLabel(texts(Text::browserWaitCopied).c_str(), "signin-sheet-copied");
  gtk_label_set_max_width_chars(GTK_LABEL(copiedNote_), 40);
  gtk_widget_add_css_class(copiedNote_, "dim-label");
  gtk_widget_set_visible(copiedNote_, FALSE);
  gtk_box_append(GTK_BOX(box), copiedNote_);

  gtk_box_append(GTK_BOX(box), sheetButtons(texts));
  gtk_window_set_child(GTK_WINDOW(sheet), box);
  sheetSignals_.push_back(SignalConnection::make<&WebAuthenticationSession::onSheetCloseRequest>(
      sheet, "close-request", this));

  // Escape closes the sheet, which cancels.
  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(shortcuts),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(sheet, shortcuts);

  modal_ = modals_.add(texts(Text::browserWaitHeading),
                       [this](const shell::ModalRegistry::Answer& answer) {
                         if (answer.ok) {
                           openBrowser();
                         } else {
                           cancel();
                         }
                         return true;
                       });
  gtk_window_present(GTK_WINDOW(sheet));
}

GtkWidget* WebAuthenticationSession::sheetLabel(const char* text, const char* name) {
  GtkWidget* label = gtk_label_new(text);
  gtk_widget_set_name(label, name);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  return label;
}

GtkWidget* WebAuthenticationSession::sheetButtons(const Texts& texts) {
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_margin_top(buttons, 8);
  // For a user whose default browser is the wrong one or signed in to another
  // account: the same start URL, to paste into another browser.
  GtkWidget* copyButton = gtk_button_new_with_label(texts(Text::browserWaitCopy).c_str());
  copy_ = copyButton;
  gtk_widget_set_name(copyButton, "signin-sheet-copy");
  gtk_box_append(GTK_BOX(buttons), copyButton);
  GtkWidget* cancelButton = gtk_button_new_with_label(texts(Text::browserWaitCancel).c_str());
  gtk_widget_set_name(cancelButton, "signin-sheet-cancel");
  GtkWidget* reopenButton = gtk_button_new_with_label(texts(Text::browserWaitReopen).c_str());
  reopen_ = reopenButton;
  gtk_widget_set_name(reopenButton, "signin-sheet-reopen");
  gtk_widget_add_css_class(reopenButton, "suggested-action");
  gtk_box_append(GTK_BOX(buttons), cancelButton);
  gtk_box_append(GTK_BOX(buttons), reopenButton);

  using Self = WebAuthenticationSession;
  sheetSignals_.push_back(
      SignalConnection::make<&Self::onCancelClicked>(cancelButton, "clicked", this));
  sheetSignals_.push_back(
      SignalConnection::make<&Self::onReopenClicked>(reopenButton, "clicked", this));
  sheetSignals_.push_back(
      SignalConnection::make<&Self::onCopyClicked>(copyButton, "clicked", this));
  return buttons;
}

void WebAuthenticationSession::openBrowser() {
  if (!pending_) return;
  std::weak_ptr<void> alive = liveness_.token();
  // A browser that cannot be started ends the attempt like an invalid
  // presentation context.
  Workspace::launchDefault(request_.url, [this, alive](bool started) {
    if (started || alive.expired()) return;
    finish(platform::WebAuthenticationError::presentationContextInvalid);
  });
}

void WebAuthenticationSession::copyLink() {
  if (!pending_ || !sheet_) return;
  GdkClipboard* clipboard = gtk_widget_get_clipboard(sheet_);
  // A typed string: GTK offers it in every text format other programs ask for.
  copied_.reset(gdk_content_provider_new_typed(G_TYPE_STRING, request_.url.c_str()));
  gdk_clipboard_set_content(clipboard, copied_.get());
  if (copiedNote_) gtk_widget_set_visible(copiedNote_, TRUE);
}

void WebAuthenticationSession::forgetCopiedLink() {
  if (!copied_) return;
  // The link is no use once the attempt is over; take it back unless the user
  // copied something else since.
  GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  if (clipboard && gdk_clipboard_get_content(clipboard) == copied_.get()) {
    gdk_clipboard_set_content(clipboard, nullptr);
  }
  copied_.reset();
}

void WebAuthenticationSession::finish(platform::WebAuthenticationResult result) {
  if (!pending_) return;
  pending_ = false;
  router_.remove(receiver_);
  forgetCopiedLink();
  if (cancelWait_ && std::holds_alternative<std::string>(result)) {
    // The app finishes the sign-in under the sheet, which the user may still cancel.
    finishing_ = true;
    showFinishing();
  } else {
    modals_.remove(modal_);
    closeSheet();
  }
  presentAnchor();
  if (sheet_) gtk_window_present(GTK_WINDOW(sheet_));
  // Answered from the main loop, never from inside the call that ended it.
  dispatcher_.post(
      [done = std::move(done_), result = std::move(result)]() mutable { done(std::move(result)); });
}

void WebAuthenticationSession::showFinishing() {
  if (!sheet_) return;
  const std::string finishing = Texts(language_)(Text::browserWaitFinishing);
  gtk_window_set_title(GTK_WINDOW(sheet_), finishing.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(sheet_), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "",
                                 -1);
  gtk_label_set_text(GTK_LABEL(heading_), finishing.c_str());
  // The browser is done with: only Cancel is left.
  for (GtkWidget* gone : {body_, copiedNote_, reopen_, copy_}) gtk_widget_set_visible(gone, FALSE);
}

void WebAuthenticationSession::closeSheet() {
  if (!sheet_) return;
  GtkWidget* sheet = sheet_;
  sheet_ = nullptr;
  copiedNote_ = heading_ = body_ = reopen_ = copy_ = nullptr;
  // Its buttons go with it, and their handlers before them.
  sheetSignals_.clear();
  gtk_window_destroy(GTK_WINDOW(sheet));
}

gboolean WebAuthenticationSession::onSheetCloseRequest(GtkWindow*) {
  cancel();
  return TRUE;  // finish() has destroyed it already
}

void WebAuthenticationSession::onCancelClicked(GtkButton*) {
  cancel();
}

void WebAuthenticationSession::onReopenClicked(GtkButton*) {
  openBrowser();
}

void WebAuthenticationSession::onCopyClicked(GtkButton*) {
  copyLink();
}

}  // namespace holmvik::gtk
