// The demonstration device and the steps that set what the world outside the application answers:
// the phone's address book and photo library, whether it can send text, the image picker's
// answer, and replies of the demonstration operator that fail.
//
//   operator fail CODE [COUNT]   the next COUNT (1) replies of the service carry status CODE
//   device sms off|on            whether the phone can send text
//   pick photo N|camera|cancel   the image picker on screen answers with the N-th picture of the
//                                library, the camera's picture, or a cancel
//
// Main thread only; the device state lives until resetDemoDevice().
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/script.h"

namespace qmop {
class OperatorServer;
}
namespace ui {
class View;
class Window;
}

namespace quillmere {

// The phone as the demonstration finds it: nine people in the address book, four pictures in the
// photo library, a camera, and text messages that can be sent.
void seedDemoDevice();
// Sets again what a new process of the application forgets: called at each launch.
void keepDemoDevice();
void resetDemoDevice();

// A list row's swipe to delete, which the list shows as a confirmation button beside the row:
// a left swipe across a view in a row whose list takes deletions shows it (false when the row's
// list takes none), and a tap on text taps the confirmation showing under that title (false when
// none shows so titled).
bool swipeRowToDelete(const std::shared_ptr<ui::View>& view);
bool tapDeleteConfirmation(const std::shared_ptr<ui::View>& root, const std::string& text);

// The verbs this file serves.
bool isRoadStep(const std::string& verb);
// Runs one of them; why it could not be done, or "". server is the embedded operator, or nullptr.
std::string runRoadStep(const Step& step, qmop::OperatorServer* server, const std::shared_ptr<ui::Window>& window);

}  // namespace quillmere
