/*
 * Runs the application headless under a manual clock and drives it by script steps. run reads
 * lines one by one: it parses each, launches the application before the first step that needs it,
 * runs the step, and then settles. Settling runs the main loop until no fetch, background work,
 * queued block or loading page remains, moves the clock to the end of any animation, and repeats.
 * start sets up the output folder, log sink, home, bundle, device, clock, server hosts (with the
 * in-process operator for any not given) and partner applications, and finish puts these back.
 * Each step's record, with its outline and snapshot, ends up in index.html.
 */
#include "host/quillmere_host.h"

#include "host/road_steps.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <tuple>

#include "host/partner_steps.h"
#include "operator/key/operator_key.h"
#include "operator/operator_listener.h"
#include "platform/device/address_book.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/background_activity.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/glyph_font.h"
#include "platform/security/base64.h"
#include "platform/ui/action_sheet.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/describe.h"
#include "platform/ui/find.h"
#include "platform/ui/gesture_recognizers.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/text_input.h"
#include "platform/ui/web_view.h"
#include "src/app/app_delegate.h"
#include "src/global/qm_global.h"
#include "src/global/qm_server_hosts.h"
#include "src/sdk/pemo/headpic/set_user_header_image_ui_kit.h"
#include "src/storage/grv_kvdb.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/transport/grv_http_fetcher_service.h"
#include "src/transport/grv_http_manager.h"

#ifndef QM_HOST_BUNDLE_DIR
// The folder used as the main bundle when QM_BUNDLE_PATH is not set; a build can define its own.
#define QM_HOST_BUNDLE_DIR "src/resources"
#endif

