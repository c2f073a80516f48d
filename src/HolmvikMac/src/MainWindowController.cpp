#include "HolmvikMac/MainWindowController.h"

#include <utility>

#include "HolmvikMac/Notifier.h"
#include "HolmvikMac/SystemProxyTransport.h"
#include "MacCore/ServerAddress.h"
#include "MacCore/Texts.h"

namespace holmvik {
namespace {

platform::FindBarTexts findBarTexts(const Wording& wording) {
  using Key = Text;
  const Texts notices(wording);
  platform::FindBarTexts texts;
  texts.placeholder = notices(Key::findPlaceholder);
  texts.previous = notices(Key::findPrevious);
  texts.next = notices(Key::findNext);
  texts.close = notices(Key::findClose);
  texts.noMatches = notices(Key::findNoMatches);
  // The count is put in by the window; the isolation marks stay around it.
  texts.matches = notices(Key::findMatches, "%@");
  texts.notAnswering = notices(Key::pageNotAnswering);
  texts.wait = notices(Key::pageWait);
  texts.reload = notices(Key::pageReload);
  texts.direction = wording.rightToLeft() ? platform::LayoutDirection::rightToLeft
                                          : platform::LayoutDirection::leftToRight;
  return texts;
}

platform::WindowSpec mainWindowSpec(const Wording& wording) {
  platform::WindowSpec spec;
  spec.width = 1280;
  spec.height = 840;
  spec.minWidth = 420;
  spec.minHeight = 560;
  spec.title = MainWindowController::windowTitle;
  spec.frameAutosaveName = MainWindowController::frameAutosaveName;
  spec.findBar = findBarTexts(wording);
  return spec;
}

AppBuild mainBuild() {
  const InfoDictionary info = AppBuild::mainBundleInfo();
  return AppBuild::of(&info);
}

}  // namespace

// Creation takes two steps because weak_from_this() stays empty until a shared_ptr owns the
// object. Wired up in the constructor, the handlers would never find their controller.
std::shared_ptr<MainWindowController> MainWindowController::make(
    platform::Platform& platform, Wording wording, std::shared_ptr<Notifier> notifier,
    std::shared_ptr<DefaultsStore> defaults, std::filesystem::path answerCache,
    std::shared_ptr<LocalState> state) {
  auto controller = std::make_shared<MainWindowController>(
      platform, std::move(wording), std::move(notifier), std::move(defaults),
      std::move(answerCache), std::move(state));
  controller->attach();
  return controller;
}

// pageZoom_, start_ and window_ are built from the members state_ and wording_, since the
// parameters have been moved from. Members are initialised in the order of the class declaration,
// so those two have to be declared first.
MainWindowController::MainWindowController(platform::Platform& platform, Wording wording,
                                           std::shared_ptr<Notifier> notifier,
                                           std::shared_ptr<DefaultsStore> defaults,
                                           std::filesystem::path answerCache,
                                           std::shared_ptr<LocalState> state)
    : platform_(platform),
      wording_(std::move(wording)),
      notifier_(std::move(notifier)),
      memory_(std::move(defaults)),
      state_(std::move(state)),
      pageZoom_(state_),
      build_(mainBuild()),
      start_(StartModel::make(wording_, platform.dispatcher())),
      window_(platform.makeWindow(mainWindowSpec(wording_))) {
  // Copies of the build, cache path and resolver go in, and no this: the call runs on a background
  // thread and may outlast the controller.
  lookupCompany = [build = build_, cache = std::move(answerCache),
                   proxies = platform.proxyResolver()](const std::string& email) {
    return lookup(email, build, cache, proxies);
  };
  warmUpLookup = [] { CompanyLookup::warmUp(*ephemeralNoCache()); };
}

void MainWindowController::attach() {
  const std::weak_ptr<MainWindowController> weak = weak_from_this();
  // Closing only hides the window: the process and its state live on.
  window_->setCloseRequestHandler([weak] {
    if (const auto self = weak.lock()) {
      self->window_->orderOut();
      if (self->onWindowClosed) self->onWindowClosed();
    }
    return false;
  });
  start_->observe([weak] {
    if (const auto self = weak.lock()) self->warmUpOnFirstEdit();
  });
  start_->onEmail = [weak](const std::string& email, StartModel::Finished finished) {
    if (const auto self = weak.lock()) return self->findCompany(email, std::move(finished));
    finished();
  };
  start_->onSignIn = [weak](StartModel::Finished finished) {
    if (const auto self = weak.lock()) return self->runSignIn(std::move(finished));
    finished();
  };
  start_->onOtherEmail = [weak](StartModel::Finished finished) {
    if (const auto self = weak.lock()) return self->changeCompany(std::move(finished));
    finished();
  };
}

// The marker is checked before the memory because both can be set: a run that ended early may
// still remember the company it was leaving.
void MainWindowController::launch(Done begun) {
  if (state_->leaving()) {
    // The last run ended before a change of company had finished: it is
    // finished before any workspace shows.
    showStart();
    changeCompany();
    begun();
    return;
  }
  if (const auto company = memory_.company()) {
    showWeb(*company, WebController::Load::once, std::move(begun));
  } else {
    showStart();
  }
}

void MainWindowController::showStart() {
  if (!window_) return;
  window_->showStartView(start_, wording_.rightToLeft() ? platform::LayoutDirection::rightToLeft
                                                        : platform::LayoutDirection::leftToRight);
  window_->setTitle(windowTitle);
}

void MainWindowController::showWeb(const Company& company, WebController::Load load, Done begun) {
  // The origin follows from the host alone (WebController derives it).
  if (!web_ || web_->company().host != company.host) {
    const std::weak_ptr<MainWindowController> weak = weak_from_this();
    web_ = WebController::make(
        platform_, company, wording_, build_, notifier_,
        [weak] {
          if (const auto self = weak.lock()) self->bringForward();
        },
        [weak] {
          if (const auto self = weak.lock()) self->wantsSignIn();
        });
    web_->setNoticeHandler([weak](const std::string& text, platform::LayoutDirection direction,
                                  std::optional<platform::NoticeAction> action) {
      if (const auto self = weak.lock(); self && self->window_) {
        self->window_->showNotice(text, direction, std::move(action));
      }
    });
    web_->setCallsUnavailableHandler([weak] {
      if (const auto self = weak.lock()) self->callsUnavailable();
    });
    // Each company's workspace opens at the zoom it was left at.
    web_->webView()->setPageZoom(pageZoom_.zoomFor(company.host));
  }
  if (window_) {
    window_->showWebView(web_->webView());
    window_->setTitle(company.name);
  }
  web_->open(load, std::move(begun));
}

// The next level starts at actual size, so a change that is neither in nor out resets the zoom. It
// is stored under the host, which leaves other workspaces as they were.
void MainWindowController::zoom(Zoom change) {
  if (!web_) return;
  const auto& view = web_->webView();
  double next = PageZoom::actualSize;
  if (change == Zoom::in) next = PageZoom::larger(view->pageZoom());
  if (change == Zoom::out) next = PageZoom::smaller(view->pageZoom());
  view->setPageZoom(next);
  pageZoom_.remember(web_->company().host, next);
}

void MainWindowController::openInBrowser() {
  if (web_) web_->openInBrowser();
}

void MainWindowController::callsUnavailable() {
  if (callsNoticeShown_ || !window_) return;
  callsNoticeShown_ = true;
  const Texts notices(wording_);
  const std::weak_ptr<MainWindowController> weak = weak_from_this();
  // It holds for the whole run: a bar above the page, where its text shows whole.
  window_->showBanner(notices(Text::callsUnavailable),
                      notices.rightToLeft() ? platform::LayoutDirection::rightToLeft
                                            : platform::LayoutDirection::leftToRight,
                      platform::NoticeAction{notices(Text::openInBrowser), [weak] {
                                               if (const auto self = weak.lock())
                                                 self->openInBrowser();
                                             }});
}

void MainWindowController::wantsSignIn() {
  // The page stops here: hidden behind the start screen it would run on, and
  // its next navigation to a sign-in path would undo the sign-in to come. The
  // controller stays for its origin; the sign-in loads the workspace afresh.
  if (web_) web_->unload();
  if (const auto company = memory_.company()) {
    start_->setError(std::nullopt);
    start_->setStep(StartModel::SignInStep{*company});
  }
  showStart();
}

void MainWindowController::warmUpOnFirstEdit() {
  // Only once the user types: not before the start screen is drawn, and not at
  // a start that never shows the e-mail step.
  if (warmedUp_ || start_->email().empty()) return;
  // Set before the work is queued, as later changes of the start model come here too. The job
  // takes a copy of warmUpLookup and so needs no controller.
  warmedUp_ = true;
  platform_.dispatcher().runInBackground([warmUp = warmUpLookup] {
    if (warmUp) warmUp();
  });
}

void MainWindowController::started() {
  ++running_;
  start_->setBusy(true);
}

// Counts down only for work of the current epoch. Say a lookup starts in epoch 4 and makes
// running_ 1; a change of company moves to epoch 5 and sets 0, and a new lookup makes it 1 again.
// The old answer's ended(4) then returns at once; without the check running_ would fall to 0 and
// busy would end under the new lookup.
void MainWindowController::ended(std::uint64_t epoch) {
  if (epoch != epoch_) return;
  if (running_ > 0) --running_;
  if (running_ == 0) start_->setBusy(false);
}

std::shared_ptr<MainWindowController::Operation> MainWindowController::newOperation() {
  started();
  return std::make_shared<Operation>(Operation{++latest_, epoch_});
}

void MainWindowController::afterLeaving(platform::UniqueFunction<void()> task) {
  if (!leaving_) return task();
  afterLeave_.push_back(std::move(task));
}

void MainWindowController::findCompany(const std::string& email, Done done) {
  auto operation = newOperation();
  platform_.dispatcher().background<CompanyLookup::Answer>(
      [lookup = lookupCompany, email] { return lookup(email); },
      [weak = weak_from_this(), operation,
       done = std::move(done)](const CompanyLookup::Answer& answer) mutable {
        if (const auto self = weak.lock()) {
          self->looked(operation, answer);
          self->ended(operation->epoch);
        }
        done();
      });
}

void MainWindowController::looked(const std::shared_ptr<Operation>& operation,
                                  const CompanyLookup::Answer& answer) {
  // The user has looked up another address (or signed in) since: that one wins.
  if (operation->ticket != latest_) return;
  // Left behind by a change of company with nothing newer since, the answer
  // still applies, but only on the e-mail step the change ends at.
  afterLeaving([weak = weak_from_this(), operation, answer] {
    const auto self = weak.lock();
    if (self && operation->ticket == self->latest_) self->apply(answer);
  });
}

CompanyLookup::Answer MainWindowController::lookup(
    const std::string& email, const AppBuild& build, const std::filesystem::path& answerCache,
    const std::shared_ptr<platform::ProxyResolver>& proxies) {
  const CompanyLookup lookup(ServerAddress::lookup(),
                             std::make_shared<SystemProxyTransport>(ephemeralNoCache(), proxies),
                             answerCache, build.userAgent());
  return lookup.lookup(email);
}

// A failed lookup sets an error and leaves the step and the remembered company alone, so the user
// can try again. An answer that is none of the named kinds counts as unreachable.
void MainWindowController::apply(const CompanyLookup::Answer& answer) {
  using Key = Wording::Key;
  if (const auto* found = std::get_if<CompanyLookup::Found>(&answer)) {
    // Remembered before any sign-in, so the next start opens the workspace.
    memory_.remember(found->company);
    start_->setError(std::nullopt);
    start_->setStep(StartModel::SignInStep{found->company});
  } else if (std::holds_alternative<CompanyLookup::NotSetUp>(answer)) {
    start_->setError(wording_(Key::notSetUp));
  } else if (std::holds_alternative<CompanyLookup::Malformed>(answer)) {
    start_->setError(wording_(Key::malformed));
  } else {
    start_->setError(wording_(Key::unreachable));
  }
}

void MainWindowController::runSignIn(Done done) {
  const auto company = memory_.company();
  if (!company || !window_) return done();
  auto operation = newOperation();
  start_->setError(std::nullopt);
  auto sheet =
      SignInSheet::make(platform_, ServerAddress::company(company->host), memory_.installationID(),
                        platform_.workspace().computerName(), build_, window_, signInTransport);
  signIn_ = sheet;
  const std::weak_ptr<MainWindowController> weak = weak_from_this();
  sheet->beforeInstall = [weak, operation,
                          company = *company](platform::UniqueFunction<void(bool)> proceed) {
    if (const auto self = weak.lock())
      return self->mayInstall(operation, company, std::move(proceed));
    proceed(false);
  };
  sheet->run([weak, weakSheet = std::weak_ptr<SignInSheet>(sheet), company = *company, operation,
              done = std::move(done)](const SignInSheet::Result& result) mutable {
    if (const auto self = weak.lock()) {
      self->signedIn(operation, weakSheet.lock(), company, result);
      self->ended(operation->epoch);
    }
    done();
  });
}

// The code is redeemed; no cookie is in the store yet. Never signed in to a
// company the app does not remember: either it is remembered (again), or the
// cookies never go in.
void MainWindowController::mayInstall(const std::shared_ptr<Operation>& operation,
                                      const Company& company,
                                      platform::UniqueFunction<void(bool)> proceed) {
  if (operation->ticket != latest_) return proceed(false);  // the newer choice wins
  if (leaving_) {
    // Not while the data is being removed: once it is gone, asked again.
    afterLeave_.push_back(
        [weak = weak_from_this(), operation, company, proceed = std::move(proceed)]() mutable {
          if (const auto self = weak.lock()) {
            return self->mayInstall(operation, company, std::move(proceed));
          }
          proceed(false);
        });
    return;
  }
  if (memory_.company() != company) {
    // Left by a change of company, with nothing newer since: the sign-in
    // still applies, so the company is remembered first.
    if (!memory_.remember(company)) return proceed(false);
    start_->setError(std::nullopt);
    start_->setStep(StartModel::SignInStep{company});
  }
  if (operation->epoch != epoch_) {
    // It holds the start screen again until the cookies are in.
    operation->epoch = epoch_;
    started();
  }
  proceed(true);
}

void MainWindowController::signedIn(const std::shared_ptr<Operation>& operation,
                                    const std::shared_ptr<SignInSheet>& sheet,
                                    const Company& company, const SignInSheet::Result& result) {
  // A newer attempt started meanwhile (after a change of company) keeps its
  // sheet: dropping it would end that attempt without an answer.
  if (signIn_ == sheet) signIn_ = nullptr;
  if (std::holds_alternative<SignInSheet::SignedIn>(result) && operation->epoch != epoch_) {
    // A change of company came while the cookies went in: they may have
    // missed its removal, which therefore runs again.
    if (leaving_) {
      removeAgain_ = true;
    } else {
      changeCompany();
    }
    return;
  }
  if (operation->ticket != latest_) return;
  afterLeaving([weak = weak_from_this(), operation, company, result] {
    const auto self = weak.lock();
    if (self && operation->ticket == self->latest_) self->applySignIn(company, result);
  });
}

void MainWindowController::applySignIn(const Company& company, const SignInSheet::Result& result) {
  if (std::holds_alternative<SignInSheet::SignedIn>(result)) {
    showWeb(company, WebController::Load::fresh);
  } else if (const auto* refused = std::get_if<SignInSheet::Refused>(&result)) {
    start_->setError(wording_.refusal(refused->reason));
  }
}

// Also serves a window that closing has hidden: the last call orders it in again.
void MainWindowController::bringForward() {
  if (!window_) return;
  if (window_->isMiniaturized()) window_->deminiaturize();
  platform_.application().activate();
  window_->makeKeyAndOrderFront();
}

}  // namespace holmvik
