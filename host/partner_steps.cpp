#include "host/partner_steps.h"

#include <array>
#include <optional>

#include "peers/kalo_app.h"
#include "peers/pemo_app.h"
#include "peers/pemo_site.h"
#include "peers/redov_app.h"
#include "peers/sayo_app.h"
#include "platform/foundation/log.h"
#include "src/sdk/pemo/bridge/vaviru_network_monitor.h"
#include "src/sdk/pemo/package/js_update_manager.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"

namespace quillmere {

namespace {

// How an application answers requests, as set by the answer step; Ok until changed.
enum class Answer { Ok, Cancel, Fail };

// The applications' status codes for each answer: Kalo's "result", Sayo's "statusCode", Pemo's
// answer query.
int kaloResult(Answer answer) { return answer == Answer::Ok ? 0 : answer == Answer::Cancel ? -2 : -1; }
// Sayo's codes for cancel and failure are the reverse of Kalo's: cancel is -1 and failure -2 here,
// against -2 and -1 for Kalo.
int sayoStatus(Answer answer) { return answer == Answer::Ok ? 0 : answer == Answer::Cancel ? -1 : -2; }
// Ok carries code "0" and no message, and Cancel carries "-4". Fail breaks out of the switch to
// the "-1" query below.
std::string pemoQuery(Answer answer) {
  switch (answer) {
    case Answer::Ok: return qmpeers::PemoApp::answerQuery("0", std::nullopt);
    case Answer::Cancel: return qmpeers::PemoApp::answerQuery("-4", "用户取消了分享");
    case Answer::Fail: break;
  }
  return qmpeers::PemoApp::answerQuery("-1", "发送失败");
}

// A text field of a dictionary, "" when absent.
std::string text(const ns::Value& value) { return value.isString() ? value.stringValue() : std::string(); }

// What a Pemo share carried: the message's title, else its type.
std::string pemoShareLine(const ns::Dictionary& message, const std::string& type) {
  // The title wins when it is non-empty. Otherwise a numeric "type" in the message is shown as its
  // number, and failing that the caller's type, or "?" when that is empty too.
  const std::string title = text(message.get("object")["title"]);
  if (!title.empty()) return title;
  if (message.get("type").isNumber()) return "message type " + std::to_string(message.get("type").int64Value());
  return "message type " + (type.empty() ? std::string("?") : type);
}

}  // namespace

// Each application pointer is null while that application is uninstalled.
struct PartnerApps::State {
  qmpeers::PemoSite site;
  std::unique_ptr<qmpeers::KaloApp> kalo;
  std::unique_ptr<qmpeers::SayoApp> sayo;
  std::unique_ptr<qmpeers::PemoApp> pemo;
  std::unique_ptr<qmpeers::REdovApp> redov;
  Answer kaloAnswer = Answer::Ok;
  Answer sayoAnswer = Answer::Ok;
  Answer pemoAnswer = Answer::Ok;
  // What the applications received, and how much of each one's record has been read into it.
  std::vector<std::string> lines;
  // One mark per application, in the order kalo, sayo, pemo, redov: how many entries of its record
  // harvest has already turned into lines. siteSeen does the same for the site's request list.
  std::array<size_t, 4> seen{};
  size_t siteSeen = 0;

