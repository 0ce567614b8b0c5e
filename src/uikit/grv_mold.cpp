/*
 * Captures each subview's template texts once and renders them with data. saveUIViewOriginData
 * gives the view a random hashed key as an addition value and keeps its template texts under that
 * key in a process-wide map guarded by a mutex. valueForOriginData reads them back. Each
 * moldRendWith function expands a captured text with Mold and sets the result on the view.
 * moldRendWithDictionary registers Mold's system functions, sends each subview to the function for
 * its kind, and goes deeper when asked.
 */
#include "src/uikit/grv_mold.h"

#include <map>
#include <mutex>

#include "platform/foundation/random.h"
#include "platform/text/attributed_string.h"
#include "src/uikit/grv_image_view.h"
#include "src/uikit/grv_view.h"
#include "src/uikit/mold.h"
#include "src/uikit/mold_system_function.h"
#include "src/util/grv_object_verifier.h"
#include "src/util/grv_string.h"

namespace GRVMold {

namespace {

// Captured texts, keyed by each view's origin key. Every read or write of entries takes mutex
// first.
struct OriginStore {
  std::mutex mutex;
  std::map<std::string, ns::Dictionary> entries;
};

OriginStore& store() {
  // Allocated once and never freed, so the store stays valid even during static destruction.
  static OriginStore* shared = new OriginStore;
  return *shared;
}

ns::Value attributedValue(const ns::AttributedString& text) { return ns::Value(text.copy()); }

// The texts worth capturing for view, or nothing when none of them is a template.
std::optional<ns::Dictionary> templateTexts(const ui::View& view) {
  using ns::Dictionary;
  // The kinds are tried in the same order as in moldRendWithDictionary. Each kind stores all of
  // its texts as soon as any one of them is a template, so every key for that kind exists after
  // capture.
  if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
    ns::AttributedString attributed = label->attributedText();
    if (!Mold::isMold(label->text()) && !Mold::isMold(attributed.string())) return std::nullopt;
    return Dictionary{{"text", label->text()}, {"attributedText", attributedValue(attributed)}};
  }
  if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
    if (!Mold::isMold(field->text()) && !Mold::isMold(field->placeholder())) return std::nullopt;
    return Dictionary{{"text", field->text()}, {"placeholder", field->placeholder()}};
  }
  if (auto* textView = dynamic_cast<const ui::TextView*>(&view)) {
    ns::AttributedString attributed = textView->attributedText();
    if (!Mold::isMold(textView->text()) && !Mold::isMold(attributed.string())) return std::nullopt;
    return Dictionary{{"text", textView->text()}, {"attributedText", attributedValue(attributed)}};
  }
  if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
    std::optional<std::string> title = button->titleForState(ui::UIControlStateNormal);
    if (!Mold::isMold(title)) return std::nullopt;
    return Dictionary{{"title", *title}};
  }
  // An image view's template URL is kept in its accessibility label.
  if (dynamic_cast<const ui::ImageView*>(&view)) {
    if (!Mold::isMold(view.accessibilityLabel())) return std::nullopt;
    return Dictionary{{"loadUrl", view.accessibilityLabel()}};
  }
  return std::nullopt;
}

// Converts the captured value with GRVObjectVerifier::toString, so callers always get a
// std::string they can test with isMold.
std::string originText(const ui::View& view, const std::string& key) {
  return GRVObjectVerifier::toString(valueForOriginData(view, key));
}

// Labels and text views: the attributed template when there is one, else the plain one.
template <class TextShowing>
void rendText(const std::shared_ptr<TextShowing>& view, const ns::Dictionary& data) {
  // Capturing before reading means the first rendering expands the view's current texts, and every
  // later rendering expands that first capture.
  saveUIViewOriginData(view);
  auto attributed = valueForOriginData(*view, "attributedText").template objectAs<ns::AttributedString>();
  // A non-empty captured attributed text decides the outcome. It is expanded when it is a
  // template, and the plain text is not checked either way.
  if (attributed && !attributed->empty()) {
    if (Mold::isMold(attributed->string())) view->setAttributedText(Mold::attributedStringByReplaceingMoldCode(*attributed, data));
    return;
  }
  std::string text = originText(*view, "text");
  // Reached only when no attributed text was captured or it is empty.
  if (Mold::isMold(text)) view->setText(Mold::stringByReplaceingMoldCode(text, data));
}

}  // namespace

