/*
 * Checks the contract of Completion: a callback that answers at most once and, if dropped while
 * still pending, answers with its fallback value. The cases cover moving, replacing, captures that
 * cannot be copied, the empty state and, where assertions are compiled in, a second answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Completion.h"

namespace holmvik::platform {
namespace {

enum class Answer { cancel, allow };

TEST(CompletionTest, AnswersOnceAndDroppingAnswersTheFallback) {
  std::vector<Answer> answers;
  auto make = [&answers] {
    return Completion<void(Answer)>([&answers](Answer a) { answers.push_back(a); }, Answer::cancel);
  };
  {
    auto answered = make();
    answered(Answer::allow);
    EXPECT_FALSE(answered.pending());
  }  // dropping an answered completion answers nothing more
  { auto dropped = make(); }
  {
    auto moved = make();
    auto owner = std::move(moved);
    EXPECT_FALSE(moved.pending());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(owner.pending());
  }  // only the new owner answers, once
  {
    auto replaced = make();
    replaced = make();  // the replaced one is dropped, so it answers its fallback
    replaced(Answer::allow);
  }
  // In order: the explicit allow, the dropped one's cancel, the cancel from owner at the end of
  // its block, then the cancel of the value overwritten by the assignment and the allow of its
  // successor.
  EXPECT_EQ(answers, (std::vector<Answer>{Answer::allow, Answer::cancel, Answer::cancel,
                                          Answer::cancel, Answer::allow}));
}

TEST(CompletionTest, OwnsWhatCannotBeCopiedAndCanTravelThroughATask) {
  std::optional<std::string> got;
  auto text = std::make_unique<std::string>("kept");
  Completion<void(std::optional<std::string>)> done(
      [&got, text = std::move(text)](const std::optional<std::string>& value) {
        // The answer is nullopt, so "kept" can only come from the captured pointer, which must
        // have survived both moves.
        got = value.value_or(*text);
      },
      std::nullopt);
  // Capturing done makes this lambda move-only, which std::function would refuse.
  UniqueFunction<void()> task([done = std::move(done)]() mutable { done(std::nullopt); });
  task();
  EXPECT_EQ(got, "kept");
}

TEST(CompletionTest, EmptyCompletionAnswersNothing) {
  Completion<void(bool)> empty;
  EXPECT_FALSE(empty.pending());
  Completion<void()> plain([] {});
  plain();
  EXPECT_FALSE(plain.pending());
}

#ifndef NDEBUG
TEST(CompletionDeathTest, ADebugBuildReportsASecondAnswer) {
  EXPECT_DEATH(
      {
        Completion<void(bool)> done([](bool) {}, false);
        done(true);
        done(true);
      },
      "answered twice");
}
#endif

}  // namespace
}  // namespace holmvik::platform
