#include "window/StartView.h"

#include <adwaita.h>

#include "MacCore/Texts.h"
#include "MacCore/Wording.h"
#include "support/Announcer.h"
#include "support/DisplayStyle.h"

namespace holmvik::gtk {

namespace {

constexpr int kColumnWidth = 380;
constexpr int kColumnPadding = 32;
constexpr int kColumnSpacing = 18;
constexpr int kSpacerMinimum = 40;
constexpr int kIconSize = 72;

constexpr const char* kStyle = R"css(
.holmvik-start { background-color: @window_bg_color; }
.holmvik-title { font-size: 26px; font-weight: 600; }
.holmvik-error { color: @error_color; }
.holmvik-large { min-height: 34px; }
button.holmvik-link { padding-left: 0; padding-right: 0; }
)css";

// Only spaces and tabs count as blank here; line breaks do not.
bool blank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

GtkTextDirection textDirection(platform::LayoutDirection direction) {
  return direction == platform::LayoutDirection::rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR;
}

// GTK does not pass a widget's direction on to its children: set it on the
// whole subtree.
void setDirectionTree(GtkWidget* widget, GtkTextDirection direction) {
  gtk_widget_set_direction(widget, direction);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    setDirectionTree(child, direction);
  }
}

void setLabel(GtkWidget* label, const std::string& text) {
  if (g_strcmp0(gtk_label_get_text(GTK_LABEL(label)), text.c_str()) != 0) {
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
  }
}

void setButtonLabel(GtkWidget* button, const std::string& text) {
  if (g_strcmp0(gtk_button_get_label(GTK_BUTTON(button)), text.c_str()) != 0) {
    gtk_button_set_label(GTK_BUTTON(button), text.c_str());
  }
}

// GTK 4.8 forgets a removed default widget only later, in an idle; a widget
// freed before then leaves the window with a dangling pointer. Clear it first.
void releaseDefaultWidget(GtkWidget* container) {
  GtkRoot* root = gtk_widget_get_root(container);
  if (!root || !GTK_IS_WINDOW(root)) return;
  GtkWidget* current = gtk_window_get_default_widget(GTK_WINDOW(root));
  if (current && (current == container || gtk_widget_is_ancestor(current, container))) {
    gtk_window_set_default_widget(GTK_WINDOW(root), nullptr);
  }
}

// Gives `widget` the focus unless the focus is in `area` already: a change of
// step or the end of a wait leaves the keyboard where the user can go on.
void focusUnlessWithin(GtkWidget* widget, GtkWidget* area) {
  if (!widget || !gtk_widget_get_mapped(widget)) return;
  GtkRoot* root = gtk_widget_get_root(widget);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  if (!focus || !gtk_widget_is_ancestor(focus, area)) gtk_widget_grab_focus(widget);
}

}  // namespace

const char* StartView::iconName() {
  return HOLMVIK_APP_ID;
}

StartView::StartView(std::shared_ptr<platform::StartViewModel> model,
                     platform::LayoutDirection direction)
    : model_(std::move(model)), direction_(textDirection(direction)) {
  addDisplayStyle(kStyle);

  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  root_.reset(GTK_WIDGET(g_object_ref_sink(root)));
  gtk_widget_set_name(root, "start");
  gtk_widget_add_css_class(root, "holmvik-start");
  gtk_widget_set_hexpand(root, TRUE);
  gtk_widget_set_vexpand(root, TRUE);

  GtkWidget* top = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(top, -1, kSpacerMinimum);
  gtk_widget_set_vexpand(top, TRUE);

  column_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, kColumnSpacing);
  gtk_widget_set_name(column_, "column");
  gtk_widget_set_margin_top(column_, kColumnPadding);
  gtk_widget_set_margin_bottom(column_, kColumnPadding);
  gtk_widget_set_margin_start(column_, kColumnPadding);
  gtk_widget_set_margin_end(column_, kColumnPadding);
  // At most the column's width with its padding; below that it takes the whole
  // width (the threshold equals the maximum, so the clamp never tightens early).
  GtkWidget* clamp = adw_clamp_new();
  adw_clamp_set_maximum_size(ADW_CLAMP(clamp), kColumnWidth + 2 * kColumnPadding);
  adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), kColumnWidth + 2 * kColumnPadding);
  adw_clamp_set_child(ADW_CLAMP(clamp), column_);
  gtk_widget_set_hexpand(clamp, TRUE);

  GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(bottom, -1, kSpacerMinimum);
  gtk_widget_set_vexpand(bottom, TRUE);

  gtk_box_append(GTK_BOX(root), top);
  gtk_box_append(GTK_BOX(root), clamp);
  gtk_box_append(GTK_BOX(root), bottom);
  rootMapped_ = SignalConnection::make<&StartView::onMap>(root, "map", this);

  observer_ = model_->observe([this] { render(); });
  render();
}

StartView::~StartView() {
  model_->removeObserver(observer_);
  rootMapped_.disconnect();
  releaseDefaultWidget(root_.get());
  clearColumn();
  // The window drops the root when the content changes; if it is still placed
  // somewhere, take it out so that no signal reaches this object any more.
  if (GtkWidget* parent = gtk_widget_get_parent(root_.get()); parent && GTK_IS_BOX(parent)) {
    gtk_box_remove(GTK_BOX(parent), root_.get());
  }
}

