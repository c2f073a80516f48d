#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Window.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// Find in page: a bar with the search field, previous and next, the number of
// matches and a close button, over the engine's find controller. Screen readers
// hear the field when the bar opens and each new count: GTK 4.14 and newer
// announce it (`announce`); on GTK 4.8 it is the field's description, read as it
// changes, and goes to `announce` only while the focus is elsewhere. Main thread
// only.
class FindBar {
 public:
  FindBar(WebKitWebView* view, const platform::FindBarTexts& texts,
          std::function<void(const std::string&)> announce);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar; whoever places it owns it.
  GtkWidget* widget() const { return bar_.get(); }

  void open();
  void close();

 private:
  void build(const platform::FindBarTexts& texts);
  void search();
  void showCount(const std::string& text);
  void focusField();
  bool fieldHasFocus() const;

  template <auto Method>
  void connect(gpointer emitter, const char* signal);

  void onFieldMapped(GtkWidget*);
  void onChanged(GtkEditable*);
  void onNext(GtkWidget*);
  void onPrevious(GtkWidget*);
  void onCloseClicked(GtkButton*);
  gboolean onKey(GtkEventControllerKey*, guint keyval, guint keycode, GdkModifierType state);
  void onSearchMode(GObject*, GParamSpec*);
  void onCountedMatches(WebKitFindController*, guint count);
  void onFailedToFind(WebKitFindController*);

  GRef<WebKitWebView> view_;
  std::function<void(const std::string&)> announce_;
  std::string noMatches_;
  std::string matches_;
  GRef<GtkWidget> bar_;
  GtkWidget* entry_ = nullptr;  // the search text; owned by bar_
  GtkWidget* count_ = nullptr;
  std::vector<SignalConnection> signals_;
  SignalConnection mapped_;  // while the bar opens
};

}  // namespace holmvik::gtk
