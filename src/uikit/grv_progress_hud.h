// GRVProgressHUD: the toolkit's own HUD, the one the view shortcuts (grv_view.h) show. Over a
// plain view it sits 32 points above the centre; when that view holds a text input, the HUD moves
// into the application's last window as soon as the keyboard starts to come up, so the keyboard
// never covers it.
//
// Made and held as PGProgressHUD is (pg_progress_hud.h); main thread only.
#pragma once

#include <memory>

#include "src/uikit/pg_progress_hud.h"

class GRVProgressHUD : public PGProgressHUD {
  NS_DECLARE_CLASS(GRVProgressHUD)
 public:
  static constexpr double kRaisedYOffset = -32;

  static std::shared_ptr<GRVProgressHUD> initWithFrame(const gfx::Rect& frame);
  // As the base class does; then, unless view is a window, raised by 32 points and, when view
  // holds a text field or text view at any depth, listening for the keyboard.
  static std::shared_ptr<GRVProgressHUD> showHUDAddedTo(const ui::ViewPtr& view, bool animated);

  // Stops listening for the keyboard, then hides.
  void hide(bool animated) override;
  using PGProgressHUD::hide;
  // Unless already in a window: back to the centre, stops listening, moves into the last window.
  void keyboardWillShow();
  bool isListeningForKeyboard() const { return listeningForKeyboard_; }

  GRVProgressHUD(Token token, const gfx::Rect& frame) : PGProgressHUD(token, frame) {}
  ~GRVProgressHUD() override;

 private:
  void stopListeningForKeyboard();
  bool listeningForKeyboard_ = false;
};
