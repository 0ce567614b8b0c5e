// UIView(GRVMold): fills the texts of a container's subviews from a data dictionary with the
// template engine (mold.h). The first time a subview shows a template, its template texts are
// captured (kept for the life of the process under a random key that the view carries as its
// addition value "moldOriginDataUniqid"); every rendering expands the captured texts, never the
// view's current ones, so a view can be rendered again and again with new data.
//
// What is captured and filled, by kind (the first kind the subview is, in this order):
//   UILabel, UITextView   "text" and "attributedText": the attributed expansion keeps the
//                          attributes of the characters each placeholder replaces
//   UITextField           "text" and "placeholder"
//   UIButton              "title" (normal state)
//   UIImageView           "loadUrl", its accessibility label: the expansion is loaded as the
//                          picture's URL (GRVImageView)
// Views whose texts hold no template are left alone. The container's own texts are not rendered;
// with isRecursive every subview is treated as a container in turn.
//
// Threads: main thread only. Failure: none; see Mold for bad templates and data.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/value.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view.h"

namespace GRVMold {

inline constexpr const char* kOriginKeyName = "moldOriginDataUniqid";

void moldRendWithDictionary(const ui::View& container, const ns::Dictionary& data, bool isRecursive);

void moldRendWithLabel(const std::shared_ptr<ui::Label>& label, const ns::Dictionary& data);
void moldRendWithTextField(const std::shared_ptr<ui::TextField>& textField, const ns::Dictionary& data);
void moldRendWithTextView(const std::shared_ptr<ui::TextView>& textView, const ns::Dictionary& data);
void moldRendWithButton(const std::shared_ptr<ui::Button>& button, const ns::Dictionary& data);
void moldRendWithImageView(const std::shared_ptr<ui::ImageView>& imageView, const ns::Dictionary& data);

// Captures view's template texts, once: nothing when it already has an origin key or shows no
// template (it is then looked at again next time).
void saveUIViewOriginData(const ui::ViewPtr& view);
// The captured value for key (text, or the attributed text object); nil without one.
ns::Value valueForOriginData(const ui::View& view, const std::string& key);

// Forgets every captured template.
void resetOriginDataForTesting();

}  // namespace GRVMold