namespace quillmere {

namespace fs = std::filesystem;

namespace {

// Real seconds the host waits for replies before it gives up on them and goes on.
constexpr double kReplyTimeout = 15;
// Enough rounds of replies and animations for any chain the screens start.
constexpr int kSettleRounds = 200;
// Clock seconds the application is given to finish what is on screen before it ends.
constexpr double kClosingTime = 10;
// How far a swipe's finger travels.
constexpr double kSwipeDistance = 160;

// The application's state that lives for the whole process, dropped so that the next launch
// begins as a new process would (the stores are reopened from the home).
void resetApplicationProcess() {
  // Called after terminate and after the delegate is released, so the next launch rebuilds each of
  // these from nothing.
  resetApplicationShellForTesting();
  ui::ActionSheet::resetForTesting();
  GRVHTTPManager::resetForTesting();
  GRVKVDB::reset();
  QMGlobal::resetForTesting();
  ui::Application::resetForTesting();
  ns::RunLoop::resetMainForTesting();
  ns::NotificationCenter::resetDefaultForTesting();
  ui::Responder::resetForTesting();
}

// A page on its way to a web view that shows (a help page) is waited for as a reply is.
bool pageLoading(const ui::View& view) {
  // A hidden view and everything under it are skipped, so a page loading in a hidden web view does
  // not hold up settling.
  if (view.isHidden()) return false;
  if (auto* web = dynamic_cast<const ui::WebView*>(&view); web && web->isLoading()) return true;
  for (const auto& sub : view.subviews())
    if (pageLoading(*sub)) return true;
  return false;
}

// Whether the application has nothing left to do until its clock moves: no fetch under way, no
// work in hand on the other threads (replies, queued blocks) or on the main loop, no page on its
// way to a web view, and none started while it looked.
bool isQuiet() {
  // The counts are taken first and started is compared again at the end. Work begun and finished
  // while the checks ran would leave inHand at zero, yet it may have queued more.
  const auto background = ns::backgroundActivity();
  if (background.inHand > 0) return false;
  if (GRVHTTPManager::shareInstance()->fetcherService()->numberOfFetchers() > 0) return false;
  if (ns::RunLoop::main().pendingBlockCount() > 0) return false;
  for (const auto& window : ui::Application::sharedApplication()->windows())
    if (pageLoading(*window)) return false;
  return ns::backgroundActivity().started == background.started;
}

// Runs the main loop until the application is quiet: waiting only as long as the work on other
// threads (replies on loopback, queued blocks) takes, never a fixed time.
bool runUntilQuiet(double timeout) {
  auto& loop = ns::RunLoop::main();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  while (!isQuiet()) {
    // On timeout this returns false, and settle logs and goes on rather than failing the step.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Woken at once by work posted here; the short limit covers work that ends elsewhere.
    loop.runOnce(0.0005);
  }
  return true;
}

// Keeps the latest end time found anywhere in the layer tree; a layer with no animations leaves
// end as it was.
void collectAnimationEnd(const ui::Layer& layer, std::optional<double>& end) {
  if (auto at = layer.animationsEndTime(); at && (!end || *at > *end)) end = at;
  for (const auto& sub : layer.sublayers()) collectAnimationEnd(*sub, end);
}

void collectScrollAnimation(const ui::View& view, bool& animating) {
  // Sets animating when any scroll view in the tree is running a scroll animation; it never clears
  // the flag.
  if (auto* scroll = dynamic_cast<const ui::ScrollView*>(&view); scroll && scroll->isScrollAnimating()) animating = true;
  for (const auto& sub : view.subviews()) collectScrollAnimation(*sub, animating);
}

// Shown means not hidden, alpha at least 0.01, and some part of its frame in window space within
// screen. Hidden ancestors are not checked here; frontList stops at them.
bool isShown(const ui::View& view, const gfx::Rect& screen) {
  return !view.isHidden() && view.alpha() >= 0.01 && view.convertRectToView(view.bounds(), nullptr).intersects(screen);
}

// The front-most list a person sees that scrolls up and down: later siblings before earlier ones,
// subviews before their view.
std::shared_ptr<ui::ScrollView> frontList(const ui::ViewPtr& view, const gfx::Rect& screen) {
  // A hidden or nearly transparent view hides its whole subtree, so the search returns at once.
  if (view->isHidden() || view->alpha() < 0.01) return nullptr;
  const auto& subs = view->subviews();
  // Later subviews are drawn over earlier ones, so they are tried first.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    if (auto found = frontList(*it, screen)) return found;
  auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view);
  if (!scroll || !scroll->isScrollEnabled() || !isShown(*scroll, screen)) return nullptr;
  // A pager that moves sideways is no list.
  if (scroll->isPagingEnabled() && scroll->contentSize().width > scroll->bounds().size.width) return nullptr;
  return scroll;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether hit, found under the middle of the view holding a text, is something else laid over
// it (an indicator, a menu, another screen) rather than the view itself, a part of it, what holds
// it, or a tap area its own container lays beside it.
bool liesOver(const ui::View& hit, const ui::View& text) {
  // levels counts the text view's ancestors upward. If hit sits under the text's superview (level
  // 1) or the one above it (level 2), it is a neighbour laid beside the text by its own container.
  // If they share only a farther ancestor, or none, it covers the text.
  if (text.isDescendantOfView(&hit) || hit.isDescendantOfView(&text)) return false;
  int levels = 0;
  for (auto holder = text.superview(); holder; holder = holder->superview()) {
    ++levels;
    if (hit.isDescendantOfView(holder.get())) return levels > 2;
  }
  return true;
}

// A navigation controller is described by ui::describe, indented line by line; any other by class
// name and title. A presented controller follows under "presents:", indented two more spaces per
// level.
void describeController(const std::shared_ptr<ui::ViewController>& controller, const std::string& indent, std::string& out) {
  if (!controller) return;
  if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
    std::istringstream stack(ui::describe(*nav));
    for (std::string line; std::getline(stack, line);) out += indent + line + "\n";
  } else {
    out += indent + controller->className();
    if (!controller->title().empty()) out += " title=" + quoted(controller->title());
    out += "\n";
  }
  if (auto presented = controller->presentedViewController()) {
    out += indent + "presents:\n";
    describeController(presented, indent + "  ", out);
  }
}

}  // namespace

Host::Host(HostOptions options, DelegateFactory makeDelegate)
    : options_(std::move(options)), makeDelegate_(std::move(makeDelegate)) {}

// finish returns early once clock_ is gone and the log is restored, so after run has already
// called it, this call does nothing more.
Host::~Host() { finish(); }

// --- Starting and ending

