/*
 * Simulates an application that takes a hand-over URL, reads the archived request from a
 * pasteboard, logs it and, when told to, writes an answer and opens a reply URL. The constructor
 * installs a peer whose URL handler does this work, holding State only weakly, so the handler
 * returns false once State is gone. setAnswer and received share State with that handler under its
 * mutex. The subclasses pick the declared schemes by generation and say whether the URL path
 * carries a command.
 */
#include "tests/support/fake_sso_apps.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/url.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"

namespace qmtest {

namespace {

constexpr const char* kPrivateItemType = "rdappDataType";

// Splits on '/' and drops empty pieces, so "/a//b/" gives {"a", "b"}, and "" gives none.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Keeps the last count entries, with count clamped to 0..size: generation 2 of the Pemo list gives
// "mpemoOpensdkSSoLogin" and "mpemo".
std::vector<std::string> firstOf(const std::vector<std::string>& all, int count) {
  count = std::max(0, std::min<int>(count, static_cast<int>(all.size())));
  return std::vector<std::string>(all.end() - count, all.end());
}

}  // namespace

// Shared with the installed peer's handler; the mutex guards answer and received.
struct FakeSsoApp::State {
  std::mutex mutex;
  Answer answer;
  std::vector<Received> received;
};

std::optional<ns::Data> FakeSsoApp::archive(const ns::Dictionary& dictionary) {
  return ns::KeyedArchiver::archivedDataWithRootObject(dictionary);
}

std::optional<ns::Dictionary> FakeSsoApp::unarchive(const ns::Data& data) {
  const ns::Value root = ns::KeyedUnarchiver::unarchiveObjectWithData(data);
  return root.isDictionary() ? std::optional<ns::Dictionary>(*root.asDictionary()) : std::nullopt;
}

FakeSsoApp::FakeSsoApp(std::string bundleIdentifier, std::vector<std::string> schemes, bool commandInPath)
    : bundleIdentifier_(std::move(bundleIdentifier)), schemes_(std::move(schemes)), state_(std::make_shared<State>()) {
  std::weak_ptr<State> weakState = state_;
  const std::string bundle = bundleIdentifier_;
  peer_ = std::make_shared<ui::PeerApplication>(
      bundleIdentifier_, schemes_,
      [weakState, bundle, commandInPath](ui::PeerApplication& self, const std::string& text, const std::string&) {
        auto state = weakState.lock();
        const auto url = ns::URL::URLWithString(text);
        if (!state || !url) return false;
        const std::vector<std::string> parts = segments(url->path());
        // Any other segment count leaves the URL unhandled and logs nothing.
        if (parts.size() != (commandInPath ? 3u : 2u)) return false;
        Received got;
        got.url = text;
        got.appScheme = parts[0];
        got.name = parts[1];
        // Without a command in the path, "0" stands for it.
        got.command = commandInPath ? parts[2] : "0";
        got.general = url->query() && url->query()->find("generalpastboard=1") != std::string::npos;
        const auto board = got.general ? ui::Pasteboard::generalPasteboard()
                                       : ui::Pasteboard::pasteboardWithName(got.name, false);
        // On the general pasteboard the item is named after <name>; on the named pasteboard it has
        // a fixed type.
        const std::string type = got.general ? got.name : kPrivateItemType;
        if (board) {
          if (const auto data = board->dataForPasteboardType(type)) got.request = unarchive(*data);
        }
        Answer answer;
        {
          std::lock_guard lock(state->mutex);
          state->received.push_back(got);
          // The answer is copied under the lock, so the writing and opening below run without
          // holding it.
          answer = state->answer;
        }
        // With reply false the hand-over is logged and accepted, but nothing is written and no URL
        // is opened.
        if (!answer.reply) return true;
        if (answer.dictionary && board) {
          if (const auto data = archive(*answer.dictionary)) board->setData(*data, type);
        } else if (board) {
          // Nothing written back: the application took the request away.
          board->setItems({});
        }
        // The answer's command, when set, replaces the one that was received.
        self.openURL(got.appScheme + "://rdapp/" + bundle + "/" + answer.command.value_or(got.command) +
                     (got.general ? "?generalpastboard=1" : "?generalpastboard=0"));
        return true;
      });
  ui::ApplicationRegistry::shared().install(peer_);
}

// Uninstalls by bundle identifier.
FakeSsoApp::~FakeSsoApp() { ui::ApplicationRegistry::shared().uninstall(bundleIdentifier_); }

void FakeSsoApp::setAnswer(Answer answer) {
  std::lock_guard lock(state_->mutex);
  state_->answer = std::move(answer);
}

std::vector<FakeSsoApp::Received> FakeSsoApp::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

FakePemoSsoApp::FakePemoSsoApp(int generation)
    : FakeSsoApp(kBundleID, firstOf({"mpemoopensdkapiV2", "mpemoOpensdkSSoLogin", "mpemo"}, generation), false) {}

// Inside this class, kBundleID names FakeREdovSsoApp's own identifier; REdov URLs carry the
// command in their path.
FakeREdovSsoApp::FakeREdovSsoApp(int generation)
    : FakeSsoApp(kBundleID,
                 firstOf({"mredovopensdkapiV2", "mredovopensdkapi19", "mredovopensdkapi", "mredovopensdk", "videre"},
                         generation),
                 true) {}

}  // namespace qmtest
