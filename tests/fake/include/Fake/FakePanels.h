#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatcher.h"
#include "Platform/Panels.h"

namespace holmvik::fake {

// Panels wait in a queue until the test answers the oldest; the answer is
// posted to the dispatcher, as a closing panel's would be.
class FakePanels final : public platform::Panels {
 public:
  enum class Kind { alert, confirm, prompt, openPanel };

  struct Pending {
    Kind kind = Kind::alert;
    std::string messageText;
    std::string informativeText;
    std::string defaultText;
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
    std::optional<std::string> checkbox;  // the check box's text, when one is offered
    platform::Completion<void(bool)> ticked;
    platform::Completion<void()> alertDone;
    platform::Completion<void(bool)> confirmDone;
    platform::Completion<void(std::optional<std::string>)> promptDone;
    platform::Completion<void(std::optional<std::vector<std::string>>)> openDone;
  };

  explicit FakePanels(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  using platform::Panels::alert;
  void alert(const std::string& messageText, const std::string& informativeText,
             platform::Completion<void()> done,
             std::optional<platform::PanelCheckbox> checkbox) override;
  void confirm(const std::string& messageText, const std::string& informativeText,
               platform::Completion<void(bool)> done,
               std::optional<platform::PanelCheckbox> checkbox) override;
  void prompt(const std::string& messageText, const std::string& informativeText,
              const std::string& defaultText,
              platform::Completion<void(std::optional<std::string>)> done,
              std::optional<platform::PanelCheckbox> checkbox) override;
  void openPanel(bool allowsMultipleSelection, bool canChooseDirectories,
                 platform::Completion<void(std::optional<std::vector<std::string>>)> done) override;

  // Each answers the oldest pending panel, which must be of that kind; false
  // (and nothing answered) otherwise. `tick` ticks its check box first.
  bool answerAlert(bool tick = false);
  bool answerConfirm(bool ok, bool tick = false);
  bool answerPrompt(std::optional<std::string> text, bool tick = false);
  bool answerOpenPanel(std::optional<std::vector<std::string>> paths);
  // Drops every pending panel: each answers as cancelled.
  void cancelAll() override;
  std::size_t cancelAllCount = 0;

  const Pending* front() const { return pending.empty() ? nullptr : &pending.front(); }

  std::deque<Pending> pending;
  std::vector<Pending> shown;  // every panel ever asked for, without completions

 private:
  bool take(Kind kind, Pending& out);
  static void offer(Pending& panel, std::optional<platform::PanelCheckbox> checkbox);
  void record(Pending panel);

  platform::Dispatcher& dispatcher_;
};

}  // namespace holmvik::fake