bool Host::start(std::string& error) {
  // This check comes before any process-wide state is touched, so a failure here needs nothing put
  // back.
  if (auto fontError = gfx::glyphFontError()) {
    error = *fontError;
    return false;
  }
  std::error_code ec;
  fs::create_directories(options_.out, ec);
  if (ec) {
    error = "cannot make the output folder " + options_.out + ": " + ec.message();
    return false;
  }
  fs::create_directories(options_.home, ec);
  if (ec) {
    error = "cannot make the home " + options_.home + ": " + ec.message();
    return false;
  }
  const fs::path logPath = fs::path(options_.out) / "log.txt";
  // Truncated at each start, and flushed after every line so log.txt is current while the run goes
  // on.
  auto logFile = std::make_shared<std::ofstream>(logPath, std::ios::binary | std::ios::trunc);
  if (!*logFile) {
    error = "cannot write " + fs::absolute(logPath).lexically_normal().string();
    return false;
  }
  // Lines come from every thread; the log's own lock keeps them whole.
  previousLogSink_ = ns::setLogSink([logFile, verbose = options_.verbose](const std::string& line) {
    *logFile << line << '\n';
    logFile->flush();
    if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
  });
  // Marks that the sink must be restored even if a later step of start fails.
  logSinkInstalled_ = true;

  // The previous home is kept so finish can restore it.
  previousHome_ = ns::paths::home();
  ns::paths::setHome(options_.home);
  // When QM_BUNDLE_PATH is set the main bundle is left alone; otherwise the host's resources
  // folder becomes the main bundle.
  if (!std::getenv("QM_BUNDLE_PATH")) ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(QM_HOST_BUNDLE_DIR));

  // The phone's own address book, photos and abilities: device state, kept across launches.
  seedDemoDevice();

  previousClock_ = ns::Clock::current();
  // Starts at the real time rounded down to a whole second. From then on the clock moves only when
  // the host advances it, so timers and animations progress only at a wait step, a settle or a
  // shutdown.
  clock_ = std::make_shared<ns::ManualClock>(std::floor(ns::RealClock().now()));
  ns::Clock::install(clock_);

  QMServerHosts hosts;
  // The operator starts when any of the four endpoints is unset, and then serves every unset one.
  if (options_.needsEmbeddedOperator()) {
    server_ = std::make_unique<qmop::OperatorServer>();
    // The operator reads the phone numbers and passwords the client encrypts.
    server_->formAPI().setDecryptor([](const std::string& hex) { return qmop::rsaDecryptHex(hex); });
    listener_ = std::make_unique<qmop::OperatorListener>(*server_);
    // A port of 0 means the listener could not listen.
    if (listener_->port() == 0) {
      error = "the demonstration operator could not listen on 127.0.0.1";
      return false;
    }
    // The seeded photos are linked under the listener's own base URL.
    world_ = seedDemoWorld(*server_, listener_->baseURL());
    ns::log("quillmere: demonstration operator at " + listener_->baseURL() + "; account " + world_->phone + " / " +
            world_->password + "; sign-up code " + world_->smsCode);
  }
  // Empty only when no operator started; every value_or below then takes its given value, since
  // the operator is skipped only when all four are set.
  const std::string embedded = listener_ ? listener_->baseURL() : std::string();
  hosts.mrpEndpoint = options_.mrpEndpoint.value_or(embedded);
  hosts.formAPIBase = options_.formAPIBase.value_or(embedded);
  // Storage falls back to a one-host list holding the operator's URL.
  hosts.storageHosts = options_.storageHosts.empty() ? std::vector<std::string>{embedded} : options_.storageHosts;
  hosts.shareSiteBase = options_.shareSiteBase.value_or(embedded);
  QMServerHosts::set(hosts);
  // A partner start failure becomes start's failure; run then calls finish to undo the rest.
  partners_ = std::make_unique<PartnerApps>();
  return partners_->start(error);
}

void Host::finish() {
  // clock_ is set only once start got past the log, home and device setup. Before that, a failed
  // start has at most installed the log sink, so that is all that is put back.
  if (logSinkInstalled_ && !clock_) restoreLog();
  if (!clock_) return;
  // The application ends first, while the operator, partners and clock it depends on are still in
  // place.
  shutDownApplication();
  if (listener_) listener_->stop();
  partners_.reset();
  QMServerHosts::reset();
  ns::Bundle::setMainBundle(nullptr);
  resetDemoDevice();
  // A previous clock is reinstalled only when it was manual; otherwise nullptr is installed.
  ns::Clock::install(previousClock_ && previousClock_->isManual() ? previousClock_ : nullptr);
  ns::paths::setHome(previousHome_);
  clock_.reset();
  // The log goes back last, so the whole teardown is still written to log.txt.
  restoreLog();
}

void Host::restoreLog() {
  if (!logSinkInstalled_) return;
  ns::setLogSink(std::move(previousLogSink_));
  previousLogSink_ = nullptr;
  logSinkInstalled_ = false;
}

