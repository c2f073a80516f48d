#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "MacCore/Company.h"
#include "MacCore/Wording.h"
#include "Platform/Completion.h"
#include "Platform/Dispatcher.h"
#include "Platform/StartViewModel.h"

namespace holmvik {

// The state of the start screen: which step it shows, the typed e-mail, the
// error line and whether a lookup or sign-in is under way. It guards against
// double submission and forwards the user's intent to its owner through three
// callbacks. Main thread only. Create it with make(): the tasks it posts refer
// back to it weakly.
class StartModel final : public platform::StartViewModel,
                         public std::enable_shared_from_this<StartModel> {
 public:
  struct EmailStep {
    friend bool operator==(const EmailStep&, const EmailStep&) = default;
  };
  struct SignInStep {
    Company company;
    friend bool operator==(const SignInStep&, const SignInStep&) = default;
  };
  using Step = std::variant<EmailStep, SignInStep>;

  // Each callback is an asynchronous operation: it is handed `finished`, which
  // it calls once when its work is over (possibly much later, from the main
  // loop); dropping it counts as finished. The model calls a callback from a
  // task posted on the dispatcher and reads it only when that task runs; an
  // empty callback makes the task do nothing.
  using Finished = platform::Completion<void()>;
  using EmailCallback = std::function<void(std::string email, Finished finished)>;
  using ActionCallback = std::function<void(Finished finished)>;

  static std::shared_ptr<StartModel> make(Wording wording, platform::Dispatcher& dispatcher);
  StartModel(Wording wording, platform::Dispatcher& dispatcher);

  const Step& step() const { return step_; }
  void setStep(Step step);
  void setError(std::optional<std::string> error);
  void setBusy(bool busy);
  void setLeaving(bool leaving);

  // How many callback operations have been accepted and not yet finished.
  std::size_t running() const { return running_; }

  EmailCallback onEmail;
  ActionCallback onSignIn;
  ActionCallback onOtherEmail;

  // platform::StartViewModel
  const Wording& wording() const override { return wording_; }
  std::optional<Company> signInCompany() const override;
  const std::string& email() const override { return email_; }
  const std::optional<std::string>& error() const override { return error_; }
  bool busy() const override { return busy_; }
  bool leaving() const override { return leaving_; }
  void setEmail(std::string email) override;
  // Ignored while busy or while an earlier submit or sign-in has been accepted
  // and its owner has not yet taken it over (a second press in the same turn
  // of the main loop); clears the error and hands the e-mail over exactly as
  // typed. Does not set busy: the owner does once its work has started, and
  // from then on busy alone guards, so that an owner that gives the
  // operation up (a change of company sets busy back) opens the screen again.
  void submitEmail() override;
  // Ignored like submitEmail(); leaves the error to the owner.
  void signIn() override;
  // Not guarded by busy; the view disables its button instead.
  void otherEmail() override;
  ObserverId observe(std::function<void()> observer) override;
  void removeObserver(ObserverId id) override;

 private:
  void changed();
  // Counts the operation as running now and posts a task that runs `call` on
  // the model, if it still exists, with its finished handler. A guarded
  // operation blocks other guarded ones until its owner sets busy or it has
  // finished, whichever comes first.
  void start(bool guarded, std::function<void(StartModel&, Finished)> call);
  bool guardedRunning() const { return busy_ || !awaitingOwner_.empty(); }

  const Wording wording_;
  platform::Dispatcher& dispatcher_;
  Step step_ = EmailStep{};
  std::string email_;
  std::optional<std::string> error_;
  bool busy_ = false;
  bool leaving_ = false;
  std::size_t running_ = 0;
  // Guarded operations accepted and not yet taken over by the owner.
  std::set<std::uint64_t> awaitingOwner_;
  std::uint64_t nextOperation_ = 1;
  std::map<ObserverId, std::function<void()>> observers_;
  ObserverId nextObserver_ = 1;
};

}  // namespace holmvik