  void harvest();
  void install(const std::string& name, bool old);
  void uninstall(const std::string& name);
  void applyAnswers();
};

// Reads only entries past each mark, so repeated calls never add a line twice. The site's new
// requests go to the log, not into lines.
void PartnerApps::State::harvest() {
  const auto calls = site.requests();
  for (size_t i = siteSeen; i < calls.size(); ++i) ns::log("quillmere: the Pemo site answered " + calls[i]);
  siteSeen = calls.size();
  if (kalo) {
    const auto got = kalo->received();
    for (size_t i = seen[0]; i < got.size(); ++i) {
      // Only Kalo records whose command is "1010" or "1020" make a line. Other records are still
      // counted as seen by the mark update below.
      if (!got[i].record) continue;
      const std::string command = text(got[i].record->get("command"));
      if (command != "1010" && command != "1020") continue;
      std::string title = text(got[i].record->get("title"));
      // Without a title, the object type stands in, giving a line such as "kalo received: object
      // type X (scene Y)".
      if (title.empty()) title = "object type " + text(got[i].record->get("objectType"));
      const std::string scene = text(got[i].record->get("scene"));
      lines.push_back("kalo received: " + title + (scene.empty() ? "" : " (scene " + scene + ")"));
    }
    seen[0] = got.size();
  }
  if (sayo) {
    const auto got = sayo->received();
    for (size_t i = seen[1]; i < got.size(); ++i) {
      // Only entries of type "request" that carry an object count. The line shows the message
      // text, else the object's __class.
      if (got[i].type != "request" || !got[i].object) continue;
      std::string said = text(got[i].object->get("message")["text"]);
      if (said.empty()) said = text(got[i].object->get("__class"));
      lines.push_back("sayo received: " + said);
    }
    seen[1] = got.size();
  }
  if (pemo) {
    const auto got = pemo->shares();
    for (size_t i = seen[2]; i < got.size(); ++i)
      lines.push_back("pemo received: " + pemoShareLine(got[i].message, got[i].messageType));
    seen[2] = got.size();
  }
  if (redov) {
    const auto got = redov->shares();
    // REdov's shares are described the way Pemo's are, with "7" as the fallback type when a
    // message has neither a title nor a numeric type.
    for (size_t i = seen[3]; i < got.size(); ++i) lines.push_back("redov received: " + pemoShareLine(got[i].message, "7"));
    seen[3] = got.size();
  }
}

// Sends each stored answer to its application when that application is installed. REdov is given
// no answer of its own.
void PartnerApps::State::applyAnswers() {
  if (kalo) kalo->setAnswerResult(kaloResult(kaloAnswer));
  if (sayo) sayo->setAnswerStatus(sayoStatus(sayoAnswer));
  if (pemo) pemo->setAnswer(pemoQuery(pemoAnswer));
}

// Harvests first, so what the application received before removal stays in lines. Its mark goes
// back to zero because a later install makes a new object whose record is counted from the start.
void PartnerApps::State::uninstall(const std::string& name) {
  harvest();
  if (name == "kalo") kalo.reset(), seen[0] = 0;
  if (name == "sayo") sayo.reset(), seen[1] = 0;
  if (name == "pemo") pemo.reset(), seen[2] = 0;
  if (name == "redov") redov.reset(), seen[3] = 0;
}

// Kalo is built with !old, and Pemo with Kind::Old or Kind::Plain; Sayo and REdov ignore old, and
// run refuses old for them.
void PartnerApps::State::install(const std::string& name, bool old) {
  // One application a bundle identifier: the one installed goes first.
  uninstall(name);
  if (name == "kalo") kalo = std::make_unique<qmpeers::KaloApp>(!old);
  if (name == "sayo") sayo = std::make_unique<qmpeers::SayoApp>();
  if (name == "pemo") pemo = std::make_unique<qmpeers::PemoApp>(old ? qmpeers::PemoApp::Kind::Old : qmpeers::PemoApp::Kind::Plain);
  if (name == "redov") redov = std::make_unique<qmpeers::REdovApp>(qmpeers::REdovApp::Kind::Sharing);
  // Answers set while the application was absent take effect here; this is how an answer outlives
  // an uninstall.
  applyAnswers();
}

PartnerApps::PartnerApps() : state_(std::make_unique<State>()) {}

// Harvests and uninstalls whether or not start succeeded. The kit's endpoints and the site are
// reset only when the site has a host and port.
PartnerApps::~PartnerApps() {
  state_->harvest();
  for (const char* name : {"kalo", "sayo", "pemo", "redov"}) state_->uninstall(name);
  if (state_->site.hostAndPort().empty()) return;
  RezidarHosts::resetForTesting();
  JsUpdateManager::setPackageServerHost("");
  VAVIRUNetworkMonitor::setPortalHost("");
  state_->site.stop();
}

bool PartnerApps::start(std::string& error) {
  if (!state_->site.start()) {
    error = "the Pemo platform's demonstration site could not listen on 127.0.0.1";
    return false;
  }
  // The kit's package check, usage reports, policy and telemetry go to the site; the portal whose
  // reachability the kit watches is this machine.
  const auto site = RezidarOrigin::fromText(state_->site.baseURL());
  // One origin, parsed from the site's base URL, serves the report, policy and collector services.
  for (RezidarService service : {RezidarService::Report, RezidarService::Policy, RezidarService::Collector})
    RezidarHosts::setOrigin(service, *site);
  RezidarOrigin portal = RezidarHosts::origin(RezidarService::Portal);
  portal.host = "127.0.0.1";
  portal.port.reset();
  RezidarHosts::setOrigin(RezidarService::Portal, portal);
  JsUpdateManager::setPackageServerHost(state_->site.hostAndPort());
  VAVIRUNetworkMonitor::setPortalHost("127.0.0.1");
  // Each install here applies the stored answers, which are still Ok unless an answer step ran
  // before start.
  for (const char* name : {"kalo", "sayo", "pemo", "redov"}) state_->install(name, false);
  return true;
}

// Static, so the host can recognise a partner step before deciding whether to launch the
// application.
bool PartnerApps::takes(const std::string& verb) { return verb == "install" || verb == "uninstall" || verb == "answer"; }

std::string PartnerApps::run(const std::string& verb, const std::vector<std::string>& args) {
  const bool known = !args.empty() && (args[0] == "kalo" || args[0] == "sayo" || args[0] == "pemo" || args[0] == "redov");
  if (verb == "install") {
    // old holds only with exactly two arguments where the second is "old"; any other second
    // argument is refused below.
    const bool old = args.size() == 2 && args[1] == "old";
    if (!known || args.size() > 2 || (args.size() == 2 && !old))
      return "install takes kalo, sayo, pemo or redov, or kalo old or pemo old";
    if (old && args[0] != "kalo" && args[0] != "pemo") return "only kalo and pemo come in an old version";
    state_->install(args[0], old);
    return "";
  }
  if (verb == "uninstall") {
    if (!known || args.size() != 1) return "uninstall takes kalo, sayo, pemo or redov";
    state_->uninstall(args[0]);
    return "";
  }
  // answer refuses redov, which is given no answer, and wants exactly a name and one of the three
  // answers.
  if (args.size() != 2 || !known || args[0] == "redov" ||
      (args[1] != "ok" && args[1] != "cancel" && args[1] != "fail"))
    return "answer takes kalo, sayo or pemo, then ok, cancel or fail";
  const Answer answer = args[1] == "ok" ? Answer::Ok : args[1] == "cancel" ? Answer::Cancel : Answer::Fail;
  if (args[0] == "kalo") state_->kaloAnswer = answer;
  if (args[0] == "sayo") state_->sayoAnswer = answer;
  if (args[0] == "pemo") state_->pemoAnswer = answer;
  // Applied at once to the installed applications; an uninstalled one gets it at its next install.
  state_->applyAnswers();
  return "";
}

// Harvests first so the newest receipts count, then does a substring match against every line kept
// since construction, including lines from applications since uninstalled.
bool PartnerApps::received(const std::string& wanted) const {
  state_->harvest();
  for (const std::string& line : state_->lines)
    if (line.find(wanted) != std::string::npos) return true;
  return false;
}

// Harvests first so the outline shows everything received up to now.
std::string PartnerApps::outline() const {
  state_->harvest();
  if (state_->lines.empty()) return "";
  std::string out = "partners:\n";
  for (const std::string& line : state_->lines) out += "  " + line + "\n";
  return out;
}

}  // namespace quillmere
