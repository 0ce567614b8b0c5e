// quillmere::PartnerApps: the demonstration's partner applications on the host's simulated device
// (Kalo, Sayo, Pemo and REdov, from peers/), the steps that install, remove and steer them, and
// the loopback site that answers what the Pemo kit asks of the network.
//
// All four are installed when the host starts, each answering ok. Steps:
//   install kalo|sayo|pemo|redov     installs that application (replacing one installed)
//   install kalo old, install pemo old   a version too old for the exchange
//   uninstall kalo|sayo|pemo|redov   removes it
//   answer kalo|sayo|pemo ok|cancel|fail   how that application answers the next requests; an
//                                    answer outlives an uninstall and applies to a later install
// REdov takes a share from the Pemo kit and hands it to the Pemo application, so the answer to a
// REdov share is Pemo's. What each application received is kept as lines such as
// "pemo received: TITLE" (the message's type where it has no title), shown in the outline and
// matched by expect.
//
// Main thread only; one at a time (the applications and the Pemo kit's endpoints are
// process-wide). Ending it uninstalls the applications and puts the kit's endpoints back.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quillmere {

class PartnerApps {
 public:
  PartnerApps();
  ~PartnerApps();
  PartnerApps(const PartnerApps&) = delete;
  PartnerApps& operator=(const PartnerApps&) = delete;

  // Starts the loopback site and installs the applications; false with why when the site cannot
  // listen.
  bool start(std::string& error);

  static bool takes(const std::string& verb);
  // Runs an install, uninstall or answer step; why it could not be done, or "".
  std::string run(const std::string& verb, const std::vector<std::string>& args);

  // Whether some application received something whose line holds text.
  bool received(const std::string& text) const;
  // "partners:" and a line for each thing received, oldest first; "" when nothing was.
  std::string outline() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillmere
