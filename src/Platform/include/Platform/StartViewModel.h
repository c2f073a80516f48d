#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "MacCore/Company.h"
#include "MacCore/Wording.h"

namespace holmvik::platform {

// The observable model that a backend's native start view renders. The
// application logic owns and implements it; the view reads it and forwards the
// user's actions. Main thread only.
class StartViewModel {
 public:
  using ObserverId = std::uint64_t;

  virtual ~StartViewModel() = default;

  virtual const Wording& wording() const = 0;
  // The found company while the sign-in step is shown; none on the e-mail step.
  virtual std::optional<Company> signInCompany() const = 0;
  virtual const std::string& email() const = 0;
  virtual const std::optional<std::string>& error() const = 0;
  virtual bool busy() const = 0;
  // A change of company is under way: busy, and the screen says so.
  virtual bool leaving() const = 0;

  // The view's two-way binding of the e-mail field.
  virtual void setEmail(std::string email) = 0;
  virtual void submitEmail() = 0;
  virtual void signIn() = 0;
  virtual void otherEmail() = 0;

  // `observer` runs after every change of a tracked property, until removed.
  virtual ObserverId observe(std::function<void()> observer) = 0;
  virtual void removeObserver(ObserverId id) = 0;
};

}  // namespace holmvik::platform
