// Downloads a page starts in quick succession: every one is saved, under the
// name the link or the server gives.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

#include "WebTestKit.h"

namespace holmvik::e2e {
namespace {

constexpr int kLinks = 24;
constexpr int kBlobs = 8;
constexpr int kBlobPadding = 1 << 20;

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

class DownloadBurst : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    test.emplace(scratch("service"));
    ASSERT_TRUE(test->service.start());
    own = test->origin(PageService::ownHost);
    context = gtk::WebKitContext::create({"holmvik", test->service.ca().caCert.string()},
                                         testDispatcher());
    view = context->makeWebView({});
    delegate = std::make_shared<RecordingDelegate>(own);
    view->setDelegate(delegate);
    window.emplace(*view);
    loads.emplace(*view);
    folder = scratch("burst");
    std::filesystem::create_directories(folder);
    // Each download gets a file of its own, numbered in the order they start.
    delegate->onDownload = [this](const std::shared_ptr<platform::Download>& download) {
      auto saving =
          std::make_shared<SavingDownload>(folder / ("file-" + std::to_string(saved.size())));
      saved.push_back(saving);
      download->setDelegate(saving);
    };
    test->service.route(
        "GET", PageService::ownHost, R"(/files/(\d+))",
        [](const httplib::Request&, httplib::Response& response, const std::smatch& path) {
          response.set_content("file " + path[1].str() + "\n", "text/plain");
        });
  }

  void open(const std::string& html) {
    test->page(PageService::ownHost, "/", html);
    int before = loads->finished;
    view->load({own + "/"});
    ASSERT_TRUE(runUntil([&] { return loads->finished > before; }));
  }

  int settled() const {
    int count = 0;
    for (const auto& download : saved) count += download->finished || download->failed ? 1 : 0;
    return count;
  }

  std::optional<PageService> test;
  std::string own;
  std::unique_ptr<gtk::WebKitContext> context;
  std::shared_ptr<platform::WebView> view;
  std::shared_ptr<RecordingDelegate> delegate;
  std::optional<TestWindow> window;
  std::optional<LoadCounter> loads;
  std::filesystem::path folder;
  std::vector<std::shared_ptr<SavingDownload>> saved;
};

// Links with the download attribute, all clicked in one task of the page.
TEST_F(DownloadBurst, LinksClickedInOneTaskAreAllSaved) {
  std::string links;
  for (int i = 0; i < kLinks; ++i) {
    // Every other link names its file; the others take the server's name.
    const std::string name = i % 2 == 0 ? "=\"report-" + std::to_string(i) + ".txt\"" : "";
    links += "<a download" + name + " href=\"/files/" + std::to_string(i) + "\">f</a>\n";
  }
  open("<!doctype html><body>" + links + "</body>");
  view->evaluateJavaScript("for (const a of document.querySelectorAll('a')) a.click();");

  ASSERT_TRUE(runUntil([&] { return settled() == kLinks; }))
      << saved.size() << " downloads started, " << settled() << " ended";
  std::set<std::string> contents;
  std::set<std::string> names;
  for (const auto& download : saved) {
    EXPECT_TRUE(download->finished);
    names.insert(download->suggestedName);
  }
  for (int i = 0; i < kLinks; ++i) {
    contents.insert(contentOf(folder / ("file-" + std::to_string(i))));
    EXPECT_TRUE(
        names.count(i % 2 == 0 ? "report-" + std::to_string(i) + ".txt" : std::to_string(i)))
        << i;
  }
  EXPECT_EQ(contents.size(), static_cast<std::size_t>(kLinks));
  // The page stays where it was.
  EXPECT_EQ(view->url(), own + "/");

  // Files the page makes itself, handed over as blob addresses, each clicked
  // the moment it is made: the engine's network side learns of a blob apart
  // from the app's download request, which must not arrive first.
  view->evaluateJavaScript(
      "const pad = 'x'.repeat(" + std::to_string(kBlobPadding) +
      ");"
      "for (let i = 0; i < " +
      std::to_string(kBlobs) +
      "; ++i) {"
      "  const a = document.createElement('a');"
      "  a.href = URL.createObjectURL(new Blob(['made here ' + i, pad], {type: 'text/plain'}));"
      "  a.download = 'made-' + i + '.txt'; document.body.append(a); a.click();"
      "}");
  ASSERT_TRUE(runUntil([&] { return settled() == kLinks + kBlobs; })) << saved.size();
  names.clear();
  for (std::size_t i = kLinks; i < saved.size(); ++i) {
    EXPECT_TRUE(saved[i]->finished) << i;
    names.insert(saved[i]->suggestedName);
    contents.insert(contentOf(folder / ("file-" + std::to_string(i))));
  }
  for (int i = 0; i < kBlobs; ++i) {
    EXPECT_TRUE(names.count("made-" + std::to_string(i) + ".txt")) << i;
    EXPECT_TRUE(contents.count("made here " + std::to_string(i) + std::string(kBlobPadding, 'x')))
        << i;
  }
}

}  // namespace
}  // namespace holmvik::e2e