int Host::run(std::istream& steps) {
  std::string error;
  if (!start(error)) {
    std::cerr << "quillmere: " << error << "\n";
    finish();
    return 1;
  }
  int status = 0;
  int number = 0;
  for (std::string line; std::getline(steps, line);) {
    ++number;
    StepParse parse = parseStep(line, number);
    std::string failure = parse.error;
    Entry entry;
    entry.line = number;
    entry.source = parse.step ? parse.step->source : line;
    // A line that yields neither a step nor an error is skipped and gets no entry.
    if (failure.empty() && !parse.step) continue;
    if (failure.empty()) {
      // The partner applications are the device's, there before the application launches.
      if (!launched_ && parse.step->verb != "launch" && !PartnerApps::takes(parse.step->verb)) failure = launch("");
      if (failure.empty()) failure = runStep(*parse.step, entry);
    }
    if (!failure.empty()) {
      entry.failure = "line " + std::to_string(number) + ": " + failure;
      std::cerr << entry.failure << "\n";
      // A failure snapshot is named after the line, such as line-12, and is taken only when the
      // application has been launched.
      if (launched_) snapshot("line-" + std::to_string(number), entry);
      entries_.push_back(entry);
      status = 1;
      // The first failure ends the script; later lines are neither run nor recorded.
      break;
    }
    entries_.push_back(entry);
  }
  // A script that never launched, such as one of partner steps only, still launches once at the
  // end, and a failed launch fails the run.
  if (status == 0 && !launched_) {
    if (std::string failure = launch(""); !failure.empty()) {
      std::cerr << "quillmere: " << failure << "\n";
      status = 1;
    }
  }
  // The index is written even after a failure, so the failing entry and its snapshot appear in it.
  if (!writeIndex()) {
    std::cerr << "quillmere: cannot write " << (fs::path(options_.out) / "index.html").string() << "\n";
    status = 1;
  }
  std::cout << "quillmere: " << entries_.size() << " steps; pictures and outlines in "
            << fs::absolute(options_.out).lexically_normal().string() << " (open index.html)\n";
  finish();
  return status;
}

// --- The application

std::string Host::startApplication(const std::string& mode) {
  if (mode != "" && mode != "signed-in" && mode != "signed-out") return "launch takes signed-in or signed-out, not " + mode;
  // A signed-in launch needs the seeded account, which exists only with the embedded operator.
  if (mode == "signed-in" && !world_) return "launch signed-in needs the demonstration operator";
  shutDownApplication();
  keepDemoDevice();
  auto store = QMDatabaseOperator::defaultOperator();
  if (mode == "signed-in") {
    // The token and user ID are written before the delegate exists, so the application starts as
    // the demonstration account. Signed-out removes them, and no mode leaves whatever an earlier
    // launch stored.
    store->setObjectForever(ns::Value("quillmere-demo-" + std::to_string(world_->userID)), kFetchToken);
    store->setObjectForever(ns::Value(std::to_string(world_->userID)), kUserID);
    // Whoever signed in on an earlier run was asked for the address book then, and allowed it.
    auto& book = dev::FakeAddressBook::shared();
    // Only an undecided permission is granted, so a status set earlier stays as it was.
    if (book.authorizationStatus() == dev::AuthorizationStatus::NotDetermined)
      book.setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
  } else if (mode == "signed-out") {
    store->removeObjectForKey(kFetchToken);
    store->removeObjectForKey(kUserID);
  }
  delegate_ = makeDelegate_();
  auto application = ui::Application::sharedApplication();
  application->setDelegate(delegate_);
  // launched_ is set before finishLaunching, so even a refused launch is ended by the next
  // shutDownApplication.
  launched_ = true;
  if (!application->finishLaunching()) return "the application refused to launch";
  return "";
}

std::string Host::launch(const std::string& mode) {
  if (std::string failure = startApplication(mode); !failure.empty()) return failure;
  settle();
  if (!window()) return "the application shows no window";
  return "";
}

bool Host::begin(std::string& error) { return start(error); }

// Unlike launch, this does not settle: it runs the main loop until done returns true or timeout
// passes.
std::string Host::launchUntil(const std::string& mode, const std::function<bool()>& done, double timeout) {
  if (std::string failure = startApplication(mode); !failure.empty()) return failure;
  if (!ns::RunLoop::main().runUntil(done, timeout)) return "the launch did not get there in " + std::to_string(timeout) + " s";
  return "";
}

void Host::shutDownApplication() {
  if (launched_) {
    // Toasts and indicators still up end on the clock, and with them what they hold.
    clock_->advance(kClosingTime);
    settle();
    ui::Application::sharedApplication()->terminate();
    // Settles again after terminate so the work that termination starts runs before the singletons
    // are reset.
    settle();
  }
  delegate_.reset();
  launched_ = false;
  // Process-wide state is reset even when nothing was launched, so each launch starts from a fresh
  // process state.
  resetApplicationProcess();
}

void Host::settle() {
  // Each round waits for quiet, then jumps the clock to the latest animation end. A finished
  // animation can start more work or more animations, hence up to kSettleRounds rounds. For
  // example, at clock 100 with an animation ending at 100.3, the clock moves by 0.3 and the next
  // round looks again.
  for (int round = 0; round < kSettleRounds; ++round) {
    if (!runUntilQuiet(kReplyTimeout)) {
      ns::log("quillmere: replies still outstanding after " + std::to_string(int(kReplyTimeout)) + " s; going on");
      return;
    }
    const double now = ns::Clock::nowSeconds();
    const auto end = animationsEnd();
    if (!end || *end <= now) return;
    clock_->advance(*end - now);
  }
}

std::optional<double> Host::animationsEnd() const {
  std::optional<double> end;
  bool scrolling = false;
  for (const auto& window : ui::Application::sharedApplication()->windows()) {
    collectAnimationEnd(*window->layer(), end);
    collectScrollAnimation(*window, scrolling);
  }
  // A running scroll animation gives no end here, so its end is taken as now plus the scroll
  // animation duration.
  if (scrolling) {
    const double scrolled = ns::Clock::nowSeconds() + ui::kScrollAnimationDuration;
    if (!end || scrolled > *end) end = scrolled;
  }
  return end;
}

std::shared_ptr<ui::Window> Host::window() const { return ui::Application::sharedApplication()->keyWindow(); }

// --- Steps

std::string Host::runStep(const Step& step, Entry& entry) {
  const std::string& verb = step.verb;
  const auto& args = step.args;
  // For example, arity(1, 2) on three arguments gives "swipe takes 1 to 2 arguments"; a single
  // count such as 1 gives "takes 1 argument".
  auto arity = [&](size_t least, size_t most) -> std::string {
    if (args.size() >= least && args.size() <= most) return "";
    return verb + " takes " + (least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most)) +
           (most == 1 ? " argument" : " arguments");
  };
  std::string failure;
  auto application = ui::Application::sharedApplication();

  if (verb == "tap") {
    if (failure = arity(1, 1); failure.empty()) failure = tap(args[0]);
  } else if (verb == "type") {
    if (failure = arity(1, 1); failure.empty()) {
      ui::TextInput* input = ui::TextInput::focused();
      if (!input) {
        failure = "nothing on screen takes typing";
      } else if (!input->insertText(args[0])) {
        failure = "the text field refused " + quoted(args[0]);
      }
    }
  } else if (verb == "clear") {
    if (failure = arity(0, 0); failure.empty()) {
      ui::TextInput* input = ui::TextInput::focused();
      if (!input) {
        failure = "nothing on screen takes typing";
      } else if (!input->text().empty() && !input->replaceText({0, ns::utf16::length(input->text())}, "")) {
        failure = "the text field refused to be cleared";
      }
    }
  } else if (verb == "swipe") {
    if (failure = arity(1, 2); failure.empty())
      failure = swipe(args[0], args.size() > 1 ? std::optional<std::string>(args[1]) : std::nullopt);
  } else if (verb == "pull") {
    if (failure = arity(0, 0); failure.empty()) failure = pull();
  } else if (verb == "scroll") {
    // scroll does its own check: its first argument must be the word to.
    if (args.size() != 2 || args[0] != "to") {
      failure = "scroll takes: to \"text\"";
    } else {
      failure = scrollTo(args[1]);
    }
  } else if (verb == "wait") {
    if (failure = arity(1, 1); failure.empty()) {
      char* end = nullptr;
      const double seconds = std::strtod(args[0].c_str(), &end);
      // The whole argument must be a finite number from 0 to 86400, so "1.5" advances the clock
      // 1.5 s and "2s" is refused.
      if (end == args[0].c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
        failure = "wait takes a number of seconds, not " + args[0];
      } else {
        clock_->advance(seconds);
      }
    }
  } else if (verb == "expect" || verb == "expect-not") {
    if (failure = arity(1, 1); failure.empty()) {
      // The partners' received lines count as on screen, so expect can match a line such as "pemo
      // received: TITLE".
      const bool shown = ui::find(args[0], window()).has_value() || partners_->received(args[0]);
      if (verb == "expect" && !shown) failure = "expected " + quoted(args[0]) + " on screen";
      if (verb == "expect-not" && shown) failure = "expected no " + quoted(args[0]) + " on screen";
    }
  } else if (verb == "outline") {
    if (failure = arity(0, 0); failure.empty()) {
      entry.outline = outline();
      std::cout << entry.outline;
    }
  } else if (verb == "snapshot") {
    if (failure = arity(1, 1); failure.empty()) failure = snapshot(args[0], entry);
  } else if (verb == "alert") {
    if (failure = arity(1, 1); failure.empty()) failure = pressAlertButton(args[0]);
  } else if (verb == "open-url") {
    if (failure = arity(1, 1); failure.empty()) {
      // Whether the URL was handled is only logged; it does not fail the step.
      const bool handled = application->receiveOpenURL(args[0]);
      ns::log("quillmere: " + args[0] + (handled ? " was handled" : " was not handled"));
    }
  } else if (verb == "push") {
    if (failure = arity(1, 1); failure.empty()) failure = push(args[0]);
  } else if (verb == "background") {
    if (failure = arity(0, 0); failure.empty()) {
      application->resignActive();
      application->enterBackground();
    }
  } else if (verb == "foreground") {
    if (failure = arity(0, 0); failure.empty()) {
      application->enterForeground();
      application->becomeActive();
    }
  } else if (verb == "head-picture") {
    if (failure = arity(1, 1); failure.empty()) failure = headPicture(args[0]);
  } else if (verb == "launch") {
    if (failure = arity(0, 1); failure.empty()) failure = launch(args.empty() ? "" : args[0]);
  } else if (PartnerApps::takes(verb)) {
    failure = partners_->run(verb, args);
  } else if (isRoadStep(verb)) {
    failure = runRoadStep(step, server_.get(), window());
  } else {
    failure = "unknown step " + quoted(verb);
  }
  // Only a successful step is followed by settling, so the next step sees the screen after its
  // replies and animations.
  if (failure.empty() && launched_) settle();
  return failure;
}

