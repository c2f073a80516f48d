#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MacCore/Company.h"
#include "MacCore/DefaultsStore.h"

namespace holmvik {

// What the app keeps between runs: the remembered company and the
// installation identifier.
class AppMemory {
 public:
  explicit AppMemory(std::shared_ptr<DefaultsStore> defaults);

  // The stored company, if it reads and its host passes isCompanyHost. Never
  // changes the store.
  std::optional<Company> company() const;
  // Stores the company, or removes it when given none. False when the change
  // could not be kept on disk (it still reads back in this run).
  bool remember(const std::optional<Company>& company);
  // The stored identifier if it matches [A-Za-z0-9-]{8,100} as a whole, else a
  // new upper-case UUID that is then stored.
  std::string installationID();

  const std::shared_ptr<DefaultsStore>& defaults() const { return defaults_; }

 private:
  std::shared_ptr<DefaultsStore> defaults_;
};

}  // namespace holmvik
