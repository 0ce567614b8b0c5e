/*
 * Renders a view into an image context sized to its bounds, at the main screen's scale. The frame
 * is resized for the capture and then restored. The one-argument form uses the current bounds
 * size.
 */
#include "src/uikit/qm_screen_capture.h"

#include "platform/graphics/bitmap_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/snapshot.h"

gfx::ImagePtr QMScreenCapture::screenCapture(ui::View& view) {
  gfx::Rect bounds = view.bounds();
  return screenCapture(view, bounds.size.width, bounds.size.height);
}

gfx::ImagePtr QMScreenCapture::screenCapture(ui::View& view, double width, double height) {
  const gfx::Rect remembered = view.frame();
  view.setFrame(gfx::Rect(remembered.origin.x, remembered.origin.y, width, height));
  const gfx::Rect bounds = view.bounds();
  gfx::beginImageContext(bounds.size, false, ui::Screen::mainScreen()->scale());
  gfx::ImagePtr image;
  if (gfx::Context* context = gfx::currentContext()) {
    context->saveGState();
    // The context moves to the view's centre, applies its transform, and shifts back by the
    // anchor's share of the size. A 100x50 view with anchor 0.5,0.5 centred at 50,25 ends at
    // offset 0,0.
    gfx::Point center = view.center();
    context->translateCTM(center.x, center.y);
    context->concatCTM(view.transform());
    gfx::Point anchor = view.layer()->anchorPoint();
    context->translateCTM(-bounds.size.width * anchor.x, -bounds.size.height * anchor.y);
    ui::renderView(view, *context);
    context->restoreGState();
    image = gfx::imageFromCurrentImageContext();
  }
  gfx::endImageContext();
  // The frame is put back whether or not a context was available.
  view.setFrame(remembered);
  return image;
}
