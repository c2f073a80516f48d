#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "MacCore/Company.h"
#include "Platform/StartViewModel.h"
#include "Platform/Window.h"
#include "support/ObjectRef.h"
#include "support/SignalConnection.h"

namespace holmvik::gtk {

// The native start screen over a StartViewModel: the e-mail step or the
// sign-in step, and the error line. It holds no state beyond what GTK keeps
// (focus, cursor); every action goes to the model, and every model change is
// rendered again. Widget names identify the parts: "column", "icon", "title",
// "hint", "email", "continue", "signin", "other-email", "error".
class StartView {
 public:
  StartView(std::shared_ptr<platform::StartViewModel> model, platform::LayoutDirection direction);
  ~StartView();

  StartView(const StartView&) = delete;
  StartView& operator=(const StartView&) = delete;

  GtkWidget* widget() const { return root_.get(); }

  // The icon name under which the app icon is found in the icon theme.
  static const char* iconName();

 private:
  enum class Step { none, email, signIn };

  void render();
  void build(Step step, const std::optional<Company>& company);
  void clearColumn();
  void applyDirection();
  void announceError(const std::optional<std::string>& error);
  void applyDefaultWidget();
  GtkWidget* addLabel(const char* name, const std::string& text, const char* cssClass,
                      GtkAccessibleRole role = GTK_ACCESSIBLE_ROLE_LABEL);
  GtkWidget* addButton(const char* name, bool prominent);

  void onMap(GtkWidget* widget);
  void onEmailMap(GtkWidget* widget);
  void onEmailChanged(GtkEditable* editable);
  void onEmailActivate(GtkEntry* entry);
  void onContinue(GtkButton* button);
  void onSignIn(GtkButton* button);
  void onOtherEmail(GtkButton* button);

  std::shared_ptr<platform::StartViewModel> model_;
  platform::StartViewModel::ObserverId observer_ = 0;
  GtkTextDirection direction_;

  GRef<GtkWidget> root_;
  GtkWidget* column_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkWidget* hint_ = nullptr;
  GtkWidget* email_ = nullptr;
  GtkWidget* continue_ = nullptr;
  GtkWidget* signIn_ = nullptr;
  GtkWidget* otherEmail_ = nullptr;
  GtkWidget* error_ = nullptr;

  Step step_ = Step::none;
  std::optional<Company> company_;
  bool wasBusy_ = false;
  std::string spokenError_;  // the error last announced, so it is said once
  bool writingEmail_ = false;

  SignalConnection rootMapped_;
  // The current step's controls; they go with the step.
  SignalConnection emailMapped_;
  SignalConnection emailChanged_;
  SignalConnection emailActivated_;
  SignalConnection continueClicked_;
  SignalConnection signInClicked_;
  SignalConnection otherEmailClicked_;
};

}  // namespace holmvik::gtk
