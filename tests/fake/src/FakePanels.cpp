#include "Fake/FakePanels.h"

namespace holmvik::fake {

void FakePanels::record(Pending panel) {
  Pending copy;
  copy.kind = panel.kind;
  copy.messageText = panel.messageText;
  copy.informativeText = panel.informativeText;
  copy.defaultText = panel.defaultText;
  copy.allowsMultipleSelection = panel.allowsMultipleSelection;
  copy.canChooseDirectories = panel.canChooseDirectories;
  shown.push_back(std::move(copy));
  pending.push_back(std::move(panel));
}

void FakePanels::alert(const std::string& messageText, const std::string& informativeText,
                       platform::Completion<void()> done) {
  Pending p;
  p.kind = Kind::alert;
  p.messageText = messageText;
  p.informativeText = informativeText;
  p.alertDone = std::move(done);
  record(std::move(p));
}

void FakePanels::confirm(const std::string& messageText, const std::string& informativeText,
                         platform::Completion<void(bool)> done) {
  Pending p;
  p.kind = Kind::confirm;
  p.messageText = messageText;
  p.informativeText = informativeText;
  p.confirmDone = std::move(done);
  record(std::move(p));
}

void FakePanels::prompt(const std::string& messageText, const std::string& informativeText,
                        const std::string& defaultText,
                        platform::Completion<void(std::optional<std::string>)> done) {
  Pending p;
  p.kind = Kind::prompt;
  p.messageText = messageText;
  p.informativeText = informativeText;
  p.defaultText = defaultText;
  p.promptDone = std::move(done);
  record(std::move(p));
}

void FakePanels::openPanel(
    bool allowsMultipleSelection, bool canChooseDirectories,
    platform::Completion<void(std::optional<std::vector<std::string>>)> done) {
  Pending p;
  p.kind = Kind::openPanel;
  p.allowsMultipleSelection = allowsMultipleSelection;
  p.canChooseDirectories = canChooseDirectories;
  p.openDone = std::move(done);
  record(std::move(p));
}

bool FakePanels::take(Kind kind, Pending& out) {
  if (pending.empty() || pending.front().kind != kind) return false;
  out = std::move(pending.front());
  pending.pop_front();
  return true;
}

bool FakePanels::answerAlert() {
  Pending p;
  if (!take(Kind::alert, p)) return false;
  dispatcher_.post([done = std::move(p.alertDone)]() mutable { done(); });
  return true;
}

bool FakePanels::answerConfirm(bool ok) {
  Pending p;
  if (!take(Kind::confirm, p)) return false;
  dispatcher_.post([done = std::move(p.confirmDone), ok]() mutable { done(ok); });
  return true;
}

bool FakePanels::answerPrompt(std::optional<std::string> text) {
  Pending p;
  if (!take(Kind::prompt, p)) return false;
  dispatcher_.post(
      [done = std::move(p.promptDone), text = std::move(text)]() mutable { done(text); });
  return true;
}

bool FakePanels::answerOpenPanel(std::optional<std::vector<std::string>> paths) {
  Pending p;
  if (!take(Kind::openPanel, p)) return false;
  dispatcher_.post(
      [done = std::move(p.openDone), paths = std::move(paths)]() mutable { done(paths); });
  return true;
}

}  // namespace holmvik::fake
