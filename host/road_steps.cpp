/*
 * Seeds the phone's fake address book, photo library and text-sending switch, and serves the
 * operator, device and pick steps. The text-sending switch lives in a function-local static, so
 * keepDemoDevice can hand it to the compose controller again after each launch. Each step checks
 * its arguments' count and range before acting, and answers a reason or "". Only pickPhoto and
 * swipe/tap helpers look at the window, and they walk the live controller or view tree to find
 * their target.
 */
#include "host/road_steps.h"

#include <cerrno>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "host/demo_world.h"
#include "operator/operator_server.h"
#include "platform/device/address_book.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/message_compose_view_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"

namespace quillmere {

namespace {

// More people than the "@Ta" picker lets one choose, in several letter sections.
struct DemoPerson {
  const char* last;
  const char* first;
  const char* phone;
};
// Nine people with distinct last names, so the list falls into several letter sections; each gets
// one mobile number.
constexpr DemoPerson kDemoPeople[] = {
    {"王", "小明", "13912345678"}, {"李", "娜", "13698765432"}, {"张", "伟", "15011112222"},
    {"陈", "静", "18633334444"},   {"刘", "洋", "13755556666"}, {"赵", "敏", "13577778888"},
    {"孙", "悦", "15899990000"},   {"周", "杰", "18712121212"}, {"杨", "帆", "13834343434"},
};
// Library pictures are drawn from seeds 1 to this count, so "pick photo N" succeeds only for N
// from 1 to 4.
constexpr int kLibraryPictures = 4;

// Whether the phone sends text; the application's process forgets it at each launch.
bool& canSendText() {
  // A static rather than application state, so the choice survives relaunches; seeding and
  // resetting set it back to true.
  static bool can = true;
  return can;
}

// The square the platform's crop gives: the middle of the picture, a little zoomed in.
gfx::ImagePtr croppedMiddle(const gfx::ImagePtr& picture) {
  const gfx::Size size = picture->size();
  // For a 400 x 300 picture, side is 225 and the picture is drawn at (-87.5, -37.5), so the middle
  // 225 x 225 square fills the context.
  const double side = std::min(size.width, size.height) * 0.75;
  gfx::BitmapContext context(gfx::Size{side, side}, 1, true);
  context.drawImage(picture, {{-(size.width - side) / 2, -(size.height - side) / 2}, size});
  return context.image();
}

std::optional<long> wholeNumber(const std::string& text, long least, long most) {
  // An empty string needs its own check: strtol would parse nothing, leave end at the terminator
  // and pass 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // errno is cleared so that an ERANGE seen below comes from this call; the *end test rejects
  // trailing text such as "3x".
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < least || value > most) return std::nullopt;
  return value;
}

// The picker a person sees: the last one presented anywhere on the window's controllers.
std::shared_ptr<ui::ImagePickerController> shownPicker(const std::shared_ptr<ui::ViewController>& controller) {
  if (!controller) return nullptr;
  // A presented controller is searched first, then children from the last added, and the
  // controller itself last, so the most recently shown loaded picker wins.
  if (auto found = shownPicker(controller->presentedViewController())) return found;
  const auto& children = controller->childViewControllers();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto found = shownPicker(*it)) return found;
  if (auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(controller); picker && picker->isViewLoaded())
    return picker;
  return nullptr;
}

std::string operatorFail(const std::vector<std::string>& args, qmop::OperatorServer* server) {
  if (args.size() < 2 || args.size() > 3 || args[0] != "fail") return "operator takes: fail CODE [COUNT]";
  if (!server) return "operator fail needs the demonstration operator";
  const auto code = wholeNumber(args[1], INT32_MIN, INT32_MAX);
  if (!code) return "operator fail takes a whole number as the status, not " + args[1];
  // Without a count the failure applies to one reply; "operator fail 503 2" scripts status 503 for
  // two uses under "*".
  const auto count = args.size() > 2 ? wholeNumber(args[2], 1, 1000) : 1L;
  if (!count) return "operator fail takes a count from 1 to 1000, not " + args[2];
  qmop::CallScript script;
  script.status = static_cast<int32_t>(*code);
  script.uses = static_cast<int>(*count);
  server->script("*", script);
  return "";
}

