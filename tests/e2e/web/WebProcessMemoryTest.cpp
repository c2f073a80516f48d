// The memory limit of the page's process, with the backend's own watch: an
// honest page below the limit is left alone, a page that grows without end is
// ended at the limit (the delegate hears of it as of a crash) and the view
// loads again in a fresh process. The limit is low here so that the runaway
// stays small on a shared machine; the app's own watch uses the same code.

#include <gtest/gtest.h>

#include <memory>

#include "WebTestKit.h"
#include "web/WebProcessMemoryWatch.h"

namespace holmvik::e2e {
namespace {

constexpr std::uint64_t kLimitBytes = 320ULL << 20;

// `hold(mb)` keeps that much filled memory alive; `grow()` adds 16 MB every
// 20 ms up to 768 MB, well past the limit: a watch that misses it leaves the
// page standing there instead of taking the machine's memory.
constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Memory</title></head><body>
<p>memory</p>
<script>
  window.kept = [];
  function block() { const a = new Float64Array(2 * 1024 * 1024); a.fill(1); return a; }
  window.hold = (mb) => { for (let i = 0; i < mb / 16; ++i) kept.push(block()); return kept.length; };
  window.grow = () => { setInterval(() => { if (kept.length < 48) kept.push(block()); }, 20); return true; };
</script></body></html>)HTML";

using WebProcessMemoryTest = WebViewTest;

TEST_F(WebProcessMemoryTest, ARunawayPageIsEndedAtTheLimitAndAnHonestOneIsNot) {
  PageService test(scratch("service"));
  test.page(PageService::ownHost, "/", kPage);
  ASSERT_TRUE(test.service.start());
  const std::string origin = test.origin(PageService::ownHost);

  auto context =
      gtk::WebKitContext::create({"holmvik", test.service.ca().caCert.string()}, testDispatcher());
  auto view = context->makeWebView({});
  auto delegate = std::make_shared<RecordingDelegate>(origin);
  view->setDelegate(delegate);
  TestWindow window(*view);
  LoadCounter loads(*view);
  gtk::WebProcessMemoryWatch watch(kLimitBytes);

  view->load({origin});
  ASSERT_TRUE(runUntil([&] { return loads.finished >= 1; }));
  ASSERT_TRUE(runUntil([&] { return watch.watched() >= 1; }));

  // 128 MB held below a 320 MB limit: several looks pass, the page stays.
  EXPECT_EQ(evaluate(*view, "hold(128)"), "8");
  const std::uint64_t before = watch.looks();
  ASSERT_TRUE(runUntil([&] { return watch.looks() >= before + 3; }));
  EXPECT_EQ(delegate->terminations, 0);
  EXPECT_EQ(evaluate(*view, "kept.length"), "8");

  ASSERT_EQ(evaluate(*view, "grow()"), "true");
  ASSERT_TRUE(runUntil([&] { return delegate->terminations == 1; }));

  // A fresh process serves the page again, and the watch finds it.
  view->load({origin});
  ASSERT_TRUE(runUntil([&] { return loads.finished >= 2; }));
  EXPECT_EQ(evaluate(*view, "kept.length"), "0");
  ASSERT_TRUE(runUntil([&] { return watch.watched() >= 1; }));
}

}  // namespace
}  // namespace holmvik::e2e
