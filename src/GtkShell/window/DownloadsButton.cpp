/*
 * Offers the downloads of the shared DownloadList as rows in a popover under a menu button. The
 * constructor replays the entries already there and then observes the list; both go through
 * onChange(), which creates, updates or removes the row kept under the entry's id. A row's buttons
 * call back into open(), show() and copy() on the owner. The first two ask the workspace and fall
 * back to the clipboard when it reports failure, with answers that may arrive after this object is
 * gone.
 */
#include "window/DownloadsButton.h"

#include <filesystem>

#include "Platform/Workspace.h"
#include "support/ToolkitNodeNames.h"

namespace holmvik::gtk {
namespace {

constexpr int kListWidth = 340;
constexpr int kListHeight = 360;

// Whether some application opens this kind of file.
bool canOpen(const std::string& path) {
  gboolean uncertain = FALSE;
  // Guesses from the name alone, as no file content is passed, so this works while the file is
  // still being written.
  GChars type(g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
  if (!type) return false;
  GRef<GAppInfo> app(g_app_info_get_default_for_type(type.get(), FALSE));
  return static_cast<bool>(app);
}

std::string fileUri(const std::string& path) {
  GChars uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : "";
}

GtkWidget* rowButton(const char* name, const char* label) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_name(button, name);
  gtk_widget_add_css_class(button, "flat");
  return button;
}

}  // namespace

// One download's row; its buttons act on the owner.
class DownloadsButton::Row {
 public:
  // Whether the file can be opened is decided once, here, and fixes which first button the row
  // gets: open, or copy the path. The later choice in onFirst() relies on the same flag.
  Row(DownloadsButton& owner, const DownloadList::Entry& entry)
      : owner_(owner), path_(entry.path), openable_(canOpen(entry.path)) {
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_name(box_, "download");
    gtk_widget_set_margin_top(box_, 6);
    gtk_widget_set_margin_bottom(box_, 6);
    gtk_widget_set_margin_start(box_, 6);
    gtk_widget_set_margin_end(box_, 6);
    GtkWidget* name = gtk_label_new(entry.name.c_str());
    gtk_widget_set_name(name, "download-name");
    gtk_label_set_xalign(GTK_LABEL(name), 0);
    // Cutting in the middle keeps both the start of the name and its extension visible.
    gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_MIDDLE);
    gtk_widget_add_css_class(name, "heading");
    progress_ = gtk_progress_bar_new();
    gtk_widget_set_name(progress_, "download-progress");
    state_ = gtk_label_new("");
    gtk_widget_set_name(state_, "download-state");
    gtk_label_set_xalign(GTK_LABEL(state_), 0);
    gtk_widget_add_css_class(state_, "dim-label");
    gtk_widget_add_css_class(state_, "caption");
    actions_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    const Texts& texts = owner_.texts_;
    GtkWidget* first = openable_
                           ? rowButton("download-open", texts(Text::downloadOpen).c_str())
                           : rowButton("download-copy", texts(Text::downloadCopyPath).c_str());
    GtkWidget* show = rowButton("download-show", texts(Text::downloadShowInFolder).c_str());
    gtk_box_append(GTK_BOX(actions_), first);
    gtk_box_append(GTK_BOX(actions_), show);
    first_ = SignalConnection::make<&Row::onFirst>(first, "clicked", this);
    show_ = SignalConnection::make<&Row::onShow>(show, "clicked", this);
    for (GtkWidget* part : {name, progress_, state_, actions_}) gtk_box_append(GTK_BOX(box_), part);
    // Has to be set before update(), which builds the row's summary from it.
    name_ = entry.name;
    update(entry);
  }

  GtkWidget* widget() const { return box_; }

  // Returns whether the download ended with this change.
  bool update(const DownloadList::Entry& entry) {
    const Texts& texts = owner_.texts_;
    using State = DownloadList::State;
    // True just for the step from running to saved or failed; a repeated saved entry gives false.
    // shown_ starts as running, so a row built from a finished entry also yields true, but the
    // constructor ignores it and nothing is announced.
    const bool ended = shown_ == State::running && entry.state != State::running;
    shown_ = entry.state;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), entry.progress);
    gtk_widget_set_visible(progress_, entry.state == State::running);
    // The buttons need a finished file, so they stay hidden while the download runs and after it
    // failed.
    gtk_widget_set_visible(actions_, entry.state == State::saved);
    const Text state = entry.state == State::running ? Text::downloading
                       : entry.state == State::saved ? Text::downloadSaved
                                                     : Text::downloadFailedState;
    gtk_label_set_text(GTK_LABEL(state_), texts(state).c_str());
    if (entry.state == State::failed) gtk_widget_add_css_class(state_, "error");
    // Comes after the label's text is set, because summary() reads the state back from that label.
    nameListRow();
    return ended;
  }

  // "report.txt, Saved": what the row reads as, in the list's row.
  std::string summary() const { return name_ + ", " + gtk_label_get_text(GTK_LABEL(state_)); }

  // The list's row around the box, once placed: named by its summary (GTK 4.8
  // would read its class name).
  void nameListRow() {
    GtkWidget* row = gtk_widget_get_parent(box_);
    // During the constructor the box has no parent yet, so this returns; onChange() calls again
    // once the list has wrapped the box in a row.
    if (!row || !GTK_IS_LIST_BOX_ROW(row)) return;
    gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   summary().c_str(), -1);
  }

 private:
  void onFirst(GtkButton*) {
    if (openable_) {
      owner_.open(path_);
    } else {
      owner_.copy(path_);
    }
  }
  void onShow(GtkButton*) { owner_.show(path_); }

  // The owner keeps the rows in rows_, so it outlives them and a reference is enough.
  DownloadsButton& owner_;
  std::string path_;
  bool openable_;
  std::string name_;
  DownloadList::State shown_ = DownloadList::State::running;
  GtkWidget* box_ = nullptr;  // owned by the list
  GtkWidget* progress_ = nullptr;
  GtkWidget* state_ = nullptr;
  GtkWidget* actions_ = nullptr;
  SignalConnection first_;
  SignalConnection show_;
};

DownloadsButton::DownloadsButton(platform::Workspace& workspace, const Texts& texts, Toast toast,
                                 Toast announce)
    : workspace_(workspace),
      texts_(texts),
      toast_(std::move(toast)),
      announce_(std::move(announce)),
      button_(GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_button_new())))) {
  GtkWidget* button = button_.get();
  gtk_widget_set_name(button, "downloads");
  gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "folder-download-symbolic");
  gtk_widget_set_tooltip_text(button, texts_(Text::downloads).c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 texts_(Text::downloads).c_str(), -1);

  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  // The popover grows with its rows up to kListHeight and scrolls beyond that; with few downloads
  // it stays small.
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kListHeight);
  gtk_widget_set_size_request(scroller, kListWidth, -1);
  list_ = gtk_list_box_new();
  gtk_widget_set_name(list_, "downloads-list");
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_NONE);
  gtk_widget_add_css_class(list_, "navigation-sidebar");
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list_);
  GtkWidget* popover = gtk_popover_new();
  gtk_widget_set_name(popover, "downloads-popover");
  gtk_popover_set_child(GTK_POPOVER(popover), scroller);
  gtk_menu_button_set_popover(GTK_MENU_BUTTON(button), popover);
  nameToolkitNodes(popover, texts_(Text::downloads).c_str());

  auto& list = DownloadList::shared();
  // Replaying in list order with prepending puts the last entry on top: A, B, C show as C, B, A.
  for (const auto& entry : list.entries()) onChange(entry, DownloadList::Change::added);
  observer_ = list.observe([this](const auto& entry, auto change) { onChange(entry, change); });
  updateButton();
}

DownloadsButton::~DownloadsButton() {
  // The observer captures `this`, so it has to be removed before the members it uses are
  // destroyed.
  DownloadList::shared().removeObserver(observer_);
  rows_.clear();
}

void DownloadsButton::onChange(const DownloadList::Entry& entry, DownloadList::Change change) {
  using Change = DownloadList::Change;
  if (change == Change::added) {
    auto row = std::make_unique<Row>(*this, entry);
    // Newest first.
    gtk_list_box_prepend(GTK_LIST_BOX(list_), row->widget());
    // The list creates its row while prepending, so the name can be given from here on.
    row->nameListRow();
    rows_[entry.id] = std::move(row);
  } else if (const auto it = rows_.find(entry.id); it != rows_.end()) {
    if (change == Change::removed) {
      // Looked up before the erase, since the box is reached through the Row object that the erase
      // destroys. The widgets themselves belong to the list and go with the call below. A change
      // for an unknown id skips all of this.
      GtkWidget* listRow = gtk_widget_get_parent(it->second->widget());
      rows_.erase(it);
      if (listRow) gtk_list_box_remove(GTK_LIST_BOX(list_), listRow);
    } else if (it->second->update(entry)) {
      announce_(it->second->summary());
    }
  }
  updateButton();
}

void DownloadsButton::updateButton() {
  // With no downloads there is nothing to list, so the whole button disappears.
  gtk_widget_set_visible(button_.get(), !rows_.empty());
}

void DownloadsButton::open(const std::string& path) {
  // The lambda may run after this object is destroyed. It carries a weak reference to alive_ and
  // checks it before touching `this`; the path is copied because the row it came from may be
  // removed meanwhile.
  std::weak_ptr<int> alive = alive_;
  // A lost answer copies nothing: the file may well have opened.
  constexpr bool openedIfDropped = true;
  workspace_.openURL(fileUri(path), platform::Completion<void(bool)>(
                                        [this, alive, path](bool opened) {
                                          if (!opened && !alive.expired()) copy(path);
                                        },
                                        openedIfDropped));
}

void DownloadsButton::show(const std::string& path) {
  std::weak_ptr<int> alive = alive_;
  // As in open(), a lost answer counts as success, so no message claims that a file manager is
  // lacking.
  constexpr bool shownIfDropped = true;
  workspace_.revealFile(
      path, platform::Completion<void(bool)>(
                [this, alive, path](bool shown) {
                  if (shown || alive.expired()) return;
                  // Say where it is, and leave the path on the clipboard.
                  const std::string text = texts_(
                      Text::noFileManager, std::filesystem::path(path).parent_path().string());
                  gdk_clipboard_set_text(gtk_widget_get_clipboard(button_.get()), path.c_str());
                  toast_(text);
                },
                shownIfDropped));
}

// Serves the row's copy button and also open(), when no application took the file.
void DownloadsButton::copy(const std::string& path) {
  gdk_clipboard_set_text(gtk_widget_get_clipboard(button_.get()), path.c_str());
  toast_(texts_(Text::downloadPathCopied));
}

}  // namespace holmvik::gtk