void StartView::clearColumn() {
  for (SignalConnection* connection : {&emailMapped_, &emailChanged_, &emailActivated_,
                                       &continueClicked_, &signInClicked_, &otherEmailClicked_}) {
    connection->disconnect();
  }
  releaseDefaultWidget(column_);
  while (GtkWidget* child = gtk_widget_get_first_child(column_)) {
    gtk_box_remove(GTK_BOX(column_), child);
  }
  title_ = hint_ = email_ = continue_ = signIn_ = otherEmail_ = error_ = nullptr;
}

GtkWidget* StartView::addLabel(const char* name, const std::string& text, const char* cssClass,
                               GtkAccessibleRole role) {
  // The role can only be given at construction.
  GtkWidget* label = GTK_WIDGET(
      g_object_new(GTK_TYPE_LABEL, "label", text.c_str(), "accessible-role", role, nullptr));
  gtk_widget_set_name(label, name);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_halign(label, GTK_ALIGN_FILL);
  if (cssClass) gtk_widget_add_css_class(label, cssClass);
  gtk_box_append(GTK_BOX(column_), label);
  return label;
}

GtkWidget* StartView::addButton(const char* name, bool prominent) {
  GtkWidget* button = gtk_button_new();
  gtk_widget_set_name(button, name);
  if (prominent) {
    gtk_widget_add_css_class(button, "suggested-action");
    gtk_widget_add_css_class(button, "holmvik-large");
    gtk_widget_set_halign(button, GTK_ALIGN_FILL);
  } else {
    gtk_widget_add_css_class(button, "flat");
    gtk_widget_add_css_class(button, "link");
    gtk_widget_add_css_class(button, "holmvik-link");
    gtk_widget_set_halign(button, GTK_ALIGN_START);
  }
  gtk_box_append(GTK_BOX(column_), button);
  return button;
}

void StartView::build(Step step, const std::optional<Company>& company) {
  clearColumn();
  step_ = step;
  company_ = company;
  const Wording& wording = model_->wording();

  GtkWidget* icon = GTK_WIDGET(
      g_object_new(GTK_TYPE_IMAGE, "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr));
  gtk_image_set_from_icon_name(GTK_IMAGE(icon), iconName());
  gtk_image_set_pixel_size(GTK_IMAGE(icon), kIconSize);
  gtk_widget_set_size_request(icon, kIconSize, kIconSize);
  gtk_widget_set_name(icon, "icon");
  gtk_widget_set_halign(icon, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(column_), icon);

  if (step == Step::email) {
    title_ = addLabel("title", wording(Wording::Key::emailTitle), "holmvik-title");
    hint_ = addLabel("hint", wording(Wording::Key::emailHint), "dim-label");

    email_ = gtk_entry_new();
    gtk_widget_set_name(email_, "email");
    gtk_widget_add_css_class(email_, "holmvik-large");
    gtk_entry_set_placeholder_text(GTK_ENTRY(email_),
                                   wording(Wording::Key::emailPlaceholder).c_str());
    gtk_entry_set_input_purpose(GTK_ENTRY(email_), GTK_INPUT_PURPOSE_EMAIL);
    gtk_entry_set_input_hints(GTK_ENTRY(email_), GTK_INPUT_HINT_NO_SPELLCHECK);
    gtk_widget_set_halign(email_, GTK_ALIGN_FILL);
    writingEmail_ = true;
    gtk_editable_set_text(GTK_EDITABLE(email_), model_->email().c_str());
    writingEmail_ = false;
    emailChanged_ = SignalConnection::make<&StartView::onEmailChanged>(email_, "changed", this);
    emailActivated_ = SignalConnection::make<&StartView::onEmailActivate>(email_, "activate", this);
    emailMapped_ = SignalConnection::make<&StartView::onEmailMap>(email_, "map", this);
    gtk_box_append(GTK_BOX(column_), email_);

    continue_ = addButton("continue", true);
    continueClicked_ = SignalConnection::make<&StartView::onContinue>(continue_, "clicked", this);
  } else {
    const std::string name = company ? company->name : std::string();
    title_ = addLabel("title", wording(Wording::Key::signInTitle, name), "holmvik-title");
    signIn_ = addButton("signin", true);
    signInClicked_ = SignalConnection::make<&StartView::onSignIn>(signIn_, "clicked", this);
    otherEmail_ = addButton("other-email", false);
    otherEmailClicked_ =
        SignalConnection::make<&StartView::onOtherEmail>(otherEmail_, "clicked", this);
    setButtonLabel(otherEmail_, wording(Wording::Key::otherEmail));
  }

  // An alert, so that a screen reader speaks it when it appears; the control it is
  // about also names it as its description, read again when the focus returns there.
  error_ = addLabel("error", "", "holmvik-error", GTK_ACCESSIBLE_ROLE_ALERT);
  gtk_widget_add_css_class(error_, "error");
  gtk_widget_set_visible(error_, FALSE);
  if (step == Step::email) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(email_), GTK_ACCESSIBLE_RELATION_LABELLED_BY,
                                   title_, nullptr, GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, hint_,
                                   error_, nullptr, -1);
  } else {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(signIn_), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                   title_, error_, nullptr, -1);
  }

  applyDirection();
  if (gtk_widget_get_mapped(root_.get())) applyDefaultWidget();
  // The found company's step starts on its button, which reads the title as its
  // description; the e-mail field takes the focus as it maps.
  if (signIn_ && gtk_widget_get_mapped(signIn_)) gtk_widget_grab_focus(signIn_);
}