namespace {

// The editor's delegate in the demonstration: there is no open platform to upload to, so Choose
// starts nothing; Cancel closes the editor.
class DemoHeadPictureDelegate : public setHeadImageDelegate {
 public:
  explicit DemoHeadPictureDelegate(std::weak_ptr<SetUserHeaderImageUiKit> kit) : kit_(std::move(kit)) {}
  // Claims every selector, so the editor calls each callback on this delegate.
  bool responds(Selector) const override { return true; }
  // Closes the editor when the kit is still alive; the kit is held weakly so the delegate does not
  // keep it alive.
  bool didCancelled(int32_t) override {
    if (auto kit = kit_.lock()) kit->doClose();
    return true;
  }

 private:
  std::weak_ptr<SetUserHeaderImageUiKit> kit_;
};

// A picture to frame: sky over a green hill under a sun.
gfx::ImagePtr demoPicture() {
  // 800 by 600 at scale 1. The hill is an ellipse wider than the picture and reaching below it, so
  // only its top arc shows.
  gfx::BitmapContext context(gfx::Size{800, 600}, 1);
  context.setFillColor(gfx::Color::rgba(0.45, 0.7, 0.95));
  context.fillRect({0, 0, 800, 600});
  context.setFillColor(gfx::Color::rgba(1, 0.8, 0.2));
  context.fillEllipseInRect({520, 80, 140, 140});
  context.setFillColor(gfx::Color::rgba(0.3, 0.65, 0.3));
  context.fillEllipseInRect({-200, 360, 1200, 600});
  return context.image();
}

}  // namespace

std::string Host::headPicture(const std::string& nick) {
  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  auto delegate = std::make_shared<DemoHeadPictureDelegate>(kit);
  if (!kit->popSetHeadImageViewWnd(delegate, demoPicture(), std::nullopt, nick)) return "the head-picture editor did not open";
  // The kit and delegate are kept on the host; since the delegate holds the kit only weakly, these
  // fields are what keep both alive while the editor is up.
  headPictureKit_ = kit;
  headPictureDelegate_ = delegate;
  return "";
}

