// ui::Nib: a screen's view tree described as data, loaded with an owner. A nib is a JSON file
// src/resources/nibs/NAME.json in the main bundle (folder "nibs"), or JSON text given directly:
//
//   {"objects": [ VIEW, ... ]}       the top-level objects, in order
//   VIEW = {"class": "UIView",       a registered class that is a ui::View ("UILabel", "QM...")
//           "frame": [x, y, w, h], "outlet": "name", "subviews": [VIEW, ...],
//           "actions": [{"event": "touchUpInside", "selector": "closeAction:"}],
//           ...properties}
//
// Properties (a view of another kind than the key needs is an error): every view: tag,
// autoresizingMask, backgroundColor, alpha, hidden, clipsToBounds, userInteractionEnabled,
// contentMode, tintColor, accessibilityLabel, cornerRadius, borderWidth, borderColor; labels:
// text, font, textColor, textAlignment, numberOfLines, lineBreakMode; buttons: buttonType
// (at creation), title, titleColor, image, backgroundImage, font, contentEdgeInsets; image
// views: image; text fields: text, placeholder, font, textColor, textAlignment, borderStyle,
// keyboardType, returnKeyType, secureTextEntry; text views: text, font, textColor,
// textAlignment, editable, selectable; scroll views: contentSize, pagingEnabled, scrollEnabled,
// bounces, showsHorizontalScrollIndicator, showsVerticalScrollIndicator; table views: style (at
// creation), rowHeight, separatorStyle; controls: enabled, selected. Any other key K is set
// through the class's registered named method "setK:" with the JSON value (an error when the
// class has none). Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1; fonts
// {"name": "System", "size": 17}; pictures are bundle picture names; insets [top, left, bottom,
// right]; enumerations are the platform's numbers.
//
// Connections go through the owner's registered named members, as DESIGN section 4 wants: an
// outlet "name" calls the owner's "setName:" with the view ("view" on a view controller sets its
// view); an action adds the owner's method selector as the control's target for the event
// (touchUpInside, touchDown, valueChanged, editingChanged, editingDidBegin, editingDidEnd,
// editingDidEndOnExit), called with the control. Then every view hears awakeFromNib, parents
// before their subviews.
//
// Failure: a nib that is missing, not JSON, or that names an unknown class, key or member fails
// whole with an error saying where (nothing is connected); nesting is bounded. Threads: main
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/ui/view.h"

namespace ui {

inline constexpr const char* kNibErrorDomain = "NibLoadingErrorDomain";

class Nib {
 public:
  // The nib NAME of the main bundle, loaded with owner (which may be nullptr: no outlets or
  // actions then). The top-level views, or nullopt with *error set.
  static std::optional<std::vector<ViewPtr>> loadNibNamed(const std::string& name,
                                                         const std::shared_ptr<ns::Object>& owner,
                                                         ns::ErrorPtr* error = nullptr);
  // The same from JSON text (what loadNibNamed reads).
  static std::optional<std::vector<ViewPtr>> loadJSON(const std::string& json, const std::shared_ptr<ns::Object>& owner,
                                                     ns::ErrorPtr* error = nullptr);
};

}  // namespace ui