std::string pickPhoto(const std::vector<std::string>& args, const std::shared_ptr<ui::Window>& window) {
  if (args.size() != 2 || args[0] != "photo") return "pick takes: photo N|camera|cancel";
  auto picker = window ? shownPicker(window->rootViewController()) : nullptr;
  if (!picker) return "no image picker on screen";
  const std::string& what = args[1];
  const bool camera = picker->sourceType() == ui::ImagePickerSourceType::Camera;
  // Cancel works for either source, so it is checked before the source type matters.
  if (what == "cancel") {
    picker->cancel();
    return "";
  }
  if (what == "camera") {
    if (!camera) return "the image picker on screen shows the photo library, not the camera";
    return picker->takePicture() ? "" : "the camera took no picture";
  }
  const auto index = wholeNumber(what, 1, 1000);
  if (!index) return "pick photo takes a picture's number, camera or cancel, not " + what;
  if (camera) return "the image picker on screen is the camera, not the photo library";
  // Step numbers are 1-based: "pick photo 1" asks for library index 0; a false answer means the
  // number is past the library's end.
  if (!picker->pickLibraryPicture(static_cast<size_t>(*index - 1)))
    return "the photo library holds " + std::to_string(ui::ImagePickerController::library().size()) +
           " pictures, not " + what;
  return "";
}

std::string deviceStep(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "sms" || (args[1] != "on" && args[1] != "off")) return "device takes: sms off|on";
  // Stored in the static as well, so keepDemoDevice can restore it at the next launch.
  canSendText() = args[1] == "on";
  ui::MessageComposeViewController::setCanSendTextForTesting(canSendText());
  return "";
}

}  // namespace

void seedDemoDevice() {
  // Cleared first so that seeding twice does not add the nine people twice.
  dev::FakeAddressBook::resetForTesting();
  for (const auto& entry : kDemoPeople) {
    dev::Person person;
    person.lastName = entry.last;
    person.firstName = entry.first;
    person.phones = {{dev::kPersonPhoneMobileLabel, entry.phone}};
    dev::FakeAddressBook::shared().addPerson(person);
  }
  ui::ImagePickerController::resetForTesting();
  std::vector<ui::ImagePickerController::LibraryPicture> library;
  for (int seed = 1; seed <= kLibraryPictures; ++seed) {
    auto picture = drawDemoPhoto(seed);
    // Each library entry carries both the full picture and the square the crop would give.
    library.push_back({picture, croppedMiddle(picture)});
  }
  ui::ImagePickerController::setLibraryForTesting(std::move(library));
  ui::MessageComposeViewController::resetForTesting();
  canSendText() = true;
}

void keepDemoDevice() { ui::MessageComposeViewController::setCanSendTextForTesting(canSendText()); }

void resetDemoDevice() {
  canSendText() = true;
  dev::FakeAddressBook::resetForTesting();
  ui::ImagePickerController::resetForTesting();
  ui::MessageComposeViewController::resetForTesting();
}

bool swipeRowToDelete(const std::shared_ptr<ui::View>& view) {
  std::shared_ptr<ui::TableViewCell> cell;
  // Walks up from the view to its nearest enclosing cell, then below from that cell up to its
  // table.
  for (auto at = view; at && !cell; at = at->superview()) cell = std::dynamic_pointer_cast<ui::TableViewCell>(at);
  if (!cell) return false;
  for (auto at = cell->superview(); at; at = at->superview()) {
    if (auto table = std::dynamic_pointer_cast<ui::TableView>(at)) {
      auto row = table->indexPathForCell(*cell);
      // False when the table cannot index the cell or refuses the swipe.
      return row && table->simulateSwipeToDelete(*row);
    }
  }
  return false;
}

bool tapDeleteConfirmation(const std::shared_ptr<ui::View>& root, const std::string& text) {
  // Hidden subtrees are skipped, so a confirmation under a hidden view is never tapped.
  if (!root || root->isHidden()) return false;
  if (auto table = std::dynamic_pointer_cast<ui::TableView>(root);
      table && table->deleteConfirmationIndexPath() && table->deleteConfirmationTitle() == text)
    return table->simulateTapOnDeleteConfirmation();
  // Iterates a copy of the subviews, so a tap that changes them does not disturb the loop.
  for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(root->subviews()))
    if (tapDeleteConfirmation(sub, text)) return true;
  return false;
}

bool isRoadStep(const std::string& verb) { return verb == "operator" || verb == "device" || verb == "pick"; }

std::string runRoadStep(const Step& step, qmop::OperatorServer* server, const std::shared_ptr<ui::Window>& window) {
  if (step.verb == "operator") return operatorFail(step.args, server);
  if (step.verb == "device") return deviceStep(step.args);
  if (step.verb == "pick") return pickPhoto(step.args, window);
  // Reached only for verbs isRoadStep does not accept.
  return "unknown step \"" + step.verb + "\"";
}

}  // namespace quillmere