void saveUIViewOriginData(const ui::ViewPtr& view) {
  // A view with an origin key is never captured again, so the first template stays the one
  // rendered even if the view's texts change later.
  if (!GRVView::valueForAdditionKey(*view, kOriginKeyName).isNil()) return;
  std::optional<ns::Dictionary> texts = templateTexts(*view);
  // No key is stored when nothing is a template, so the view is examined again at the next
  // rendering.
  if (!texts) return;
  // The seed is three random 32-bit values written as signed decimals. That is at most 33
  // characters, which fits the 48-byte buffer, and its hash becomes the key.
  char seed[48];
  std::snprintf(seed, sizeof seed, "%d%d%d", static_cast<int32_t>(ns::Random::arc4random()),
                static_cast<int32_t>(ns::Random::arc4random()), static_cast<int32_t>(ns::Random::arc4random()));
  std::string key = GRVString::stringByMD5Hash(seed);
  // The key goes onto the view before the texts enter the store, and only the insertion into the
  // store runs under the lock.
  GRVView::setAdditionValue(view, ns::Value(key), kOriginKeyName);
  std::lock_guard lock(store().mutex);
  store().entries[key] = std::move(*texts);
}

ns::Value valueForOriginData(const ui::View& view, const std::string& key) {
  ns::Value origin = GRVView::valueForAdditionKey(view, kOriginKeyName);
  // A view that was never captured carries no string key and gives nil.
  if (!origin.isString()) return {};
  std::lock_guard lock(store().mutex);
  auto it = store().entries.find(origin.stringValue());
  // After resetOriginDataForTesting a view keeps its key but finds no entry, so it gives nil.
  // Because saveUIViewOriginData sees the key, that view is not captured again.
  if (it == store().entries.end()) return {};
  return it->second.get(ns::Value(key));
}

void moldRendWithLabel(const std::shared_ptr<ui::Label>& label, const ns::Dictionary& data) { rendText(label, data); }

void moldRendWithTextView(const std::shared_ptr<ui::TextView>& textView, const ns::Dictionary& data) {
  rendText(textView, data);
}

void moldRendWithTextField(const std::shared_ptr<ui::TextField>& textField, const ns::Dictionary& data) {
  saveUIViewOriginData(textField);
  std::string placeholder = originText(*textField, "placeholder");
  // The placeholder and the text are expanded separately; each is set only when its captured form
  // is a template.
  if (Mold::isMold(placeholder)) textField->setPlaceholder(Mold::stringByReplaceingMoldCode(placeholder, data));
  std::string text = originText(*textField, "text");
  if (Mold::isMold(text)) textField->setText(Mold::stringByReplaceingMoldCode(text, data));
}

void moldRendWithButton(const std::shared_ptr<ui::Button>& button, const ns::Dictionary& data) {
  saveUIViewOriginData(button);
  std::string title = originText(*button, "title");
  // Only the normal-state title is captured and replaced; titles for other states keep whatever
  // they have.
  if (Mold::isMold(title)) button->setTitle(Mold::stringByReplaceingMoldCode(title, data), ui::UIControlStateNormal);
}

void moldRendWithImageView(const std::shared_ptr<ui::ImageView>& imageView, const ns::Dictionary& data) {
  saveUIViewOriginData(imageView);
  std::string url = originText(*imageView, "loadUrl");
  // Each rendering starts a new load of the expanded URL, which makes any earlier load of this
  // view stale.
  if (Mold::isMold(url)) GRVImageView::loadImageWithURLString(imageView, Mold::stringByReplaceingMoldCode(url, data));
}

void moldRendWithDictionary(const ui::View& container, const ns::Dictionary& data, bool isRecursive) {
  // Runs on every rendering, before any expansion, so the system functions are registered by the
  // time Mold uses them.
  Mold_SystemFunction::systemFunctionRegister();
  // A copy: loading a picture or a delegate may change the subviews while we walk them.
  std::vector<ui::ViewPtr> subviews = container.subviews();
  for (const ui::ViewPtr& subview : subviews) {
    // The first matching kind wins, so a subview that is several kinds is rendered only as the
    // first of them.
    if (auto label = std::dynamic_pointer_cast<ui::Label>(subview)) {
      moldRendWithLabel(label, data);
    } else if (auto field = std::dynamic_pointer_cast<ui::TextField>(subview)) {
      moldRendWithTextField(field, data);
    } else if (auto textView = std::dynamic_pointer_cast<ui::TextView>(subview)) {
      moldRendWithTextView(textView, data);
    } else if (auto button = std::dynamic_pointer_cast<ui::Button>(subview)) {
      moldRendWithButton(button, data);
    } else if (auto imageView = std::dynamic_pointer_cast<ui::ImageView>(subview)) {
      moldRendWithImageView(imageView, data);
    }
    // Recursion visits every subview, whether or not it matched a kind, and goes fully into one
    // subview before moving to the next sibling.
    if (isRecursive) moldRendWithDictionary(*subview, data, true);
  }
}

// Only the store is cleared; views keep their origin keys.
void resetOriginDataForTesting() {
  std::lock_guard lock(store().mutex);
  store().entries.clear();
}

}  // namespace GRVMold
