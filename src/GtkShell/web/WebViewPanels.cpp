// The page's script dialogs (alert, confirm, prompt) and file choosers, held
// open until the delegate answers.

#include <memory>
#include <utility>

#include "web/WebView.h"

namespace holmvik::gtk {
namespace {

using DialogRef = GBoxed<WebKitScriptDialog, webkit_script_dialog_get_type>;

DialogRef retainDialog(WebKitScriptDialog* dialog) {
  return boxedCopy<webkit_script_dialog_get_type>(dialog);
}

constexpr const char* kHeldDialogs = "holmvik-held-script-dialogs";

// While the page's script waits for its dialog, the page's process answers
// nothing, its accessibility tree included: a screen reader that asked it would
// wait out the bus's timeout on every call. So the page (which takes no input
// then either) leaves the tree until its dialog is closed.
using HeldPage = std::shared_ptr<WebKitWebView>;

void countHeldDialogs(WebKitWebView* view, int change) {
  const int held = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), kHeldDialogs)) + change;
  g_object_set_data(G_OBJECT(view), kHeldDialogs, GINT_TO_POINTER(held));
  if (held == 1 && change > 0) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  } else if (held == 0) {
    gtk_accessible_reset_state(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_STATE_HIDDEN);
  }
}

HeldPage holdPage(WebKitWebView* view) {
  countHeldDialogs(view, +1);
  return HeldPage(WEBKIT_WEB_VIEW(g_object_ref(view)), [](WebKitWebView* held) {
    countHeldDialogs(held, -1);
    g_object_unref(held);
  });
}

// Closes the dialog from the main loop: closing while the engine is still
// emitting the dialog signal releases the dialog twice. Whatever was set on
// it (the confirmation, the prompt's text) is its answer. The page is back in
// the accessibility tree once its script runs on.
void closeLater(platform::Dispatcher& dispatcher, DialogRef dialog, HeldPage page) {
  dispatcher.post([dialog = std::move(dialog), page = std::move(page)] {
    webkit_script_dialog_close(dialog.get());
  });
}

void answerFiles(WebKitFileChooserRequest* request,
                 const std::optional<std::vector<std::string>>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files.value_or(std::vector<std::string>{})) {
    if (g_str_has_prefix(file.c_str(), "file:")) {
      GChars path(g_filename_from_uri(file.c_str(), nullptr, nullptr));
      if (path) paths.emplace_back(path.get());
    } else {
      paths.push_back(file);
    }
  }
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
    return;
  }
  std::vector<const char*> list;
  list.reserve(paths.size());
  for (const auto& path : paths) list.push_back(path.c_str());
  list.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, list.data());
}

}  // namespace

platform::FrameInfo WebView::topFrameInfo() const {
  // WebKitGTK does not say which frame opened a dialog or a file chooser.
  return platform::FrameInfo{true, url()};
}

gboolean WebView::onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog) {
  platform::Dispatcher& dispatcher = dispatcher_;
  auto delegate = delegate_.lock();
  std::string message = webkit_script_dialog_get_message(dialog);
  auto frame = topFrameInfo();
  // Each completion closes the dialog once; without a delegate it is dropped
  // at once, which answers as cancelled.
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: {
      platform::Completion<void()> done(
          [&dispatcher, held = retainDialog(dialog), page = holdPage(view)]() mutable {
            closeLater(dispatcher, std::move(held), std::move(page));
          });
      if (delegate) delegate->runJavaScriptAlert(message, frame, std::move(done));
      break;
    }
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
      constexpr bool cancelledIfDropped = false;
      platform::Completion<void(bool)> done(
          [&dispatcher, held = retainDialog(dialog),
           page = holdPage(view)](bool confirmed) mutable {
            webkit_script_dialog_confirm_set_confirmed(held.get(), confirmed);
            closeLater(dispatcher, std::move(held), std::move(page));
          },
          cancelledIfDropped);
      if (delegate) delegate->runJavaScriptConfirm(message, frame, std::move(done));
      break;
    }
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
      platform::Completion<void(std::optional<std::string>)> done(
          [&dispatcher, held = retainDialog(dialog),
           page = holdPage(view)](std::optional<std::string> text) mutable {
            // Closed without a text, the page's prompt() answers null.
            if (text) webkit_script_dialog_prompt_set_text(held.get(), text->c_str());
            closeLater(dispatcher, std::move(held), std::move(page));
          },
          std::nullopt);
      if (delegate) {
        delegate->runJavaScriptTextInput(message, std::string(defaultText ? defaultText : ""),
                                         frame, std::move(done));
      }
      break;
    }
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // The app asks nothing before a page is left.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      closeLater(dispatcher, retainDialog(dialog), nullptr);
      break;
  }
  return TRUE;
}

gboolean WebView::onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request) {
  platform::Completion<void(std::optional<std::vector<std::string>>)> done(
      [held = retain(request)](const std::optional<std::vector<std::string>>& files) {
        answerFiles(held.get(), files);
      },
      std::nullopt);
  if (auto delegate = delegate_.lock()) {
    platform::OpenPanelParameters parameters;
    parameters.allowsMultipleSelection = webkit_file_chooser_request_get_select_multiple(request);
    // WebKitGTK does not tell a folder upload field apart.
    parameters.allowsDirectories = false;
    delegate->runOpenPanel(parameters, topFrameInfo(), std::move(done));
  }
  return TRUE;
}

}  // namespace holmvik::gtk
