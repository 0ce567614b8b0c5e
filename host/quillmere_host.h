// quillmere::Host: runs the application headless as the phone would (the application delegate's
// launch, the main run loop, the window on a 320 x 568 screen at scale 2) and drives it by
// script steps, writing outlines and PNG snapshots and, at the end, an index page of the run.
//
// The application's clock is a manual clock that starts at the real time: it moves only when a
// step waits and when the host settles after each step (it runs the main loop until the HTTP
// client has delivered every reply and the other threads have no work in hand, then moves the
// clock past the animations that are playing). No step waits a fixed real time: a run takes as
// long as its work, so the same steps give the same pictures however busy the machine is.
// Endpoints the options leave open are served by the demonstration operator (demo_world.h) on a
// loopback port in the process.
//
// Steps (one a line, "#" comments; see script.h for the quoting):
//   tap "text"             taps what ui::find finds: views, bar items, alert and sheet buttons
//   type "text"            types into the first responder; clear empties it
//   swipe left|right|up|down ["text"]   a stroke across the screen's middle or the text's view
//   pull                   pulls the front list down until it refreshes
//   scroll to "text"       scrolls the front list until the text is on screen
//   wait SECONDS           advances the clock
//   expect "text", expect-not "text"   whether the text is on screen
//   outline                prints the screen's outline
//   snapshot NAME          NAME.png and NAME.txt (the outline) in the output folder
//   alert "button"         presses that button of the front alert or action sheet
//   open-url URL           another application opens URL
//   push "fields"          a remote notification (its "content" the Base64 of the fields), opened
//                          from the alert
//   background, foreground the application leaves and comes back
//   head-picture "nick"    the Pemo kit's head-picture editor over the application, framing a
//                          drawn picture for that nick; its Cancel closes it
//   launch [signed-in|signed-out]   starts the application again in the same home, first
//                          signing the demonstration account in or out; the first step launches
//                          the application unless it is a launch
//   install, uninstall, answer   the partner applications (partner_steps.h); expect also
//                          matches what they received ("pemo received: TITLE")
//   operator fail, device sms, pick photo   what the world outside answers (road_steps.h)
// A step that cannot be done stops the run: "line N: why" on standard error, a snapshot of the
// screen then ("line-N.png"), and exit status 1. A tap whose point another view takes than the
// one showing the text cannot be done: the line names that view.
//
// What the application logs goes to log.txt in the output folder, and to standard error as well
// only when the options ask for it (verbose); standard error otherwise holds only the host's own
// complaints.
//
// One host runs at a time, on the main thread; it owns the process's application state while it
// runs and resets it at the end, so tests may run one host after another.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/demo_world.h"
#include "host/host_options.h"
#include "host/run_index.h"
#include "host/script.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log_sink.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace qmop {
class OperatorListener;
}

namespace quillmere {

class PartnerApps;

class Host {
 public:
  using DelegateFactory = std::function<std::shared_ptr<ui::ApplicationDelegate>()>;

  Host(HostOptions options, DelegateFactory makeDelegate);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Runs the steps to their end; the exit status: 0, or 1 when the run could not start or a step
  // failed.
  int run(std::istream& steps);

  // For measuring a launch without the steps: begin() starts the run as run() does (the home,
  // the clock, the demonstration operator); launchUntil() then launches the application (mode as
  // the launch step takes it) and runs the main loop only until done holds, not until it settles;
  // it answers why it could not, or "". The host ends when it is destroyed.
  bool begin(std::string& error);
  std::string launchUntil(const std::string& mode, const std::function<bool()>& done, double timeout);
  // What the last run did, step by step.
  const std::vector<StepRecord>& steps() const { return entries_; }

  // The demonstration operator and its world, while embedded.
  qmop::OperatorServer* operatorServer() { return server_.get(); }
  const std::optional<DemoWorld>& world() const { return world_; }

 private:
  using Entry = StepRecord;
  bool start(std::string& error);
  void finish();
  void restoreLog();
  // Each step and verb answers why it could not be done, or "".
  std::string runStep(const Step& step, Entry& entry);
  std::string launch(const std::string& mode);
  std::string startApplication(const std::string& mode);
  void shutDownApplication();
  void settle();
  std::optional<double> animationsEnd() const;
  std::shared_ptr<ui::Window> window() const;
  std::string outline() const;
  std::string snapshot(const std::string& name, Entry& entry);
  bool writeIndex() const;

  std::string tap(const std::string& text);
  std::string swipe(const std::string& direction, const std::optional<std::string>& text);
  std::string pull();
  std::string scrollTo(const std::string& text);
  std::string pressAlertButton(const std::string& title);
  std::string push(const std::string& fields);
  std::string headPicture(const std::string& nick);

  HostOptions options_;
  DelegateFactory makeDelegate_;
  std::shared_ptr<ns::ManualClock> clock_;
  std::shared_ptr<ns::Clock> previousClock_;
  std::unique_ptr<qmop::OperatorServer> server_;
  std::unique_ptr<qmop::OperatorListener> listener_;
  std::optional<DemoWorld> world_;
  std::shared_ptr<ui::ApplicationDelegate> delegate_;
  bool launched_ = false;
  std::vector<Entry> entries_;
  std::string previousHome_;
  std::shared_ptr<ns::Object> headPictureKit_;
  std::shared_ptr<void> headPictureDelegate_;
  std::unique_ptr<PartnerApps> partners_;
  ns::LogSink previousLogSink_;
  bool logSinkInstalled_ = false;
};

}  // namespace quillmere