void StartView::render() {
  const auto company = model_->signInCompany();
  const Step step = company ? Step::signIn : Step::email;
  if (step != step_ || company_ != company) build(step, company);

  const Wording& wording = model_->wording();
  const bool busy = model_->busy();

  if (step == Step::email) {
    const std::string& email = model_->email();
    if (email != gtk_editable_get_text(GTK_EDITABLE(email_))) {
      // Only when the model differs from the field, so typing keeps its cursor.
      const int position = gtk_editable_get_position(GTK_EDITABLE(email_));
      writingEmail_ = true;
      gtk_editable_set_text(GTK_EDITABLE(email_), email.c_str());
      writingEmail_ = false;
      gtk_editable_set_position(GTK_EDITABLE(email_), position);
    }
    if (busy && gtk_widget_get_sensitive(email_)) {
      // Let the field give up its focus before it is disabled; GTK 4.8 does
      // not send the disabled field a focus-out otherwise.
      GtkRoot* root = gtk_widget_get_root(email_);
      GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
      if (focus && (focus == email_ || gtk_widget_is_ancestor(focus, email_))) {
        gtk_root_set_focus(root, nullptr);
      }
    }
    gtk_widget_set_sensitive(email_, !busy);
    setButtonLabel(continue_, model_->leaving()
                                  ? Texts(wording)(Text::signingOut)
                                  : wording(busy ? Wording::Key::checking : Wording::Key::next));
    gtk_widget_set_sensitive(continue_, !busy && !blank(email));
  } else {
    setButtonLabel(signIn_, model_->leaving() ? Texts(wording)(Text::signingOut)
                                              : wording(busy ? Wording::Key::signingIn
                                                             : Wording::Key::signInButton));
    gtk_widget_set_sensitive(signIn_, !busy);
    gtk_widget_set_sensitive(otherEmail_, !busy);
  }

  const auto& error = model_->error();
  setLabel(error_, error.value_or(std::string()));
  gtk_widget_set_visible(error_, error.has_value());
  // GTK 4.8 gives assistive technologies no description from the described-by
  // relation: spell it out, so that the error is read with the control.
  GtkWidget* described = step == Step::email ? email_ : signIn_;
  std::string description = gtk_label_get_text(GTK_LABEL(step == Step::email ? hint_ : title_));
  if (error) description += "\n" + *error;
  setAccessibleDescription(described, description);
  // Disabling the controls while busy took their focus: it goes back once the
  // description holds the outcome, so that the focus reads it.
  if (wasBusy_ && !busy) focusUnlessWithin(described, root_.get());
  announceError(error);
  wasBusy_ = busy;
}

void StartView::announceError(const std::optional<std::string>& error) {
  if (!error) {
    spokenError_.clear();
    return;
  }
  if (*error == spokenError_) return;
  spokenError_ = *error;
#if GTK_CHECK_VERSION(4, 14, 0)
  // Said whatever has the focus; GTK 4.8 cannot announce, and there the error
  // reaches a screen reader as the focused control's description.
  gtk_accessible_announce(GTK_ACCESSIBLE(error_), error->c_str(),
                          GTK_ACCESSIBLE_ANNOUNCEMENT_PRIORITY_HIGH);
#endif
}

void StartView::applyDirection() {
  setDirectionTree(root_.get(), direction_);
  // Addresses are always written left to right.
  if (email_) setDirectionTree(email_, GTK_TEXT_DIR_LTR);
}

void StartView::applyDefaultWidget() {
  GtkRoot* root = gtk_widget_get_root(root_.get());
  if (!root || !GTK_IS_WINDOW(root)) return;
  GtkWidget* button = step_ == Step::email ? continue_ : signIn_;
  if (button) gtk_window_set_default_widget(GTK_WINDOW(root), button);
}

void StartView::onMap(GtkWidget*) {
  applyDefaultWidget();
}

void StartView::onEmailMap(GtkWidget* widget) {
  gtk_widget_grab_focus(widget);
}

void StartView::onEmailChanged(GtkEditable* editable) {
  if (writingEmail_) return;
  model_->setEmail(gtk_editable_get_text(editable));
}

// Return in the field submits, whatever the button's state.
void StartView::onEmailActivate(GtkEntry*) {
  model_->submitEmail();
}

void StartView::onContinue(GtkButton*) {
  model_->submitEmail();
}

void StartView::onSignIn(GtkButton*) {
  model_->signIn();
}

void StartView::onOtherEmail(GtkButton*) {
  model_->otherEmail();
}

}  // namespace holmvik::gtk
