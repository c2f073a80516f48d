/*
 * Plays the user in front of modal panels. Each request becomes an entry that record() files
 * twice: a lasting description in shown, and the live one with its completion in the pending
 * queue. The answer methods take the front entry and post its completion to the dispatcher, so the
 * owner hears the answer only once the test pumps it.
 */
#include "Fake/FakePanels.h"

namespace holmvik::fake {

// The copy carries only the descriptive fields; the completions move into pending alone, so each
// is held in one place. An entry in shown outlives the answer or the cancelling.
void FakePanels::record(Pending panel) {
  Pending copy;
  copy.kind = panel.kind;
  copy.messageText = panel.messageText;
  copy.informativeText = panel.informativeText;
  copy.defaultText = panel.defaultText;
  copy.allowsMultipleSelection = panel.allowsMultipleSelection;
  copy.canChooseDirectories = panel.canChooseDirectories;
  copy.checkbox = panel.checkbox;
  shown.push_back(std::move(copy));
  pending.push_back(std::move(panel));
}

// Splits the checkbox: its text becomes part of the description, its callback waits for the
// answer. Without a checkbox both stay at their defaults, and the answer methods skip the tick.
void FakePanels::offer(Pending& panel, std::optional<platform::PanelCheckbox> checkbox) {
  if (!checkbox) return;
  panel.checkbox = checkbox->text;
  panel.ticked = std::move(checkbox->ticked);
}

void FakePanels::alert(const std::string& messageText, const std::string& informativeText,
                       platform::Completion<void()> done,
                       std::optional<platform::PanelCheckbox> checkbox) {
  Pending p;
  // Has to come before record(), which copies the checkbox text into shown and moves the entry
  // away.
  offer(p, std::move(checkbox));
  p.kind = Kind::alert;
  p.messageText = messageText;
  p.informativeText = informativeText;
  p.alertDone = std::move(done);
  record(std::move(p));
}

void FakePanels::confirm(const std::string& messageText, const std::string& informativeText,
                         platform::Completion<void(bool)> done,
                         std::optional<platform::PanelCheckbox> checkbox) {
  Pending p;
  offer(p, std::move(checkbox));
  p.kind = Kind::confirm;
  p.messageText = messageText;
  p.informativeText = informativeText;
  p.confirmDone = std::move(done);
  record(std::move(p));
}

void FakePanels::prompt(const std::string& messageText, const std::string& informativeText,
                        const std::string& defaultText,
                        platform::Completion<void(std::optional<std::string>)> done,
                        std::optional<platform::PanelCheckbox> checkbox) {
  Pending p;
  offer(p, std::move(checkbox));
  p.kind = Kind::prompt;
  p.messageText = messageText;
  p.informativeText = informativeText;
  p.defaultText = defaultText;
  p.promptDone = std::move(done);
  record(std::move(p));
}

// Takes no checkbox, so answerOpenPanel has no tick to report.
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

// Reaches only panels still pending; one already taken by an answer method keeps its posted
// answer.
void FakePanels::cancelAll() {
  ++cancelAllCount;
  // Dropped completions answer their fallbacks: cancelled.
  pending.clear();
}

// Looks at the front alone, so panels are answered in the order they were shown. With an alert
// ahead of a confirm, answerConfirm returns false and leaves the queue as it was until the alert
// is answered.
bool FakePanels::take(Kind kind, Pending& out) {
  if (pending.empty() || pending.front().kind != kind) return false;
  out = std::move(pending.front());
  pending.pop_front();
  return true;
}

bool FakePanels::answerAlert(bool tick) {
  Pending p;
  if (!take(Kind::alert, p)) return false;
  // The completions move into the posted task, which owns them from here on; p is left with
  // nothing to answer when it goes out of scope.
  dispatcher_.post([ticked = std::move(p.ticked), done = std::move(p.alertDone), tick]() mutable {
    // The tick is reported before done, so the owner already knows it when the answer arrives.
    if (ticked.pending()) ticked(tick);
    done();
  });
  return true;
}

bool FakePanels::answerConfirm(bool ok, bool tick) {
  Pending p;
  if (!take(Kind::confirm, p)) return false;
  dispatcher_.post(
      [ticked = std::move(p.ticked), done = std::move(p.confirmDone), ok, tick]() mutable {
        if (ticked.pending()) ticked(tick);
        done(ok);
      });
  return true;
}

// The text is passed on as given, so nullopt and an empty string reach the owner as different
// answers. False means no prompt was at the front, and nothing is posted.
bool FakePanels::answerPrompt(std::optional<std::string> text, bool tick) {
  Pending p;
  if (!take(Kind::prompt, p)) return false;
  dispatcher_.post([ticked = std::move(p.ticked), done = std::move(p.promptDone),
                    text = std::move(text), tick]() mutable {
    if (ticked.pending()) ticked(tick);
    done(text);
  });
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
