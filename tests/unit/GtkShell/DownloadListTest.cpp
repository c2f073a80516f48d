#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/DownloadList.h"

namespace holmvik::gtk {
namespace {

using State = DownloadList::State;
using Change = DownloadList::Change;

// The list is the process's own: each test looks only at what it added.
struct Recorded {
  std::vector<std::pair<std::uint64_t, Change>> changes;
};

TEST(DownloadList, EntriesKeepTheirNameProgressAndEnd) {
  auto& list = DownloadList::shared();
  Recorded seen;
  const int observer = list.observe(
      [&](const auto& entry, Change change) { seen.changes.emplace_back(entry.id, change); });
  const auto id = list.add("/home/ada/Downloads/report 2.pdf");
  const auto& entry = list.entries().back();
  EXPECT_EQ(entry.name, "report 2.pdf");
  EXPECT_EQ(entry.state, State::running);

  list.setProgress(id, 0.5);
  list.setProgress(id, 0.501);  // under a percent: not told again
  list.finish(id, State::saved);
  list.finish(id, State::failed);  // an ended download stays as it ended
  list.setProgress(id, 0.1);
  EXPECT_EQ(list.entries().back().state, State::saved);
  EXPECT_EQ(list.entries().back().progress, 1.0);
  EXPECT_EQ(seen.changes, (std::vector<std::pair<std::uint64_t, Change>>{
                              {id, Change::added}, {id, Change::updated}, {id, Change::updated}}));
  list.removeObserver(observer);
}

// Past the cap the oldest ended entry leaves; running ones always stay.
TEST(DownloadList, ALongRunDropsTheOldestEndedEntriesOnly) {
  auto& list = DownloadList::shared();
  const auto running = list.add("/tmp/running.bin");
  std::vector<std::uint64_t> ended;
  for (int i = 0; i < 600; ++i) {
    ended.push_back(list.add("/tmp/f" + std::to_string(i)));
    list.finish(ended.back(), State::failed);
  }
  EXPECT_EQ(list.entries().size(), 500u);
  EXPECT_EQ(list.running(), 1u);
  EXPECT_EQ(list.entries().front().id, running);
  EXPECT_EQ(list.entries().back().id, ended.back());
  list.finish(running, State::saved);
}

}  // namespace
}  // namespace holmvik::gtk