std::string Host::tap(const std::string& text) {
  auto target = window();
  // A delete confirmation matching the text is tried before the general search.
  if (tapDeleteConfirmation(target, text)) return "";
  auto found = ui::find(text, target);
  if (!found || !target) return "no " + quoted(text) + " on screen";
  // What lies over the text (a fading indicator, an overlay) takes the finger instead; the tap
  // would then do something else than the script means, or nothing.
  ui::ViewPtr hit = target->hitTest(found->center);
  // The tap is checked against hitTest at the text's centre before anything is touched, so a
  // failed check sends no touch.
  if (!hit) return quoted(text) + " takes no tap: no view under its middle takes touches";
  if (liesOver(*hit, *found->view)) {
    std::string taker = ui::describe(*hit);
    // Only the first line of the covering view's description is kept for the message.
    taker = taker.substr(0, taker.find('\n'));
    return "the tap on " + quoted(text) + " was taken by " + taker + ", which lies over it";
  }
  target->tap(found->center);
  return "";
}

std::string Host::swipe(const std::string& direction, const std::optional<std::string>& text) {
  gfx::Point step;
  if (direction == "left") step = {-1, 0};
  else if (direction == "right") step = {1, 0};
  else if (direction == "up") step = {0, -1};
  else if (direction == "down") step = {0, 1};
  else return "swipe goes left, right, up or down, not " + direction;
  auto target = window();
  if (!target) return "no window";
  // Without a text the stroke starts at the middle of the window.
  gfx::Point start{target->bounds().midX(), target->bounds().midY()};
  if (text) {
    auto found = ui::find(*text, target);
    if (!found) return "no " + quoted(*text) + " on screen";
    // A left swipe on a text that opens a row's delete control ends the step there.
    if (step.x < 0 && swipeRowToDelete(found->view)) return "";
    start = found->center;
  }
  const unsigned wanted = step.x < 0   ? ui::UISwipeGestureRecognizerDirectionLeft
                          : step.x > 0 ? ui::UISwipeGestureRecognizerDirectionRight
                          : step.y < 0 ? ui::UISwipeGestureRecognizerDirectionUp
                                       : ui::UISwipeGestureRecognizerDirectionDown;
  // A swipe recognizer on the way takes the stroke; else a view under the finger that scrolls
  // that way is dragged; else the finger just goes across.
  ui::ViewPtr hit = target->hitTest(start);
  bool recognized = false;
  std::shared_ptr<ui::ScrollView> scroller;
  // Walks from the hit view up through its ancestors. The nearest scroll view that can move that
  // way is kept, and an enabled swipe recognizer matching the direction ends the walk. Vertical
  // movement also counts when the view always bounces vertically.
  for (ui::ViewPtr view = hit; view && !recognized; view = view->superview()) {
    for (const auto& recognizer : view->gestureRecognizers()) {
      auto swipe = std::dynamic_pointer_cast<ui::SwipeGestureRecognizer>(recognizer);
      if (swipe && recognizer->isEnabled() && (swipe->direction() & wanted)) recognized = true;
    }
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view);
    if (!scroller && scroll && scroll->isScrollEnabled()) {
      const gfx::Size content = scroll->contentSize();
      const gfx::Size shown = scroll->bounds().size;
      if (step.x != 0 ? content.width > shown.width : (content.height > shown.height || scroll->alwaysBounceVertical()))
        scroller = scroll;
    }
  }
  if (!recognized && scroller) {
    const gfx::Size shown = scroller->bounds().size;
    // For example, a 568-point-high list swiped up is dragged 340.8 points and released at a speed
    // of 600.
    const double distance = step.x != 0 ? shown.width * 0.6 : shown.height * 0.6;
    // The finger moves one way, the content the other.
    scroller->simulateDrag({-step.x * distance, -step.y * distance}, {-step.x * 600, -step.y * 600});
    return "";
  }
  // Four moves of 40 points each, 160 in all, before the finger lifts at the end.
  target->touchDown(start);
  for (int i = 1; i <= 4; ++i)
    target->touchMove({start.x + step.x * kSwipeDistance * i / 4, start.y + step.y * kSwipeDistance * i / 4});
  target->touchUp({start.x + step.x * kSwipeDistance, start.y + step.y * kSwipeDistance});
  return "";
}

