/*
 * Checks a model that holds a step, an e-mail, an error and a busy flag, and that hands three
 * operations to its owner. Setters notify observers only when the value changes. An operation
 * posts a task to the dispatcher, and the task calls the owner's callback with a Finished handle;
 * the operation counts as running until that handle is called or dropped. The tests therefore
 * press first, change state or callbacks while the task is queued, and then run the dispatcher.
 * Submit and sign-in are refused while busy is set or an accepted press is still waiting for the
 * owner, but the third operation is not.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Fake/FakeDispatcher.h"
#include "HolmvikMac/StartModel.h"
#include "MacCore/Settings.h"

namespace holmvik {
namespace {

// Hosts under the service domain of this build.
const Company acme{"Acme", "acme." + settings().serviceDomain};

class StartModelTest : public ::testing::Test {
 protected:
  StartModelTest() {
    // Counts the notices of the fixture's own model from the start, including those caused by a
    // test's setup calls. A test that cares about later ones takes the count first and compares
    // with it.
    model->observe([this] { ++notices; });
  }

  // Installs callbacks that record what reached them and finish at once.
  void record() {
    model->onEmail = [this](const std::string& email, StartModel::Finished finished) {
      emails.push_back(email);
      // Finishing inside the callback brings running() back down at once, so the next press is
      // accepted. Tests about unfinished operations install callbacks that keep the handle
      // instead.
      finished();
    };
    model->onSignIn = [this](StartModel::Finished finished) {
      ++signIns;
      finished();
    };
    model->onOtherEmail = [this](StartModel::Finished finished) {
      ++otherEmails;
      finished();
    };
  }

  // Declared above the model, which is made with it and posts its tasks there.
  fake::FakeDispatcher dispatcher;
  std::shared_ptr<StartModel> model = StartModel::make(Wording({"en"}), dispatcher);
  int notices = 0;
  std::vector<std::string> emails;
  int signIns = 0;
  int otherEmails = 0;
};

TEST_F(StartModelTest, StartsOnTheEmailStepIdleAndEmpty) {
  EXPECT_EQ(model->step(), StartModel::Step{StartModel::EmailStep{}});
  EXPECT_EQ(model->signInCompany(), std::nullopt);
  EXPECT_EQ(model->email(), "");
  EXPECT_EQ(model->error(), std::nullopt);
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(model->wording().language(), "en");
}

TEST_F(StartModelTest, OnlyChangedValuesNotifyObservers) {
  struct Case {
    const char* name;
    std::function<void(StartModel&)> set;
    int notices;
  };
  // The number is the count of notices expected from a new model. Values are compared by content:
  // a second Company built from equal strings is no change, while a different host is. No error
  // and an empty error text are different values, so setError("") on a new model notifies once.
  const std::vector<Case> cases = {
      {"same step", [](StartModel& m) { m.setStep(StartModel::EmailStep{}); }, 0},
      {"same e-mail", [](StartModel& m) { m.setEmail(""); }, 0},
      {"same no error", [](StartModel& m) { m.setError(std::nullopt); }, 0},
      {"same busy", [](StartModel& m) { m.setBusy(false); }, 0},
      {"sign-in step twice, equal company",
       [](StartModel& m) {
         m.setStep(StartModel::SignInStep{acme});
         m.setStep(StartModel::SignInStep{Company{"Acme", "acme." + settings().serviceDomain}});
       },
       1},
      {"other company",
       [](StartModel& m) {
         m.setStep(StartModel::SignInStep{acme});
         m.setStep(StartModel::SignInStep{Company{"Acme", "acme2." + settings().serviceDomain}});
       },
       2},
      {"error twice, equal text",
       [](StartModel& m) {
         m.setError("x");
         m.setError(std::string("x"));
       },
       1},
      {"error to empty text", [](StartModel& m) { m.setError(""); }, 1},
      {"busy twice",
       [](StartModel& m) {
         m.setBusy(true);
         m.setBusy(true);
       },
       1},
      {"e-mail twice",
       [](StartModel& m) {
         m.setEmail("a@b.c");
         m.setEmail("a@b.c");
       },
       1},
  };
  for (const auto& c : cases) {
    // A model and dispatcher for each row, because the "same" rows depend on the initial values.
    // The dispatcher is declared first so that it outlives the model.
    fake::FakeDispatcher d;
    auto m = StartModel::make(Wording({"en"}), d);
    int count = 0;
    m->observe([&count] { ++count; });
    c.set(*m);
    EXPECT_EQ(count, c.notices) << c.name;
  }
}

TEST_F(StartModelTest, RemovedObserverHearsNothing) {
  int other = 0;
  const auto id = model->observe([&other] { ++other; });
  model->setBusy(true);
  model->removeObserver(id);
  model->setBusy(false);
  // The removed observer heard only the change to true, the fixture's observer both changes: 1 and
  // 2. Removing one leaves the other registered.
  EXPECT_EQ(other, 1);
  EXPECT_EQ(notices, 2);
}

TEST_F(StartModelTest, SubmitHandsOverTheEmailExactlyAsTypedFromATask) {
  record();
  // The spaces and capitals are there to show that the model neither trims nor lowers the text;
  // any clean-up is left to the owner.
  model->setEmail("  Ann.Lee@ACME.example ");
  model->setError("old");
  model->submitEmail();
  // The error goes at once; the callback only runs from the main loop.
  EXPECT_EQ(model->error(), std::nullopt);
  EXPECT_TRUE(emails.empty());
  // The e-mail was taken when submitted.
  model->setEmail("changed@acme.example");
  dispatcher.runUntilIdle();
  EXPECT_EQ(emails, std::vector<std::string>{"  Ann.Lee@ACME.example "});
  EXPECT_FALSE(model->busy()) << "the owner sets busy, not the model";
}

TEST_F(StartModelTest, EmptyEmailIsStillHandedOver) {
  record();
  // The model does not judge the text, so an empty e-mail must reach the owner, who alone can
  // answer it with an error.
  model->submitEmail();
  dispatcher.runUntilIdle();
  EXPECT_EQ(emails, std::vector<std::string>{""});
}

TEST_F(StartModelTest, WhileBusySubmitAndSignInDoNothingButOtherEmailRuns) {
  record();
  model->setEmail("a@acme.example");
  model->setError("shown");
  model->setBusy(true);
  // Taken after the three setters, each of which has notified. The comparison at the end then
  // covers only the presses.
  const int before = notices;
  model->submitEmail();
  model->signIn();
  // The refusal happens in the call itself, not later in a task, so nothing is queued. A refused
  // submit also leaves the error in place, whereas an accepted one clears it.
  EXPECT_EQ(dispatcher.pendingPosts(), 0u);
  model->otherEmail();
  dispatcher.runUntilIdle();
  EXPECT_TRUE(emails.empty());
  EXPECT_EQ(signIns, 0);
  EXPECT_EQ(otherEmails, 1);
  EXPECT_EQ(model->error(), "shown");
  EXPECT_EQ(notices, before);
}

TEST_F(StartModelTest, SignInLeavesTheErrorToTheOwner) {
  record();
  model->setError("refused");
  model->signIn();
  dispatcher.runUntilIdle();
  EXPECT_EQ(signIns, 1);
  // Unlike submitEmail(), signIn() does not clear the error when it is accepted.
  EXPECT_EQ(model->error(), "refused");
}

TEST_F(StartModelTest, CallbackIsReadWhenTheTaskRuns) {
  const std::function<void(StartModel&)> operations[] = {
      [](StartModel& m) { m.submitEmail(); },
      [](StartModel& m) { m.signIn(); },
      [](StartModel& m) { m.otherEmail(); },
  };
  for (const auto& operation : operations) {
    operation(*model);
    // Installed after the call, before its task runs: these are the ones used.
    record();
    dispatcher.runUntilIdle();
  }
  EXPECT_EQ(emails.size(), 1u);
  EXPECT_EQ(signIns, 1);
  EXPECT_EQ(otherEmails, 1);

  // The reverse order: callbacks that were present at the press are removed before the task runs.
  // The counts stay at 1, and running() is back at 0, so an operation that finds no callback still
  // finishes and does not block later presses.
  for (const auto& operation : operations) {
    operation(*model);
    model->onEmail = nullptr;
    model->onSignIn = nullptr;
    model->onOtherEmail = nullptr;
    dispatcher.runUntilIdle();
  }
  EXPECT_EQ(emails.size(), 1u);
  EXPECT_EQ(signIns, 1);
  EXPECT_EQ(otherEmails, 1);
  EXPECT_EQ(model->running(), 0u);
}

TEST_F(StartModelTest, RunningCountsOperationsFromAcceptanceUntilTheyFinish) {
  StartModel::Finished held;
  // Moves the handle out of the callback, which keeps the operation running after the callback has
  // returned, as an owner with asynchronous work would.
  model->onSignIn = [&held](StartModel::Finished finished) { held = std::move(finished); };
  model->signIn();
  // Counted before its task has run.
  EXPECT_EQ(model->running(), 1u);
  dispatcher.runUntilIdle();
  EXPECT_EQ(model->running(), 1u);
  held();
  EXPECT_FALSE(held.pending());
  EXPECT_EQ(model->running(), 0u);

  // A callback that drops its handler has finished too.
  model->onSignIn = [](StartModel::Finished) {};
  model->signIn();
  dispatcher.runUntilIdle();
  EXPECT_EQ(model->running(), 0u);
}

// A double click, or Return while a click is queued: both presses land in one
// turn of the main loop, before the owner has set busy.
TEST_F(StartModelTest, ASecondPressInTheSameTurnIsRefused) {
  const struct {
    const char* name;
    std::function<void(StartModel&)> first;
    std::function<void(StartModel&)> second;
  } cases[] = {
      {"submit, submit", [](StartModel& m) { m.submitEmail(); },
       [](StartModel& m) { m.submitEmail(); }},
      {"sign-in, sign-in", [](StartModel& m) { m.signIn(); }, [](StartModel& m) { m.signIn(); }},
      {"submit, sign-in", [](StartModel& m) { m.submitEmail(); },
       [](StartModel& m) { m.signIn(); }},
  };
  for (const auto& c : cases) {
    emails.clear();
    signIns = 0;
    // Keeps the accepted operations unfinished until it is cleared. It lives for one row only, and
    // the callbacks refer to it, so each row installs new callbacks before it presses.
    std::vector<StartModel::Finished> held;
    model->onEmail = [&](const std::string& email, StartModel::Finished finished) {
      emails.push_back(email);
      held.push_back(std::move(finished));
    };
    model->onSignIn = [&](StartModel::Finished finished) {
      ++signIns;
      held.push_back(std::move(finished));
    };
    c.first(*model);
    c.second(*model);
    dispatcher.runUntilIdle();
    // The sum counts the calls of both callbacks, whichever the row uses: 1 means that the second
    // press was dropped. Busy is not set in this test, so the refusal comes from the accepted
    // press alone.
    EXPECT_EQ(emails.size() + static_cast<std::size_t>(signIns), 1u) << c.name;
    EXPECT_EQ(model->running(), 1u) << c.name;

    // Once the first has finished, the next press is taken again.
    held.clear();
    EXPECT_EQ(model->running(), 0u) << c.name;
    c.second(*model);
    dispatcher.runUntilIdle();
    EXPECT_EQ(emails.size() + static_cast<std::size_t>(signIns), 2u) << c.name;
    held.clear();
  }
}

// Once the owner has set busy, busy alone guards: an owner that gives the
// operation up and sets busy back (a change of company) gets the next press,
// though the first operation has not finished.
TEST_F(StartModelTest, TheGuardHandsOverToBusyOnceTheOwnerTakesThePressOver) {
  std::vector<StartModel::Finished> held;
  model->onEmail = [&](const std::string& email, StartModel::Finished finished) {
    emails.push_back(email);
    // Setting busy inside the callback marks the press as taken over. From here on it is busy that
    // refuses further presses, not the unfinished operation.
    model->setBusy(true);
    held.push_back(std::move(finished));
  };
  model->submitEmail();
  dispatcher.runUntilIdle();
  model->submitEmail();
  dispatcher.runUntilIdle();
  EXPECT_EQ(emails.size(), 1u) << "busy guards";

  model->setBusy(false);
  model->setEmail("other@example.com");
  model->submitEmail();
  model->submitEmail();  // same turn: still one
  dispatcher.runUntilIdle();
  EXPECT_EQ(emails, (std::vector<std::string>{"", "other@example.com"}));
  // The first operation is still held, and of the two presses after it only one was accepted,
  // which makes 2. The first e-mail is "" because none had been set by then.
  EXPECT_EQ(model->running(), 2u);
}

TEST_F(StartModelTest, OtherEmailIsNotBlockedByAnAcceptedPress) {
  std::vector<StartModel::Finished> held;
  model->onSignIn = [&](StartModel::Finished finished) { held.push_back(std::move(finished)); };
  model->onOtherEmail = [&](StartModel::Finished finished) {
    ++otherEmails;
    finished();
  };
  // The sign-in is accepted but not finished when the other operation is asked for. Both have to
  // run, so that a user can leave a sign-in that hangs.
  model->signIn();
  model->otherEmail();
  dispatcher.runUntilIdle();
  EXPECT_EQ(otherEmails, 1);
  EXPECT_EQ(held.size(), 1u);
}

TEST_F(StartModelTest, TasksOfAGoneModelDoNothing) {
  record();
  model->submitEmail();
  // Drops the fixture's reference while the task is queued. The task must not keep the model
  // alive: if it did, the recording callback would still run and add an e-mail.
  model.reset();
  dispatcher.runUntilIdle();
  EXPECT_TRUE(emails.empty());
}

TEST_F(StartModelTest, SignInCompanyFollowsTheStep) {
  model->setStep(StartModel::SignInStep{acme});
  EXPECT_EQ(model->signInCompany(), acme);
  // Going back to the e-mail step has to clear the company too, so that no earlier company stays
  // readable.
  model->setStep(StartModel::EmailStep{});
  EXPECT_EQ(model->signInCompany(), std::nullopt);
}

}  // namespace
}  // namespace holmvik
