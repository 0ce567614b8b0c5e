// LumoTextKitSystemFunction: the text kit's built-in tag functions, registered by the shared kit
// (doRegister): "a" and "link" make links, "space" makes gaps, "image" floats a picture view over
// its gap. Each is a named method of the class taking {"string": the attributed text being built,
// "scheme": the GRVTagScheme} and working only within the scheme's range.
//
//   a:      href=URL               a link (NSLink) over the content; a blank href adds none.
//                                  Below system version 7 it is underlined.
//   space:  height=N width=N       the first character (the gap's U+FEFF) in a font making its
//                                  line N tall; the rest in clear 1-point Helvetica (a hairline
//                                  font when no width is asked; "100%" asks for the content
//                                  width) so the full stops span the width
//   image:  src= width= height= offset= placeholder=
//                                  space:, then, when rendering into a view, a picture view over
//                                  the gap: ending at the gap's right edge, its bottom at the
//                                  bottom of the text; width "100%" is the content width, no width
//                                  20; no height the view's minimum line height. src is a bundle
//                                  picture or an "http://" URL; the "image_plugin" tag function,
//                                  when registered, gets the picture view too.
//
// Picture views are direct subviews of the rendered view, reused across renderings (the
// rendering marks the ones in use by tag and hides the rest). They are placed on the main queue,
// after the styling that runs on a global queue.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/view.h"

class LumoTextKitSystemFunction : public ns::Object {
  NS_DECLARE_CLASS(LumoTextKitSystemFunction)
 public:
  static std::shared_ptr<LumoTextKitSystemFunction> shareInstance();
  // Registers "space", "image", "a" and "link" with the text kit.
  void doRegister();

  void a(const ns::Dictionary& argument);
  void space(const ns::Dictionary& argument);
  void image(const ns::Dictionary& argument);

  // Where text laid out in view ends: the width of its last line (the content width when that is
  // under a point) and the height of the whole text, at the view's content width and minimum
  // line height.
  static gfx::Point cursorOffset(const ui::ViewPtr& view, const ns::AttributedString& text);
  static std::string dotWithLength(size_t count);
};
