// ui::Nib: a view tree described as data and built on demand, the stand-in of the platform's nib
// files. A nib is a JSON file "nibs/NAME.json" in a bundle:
//
//   {"objects": [ VIEW, ... ]}            the top-level objects, in order
//   VIEW = {"class": "UILabel",           a registered class name (ns::Class), a kind of UIView
//           "frame": [x, y, width, height],
//           "subviews": [ VIEW, ... ],
//           "outlet": "titleLabel",       the owner's "setTitleLabel:" receives the view
//           "actions": {"touchUpInside": "likeAction:"},   controls only: the owner's named
//                                                           method receives the control
//           ...properties}
//
// Properties of every view: "tag", "hidden", "alpha", "backgroundColor", "clipsToBounds",
// "userInteractionEnabled", "autoresizingMask" (the platform's mask value), "accessibilityLabel",
// "accessibilityIdentifier". Labels, text views and text fields add "text", "font" ({"name",
// "size"}), "textColor", "textAlignment" (the platform's value); labels "numberOfLines"; text
// views "editable"; text fields "placeholder"; buttons "title" and "titleColor" (normal state);
// image views "image" (a bundle picture's name). Colours are "#RRGGBB" or "#RRGGBBAA".
//
// After the whole tree is built and connected, every object whose class registers the named
// method "awakeFromNib" receives it, as the platform sends it.
//
// Outlets and actions reach the owner only through the methods its class registers by name
// (object.h); an owner without the method is skipped with a log line, as a missing connection is
// a fault of the nib, not of the input. The loader registers the platform's view classes itself
// before it reads any nib; application classes named in a nib must have been registered (their
// staticClass() called) by the application before its first nib is loaded.
//
// Failure: a missing file, JSON that does not parse, a value of the wrong kind, an unknown key or
// class fails the whole load with an error (domain "UINibLoadingErrorDomain") and builds nothing
// that the caller sees. Nesting and file size are bounded. Threads: any thread, one load per call.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"

namespace ui {

inline constexpr const char* kNibLoadingErrorDomain = "UINibLoadingErrorDomain";

class Nib {
 public:
  using Objects = std::vector<std::shared_ptr<ns::Object>>;

  // The nib NAME from bundle (the main bundle when null); empty, with error, when it fails.
  static Objects loadNibNamed(const std::string& name, const std::shared_ptr<ns::Object>& owner,
                              std::shared_ptr<const ns::Bundle> bundle = nullptr, ns::ErrorPtr* error = nullptr);
  // The nib whose JSON text is given.
  static Objects instantiateWithText(std::string_view json, const std::shared_ptr<ns::Object>& owner,
                                     ns::ErrorPtr* error = nullptr);
};

}  // namespace ui
