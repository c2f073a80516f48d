#include "HolmvikMac/StartModel.h"

#include <utility>
#include <vector>

namespace holmvik {

std::shared_ptr<StartModel> StartModel::make(Wording wording, platform::Dispatcher& dispatcher) {
  return std::make_shared<StartModel>(std::move(wording), dispatcher);
}

StartModel::StartModel(Wording wording, platform::Dispatcher& dispatcher)
    : wording_(std::move(wording)), dispatcher_(dispatcher) {}

std::optional<Company> StartModel::signInCompany() const {
  if (const auto* signIn = std::get_if<SignInStep>(&step_)) return signIn->company;
  return std::nullopt;
}

void StartModel::setStep(Step step) {
  if (step == step_) return;
  step_ = std::move(step);
  changed();
}

void StartModel::setEmail(std::string email) {
  if (email == email_) return;
  email_ = std::move(email);
  changed();
}

void StartModel::setError(std::optional<std::string> error) {
  if (error == error_) return;
  error_ = std::move(error);
  changed();
}

void StartModel::setBusy(bool busy) {
  // The owner has taken the accepted presses over: busy guards from here on.
  if (busy) awaitingOwner_.clear();
  if (busy == busy_) return;
  busy_ = busy;
  changed();
}

void StartModel::setLeaving(bool leaving) {
  if (leaving == leaving_) return;
  leaving_ = leaving;
  changed();
}

void StartModel::submitEmail() {
  if (guardedRunning()) return;
  setError(std::nullopt);
  start(true, [email = email_](StartModel& model, Finished finished) {
    if (model.onEmail) {
      // A copy: the callback may replace itself while it runs.
      auto callback = model.onEmail;
      callback(email, std::move(finished));
    } else {
      finished();
    }
  });
}

void StartModel::signIn() {
  if (guardedRunning()) return;
  start(true, [](StartModel& model, Finished finished) {
    if (!model.onSignIn) return finished();
    auto callback = model.onSignIn;
    callback(std::move(finished));
  });
}

void StartModel::otherEmail() {
  start(false, [](StartModel& model, Finished finished) {
    if (!model.onOtherEmail) return finished();
    auto callback = model.onOtherEmail;
    callback(std::move(finished));
  });
}

void StartModel::start(bool guarded, std::function<void(StartModel&, Finished)> call) {
  // Counted at once, not when the task runs: a second press queued in the same
  // turn of the main loop must already see this one.
  ++running_;
  const std::uint64_t operation = guarded ? nextOperation_++ : 0;
  if (guarded) awaitingOwner_.insert(operation);
  Finished finished([weak = weak_from_this(), operation] {
    const auto model = weak.lock();
    if (!model) return;
    --model->running_;
    model->awaitingOwner_.erase(operation);
  });
  dispatcher_.post(
      [weak = weak_from_this(), call = std::move(call), finished = std::move(finished)]() mutable {
        if (const auto self = weak.lock()) call(*self, std::move(finished));
      });
}

platform::StartViewModel::ObserverId StartModel::observe(std::function<void()> observer) {
  const ObserverId id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void StartModel::removeObserver(ObserverId id) {
  observers_.erase(id);
}

void StartModel::changed() {
  // Observers may add or remove observers while they run; each one present
  // now is called unless it was removed meanwhile.
  std::vector<ObserverId> ids;
  ids.reserve(observers_.size());
  for (const auto& [id, observer] : observers_) ids.push_back(id);
  for (const ObserverId id : ids) {
    auto it = observers_.find(id);
    if (it == observers_.end()) continue;
    auto observer = it->second;
    observer();
  }
}

}  // namespace holmvik
