// The Pemo and REdov applications as they take a login or a command handed over by the Pemo kit,
// written from the hand-over's URL layouts and pasteboards (not from the kit's classes): opened on
// "mpemoOpensdkSSoLogin://SSoLogin/<app scheme>/<name>?generalpastboard=N" (Pemo) or
// "mredovopensdkapi://rdapp/<app scheme>/<name>/<command>?generalpastboard=N" (REdov), they read
// the archived request from the general pasteboard's item <name> (N = 1) or from item
// "rdappDataType" of the pasteboard <name> (N = 0), write their answer dictionary in the same
// place and open "<app scheme>://rdapp/<bundle identifier>/<command>?generalpastboard=N".
//
// A generation is the set of schemes the installed application declares. Installed from
// construction to destruction. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"

namespace ui {
class PeerApplication;
}

namespace qmtest {

class FakeSsoApp {
 public:
  // One hand-over as it arrived.
  struct Received {
    std::string url;
    std::string appScheme;
    std::string name;
    std::string command;
    bool general = false;
    // The request dictionary read from the pasteboard; nullopt when none was there.
    std::optional<ns::Dictionary> request;
  };
  // What the application answers: the dictionary it writes back (none: it writes nothing), the
  // command of its answer URL (none: the command it was given, "0" for a Pemo login), and
  // whether it answers at all.
  struct Answer {
    std::optional<ns::Dictionary> dictionary;
    std::optional<std::string> command;
    bool reply = true;
  };

  virtual ~FakeSsoApp();
  FakeSsoApp(const FakeSsoApp&) = delete;
  FakeSsoApp& operator=(const FakeSsoApp&) = delete;

  void setAnswer(Answer answer);
  std::vector<Received> received() const;
  const std::vector<std::string>& schemes() const { return schemes_; }

  // The keyed archive of a dictionary, and the dictionary of one (nullopt when it is none).
  static std::optional<ns::Data> archive(const ns::Dictionary& dictionary);
  static std::optional<ns::Dictionary> unarchive(const ns::Data& data);

 protected:
  struct State;
  FakeSsoApp(std::string bundleIdentifier, std::vector<std::string> schemes, bool commandInPath);

 private:
  std::string bundleIdentifier_;
  std::vector<std::string> schemes_;
  std::shared_ptr<State> state_;
  std::shared_ptr<ui::PeerApplication> peer_;
};

// Generations 1 to 3: "mpemo"; then "mpemoOpensdkSSoLogin"; then "mpemoopensdkapiV2".
class FakePemoSsoApp : public FakeSsoApp {
 public:
  static constexpr const char* kBundleID = "com.rezidar.mpemo";
  explicit FakePemoSsoApp(int generation);
};

// Generations 1 to 5: "videre"; "mredovopensdk"; "mredovopensdkapi"; "mredovopensdkapi19";
// "mredovopensdkapiV2".
class FakeREdovSsoApp : public FakeSsoApp {
 public:
  static constexpr const char* kBundleID = "com.redov.client";
  explicit FakeREdovSsoApp(int generation);
};

}  // namespace qmtest