std::string Host::pull() {
  auto target = window();
  auto list = target ? frontList(target, target->bounds()) : nullptr;
  if (!list) return "no list on screen to pull";
  // Enough to take the list 20 points past the refresh threshold from wherever it now sits; at
  // offset 0 with no inset, the drag is kRefreshPullDistance + 20.
  const double overPull = list->contentOffset().y + list->contentInset().top + ui::kRefreshPullDistance + 20;
  list->simulateDrag({0, -overPull});
  return "";
}

std::string Host::scrollTo(const std::string& text) {
  auto target = window();
  if (!target) return "no window";
  // Each drag moves the list by half its height, and at most 500 drags are made.
  for (int drag = 0; drag < 500; ++drag) {
    if (ui::find(text, target)) return "";
    auto list = frontList(target, target->bounds());
    if (!list) return "no " + quoted(text) + " on screen, and no list to scroll";
    const gfx::Point before = list->contentOffset();
    list->simulateDrag({0, list->bounds().size.height / 2});
    settle();
    // An offset that did not change means the list's end was reached.
    if (list->contentOffset().y == before.y && !ui::find(text, target))
      return "no " + quoted(text) + " on screen after scrolling to the end";
  }
  return "no " + quoted(text) + " on screen after scrolling far";
}

std::string Host::pressAlertButton(const std::string& title) {
  auto alerts = ui::AlertView::visibleAlertViews();
  // Newest alert first, then action sheets; the first button whose title matches exactly is
  // pressed.
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
    for (int64_t i = 0; i < (*it)->numberOfButtons(); ++i)
      if ((*it)->buttonTitleAtIndex(i) == title) return (*it)->pressButton(i) ? "" : "the alert refused the press";
  }
  auto sheets = ui::ActionSheet::visibleActionSheets();
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
    for (int64_t i = 0; i < (*it)->numberOfButtons(); ++i)
      if ((*it)->buttonTitleAtIndex(i) == title) return (*it)->pressButton(i) ? "" : "the sheet refused the press";
  }
  // Tells an empty screen apart from alerts that lack the button.
  if (alerts.empty() && sheets.empty()) return "no alert on screen";
  return "no alert with a button " + quoted(title);
}

std::string Host::push(const std::string& fields) {
  auto application = ui::Application::sharedApplication();
  // Opened from the alert: the application comes to the front and is not yet active.
  if (application->applicationState() == ui::ApplicationState::Background) {
    application->enterForeground();
  } else if (application->applicationState() == ui::ApplicationState::Active) {
    application->resignActive();
  }
  // The fields travel base64-encoded under the key "content".
  application->receiveRemoteNotification(ns::Dictionary{{ns::Value("content"), ns::Value(sec::base64::encode(fields))}});
  application->becomeActive();
  return "";
}

// --- Output

std::string Host::outline() const {
  auto target = window();
  if (!target) return "no window\n";
  std::string text = "controllers:\n";
  describeController(target->rootViewController(), "  ", text);
  for (const auto& alert : ui::AlertView::visibleAlertViews()) {
    text += "alert " + quoted(alert->title()) + " " + quoted(alert->message()) + ":";
    for (int64_t i = 0; i < alert->numberOfButtons(); ++i) text += " " + quoted(alert->buttonTitleAtIndex(i));
    text += "\n";
  }
  text += partners_->outline();
  text += "views:\n" + ui::describe(*target);
  if (text.back() != '\n') text += "\n";
  return text;
}

std::string Host::snapshot(const std::string& name, Entry& entry) {
  // Only ASCII letters, digits, - and _ are taken, which keeps the name a plain file name inside
  // the output folder.
  if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") != std::string::npos)
    return "a snapshot's name is letters, digits, - and _, not " + quoted(name);
  auto target = window();
  if (!target) return "no window";
  const fs::path folder(options_.out);
  entry.outline = outline();
  // The outline is kept on the entry and written before the picture, so the entry has it even when
  // the PNG cannot be written.
  std::ofstream((folder / (name + ".txt")).string(), std::ios::binary) << entry.outline;
  if (!ui::writeSnapshotPNG(*target, (folder / (name + ".png")).string()))
    return "cannot write " + name + ".png in " + fs::absolute(folder).lexically_normal().string();
  entry.snapshot = name;
  return "";
}

bool Host::writeIndex() const {
  RunRecord run;
  // The index holds one run, named after the first script, or unnamed when steps came from
  // standard input.
  run.script = options_.scripts.empty() ? std::string() : options_.scripts.front();
  run.steps = entries_;
  return writeRunIndex((fs::path(options_.out) / "index.html").string(), {run});
}

}  // namespace quillmere
