/*
 * Implements the built-in tag functions: the shared instance installs the selector-to-member table
 * once, and doRegister binds the tag names to those selectors in the text kit. Each function takes
 * the attributed text and scheme from its argument, returns quietly when either is missing, and
 * styles only within the scheme's range. image first styles its gap through space, then measures
 * where the text up to the gap ends (cursorOffset) and places a picture view there on the main
 * queue.
 */
#include "src/uikit/lumo_text_kit_system_function.h"

#include <limits>

#include "platform/foundation/dispatch.h"
#include "platform/graphics/image.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_view.h"
#include "src/uikit/grv_function_registry.h"
#include "src/uikit/grv_image_view.h"
#include "src/uikit/grv_text_kit.h"
#include "src/uikit/lumo_text_kit.h"
#include "src/util/grv_object_verifier.h"
#include "src/util/grv_string.h"

NS_DEFINE_CLASS(LumoTextKitSystemFunction, ns::Object)

namespace {

// Where a gap is asked to have no width its full stops take none that shows; a font of size 0
// would be read as the default 12 points.
constexpr double kHairlineFontSize = 0.01;

using TagFunction = void (LumoTextKitSystemFunction::*)(const ns::Dictionary&);

struct Registration {
  const char* name;
  const char* selector;
};

// "link" shares the "a:" selector, so both tag names reach the same method.
constexpr Registration kTags[] = {{"space", "space:"}, {"image", "image:"}, {"a", "a:"}, {"link", "a:"}};

struct Method {
  const char* selector;
  TagFunction function;
};

// Every selector used in kTags needs an entry here; callFunction calls nothing when the owner
// lacks the method.
constexpr Method kMethods[] = {{"space:", &LumoTextKitSystemFunction::space},
                               {"image:", &LumoTextKitSystemFunction::image},
                               {"a:", &LumoTextKitSystemFunction::a}};

std::shared_ptr<ns::AttributedString> stringOf(const ns::Dictionary& argument) {
  return argument.get("string").objectAs<ns::AttributedString>();
}

std::shared_ptr<GRVTagScheme> schemeOf(const ns::Dictionary& argument) {
  return argument.get("scheme").objectAs<GRVTagScheme>();
}

std::string param(const GRVTagScheme& scheme, const char* key) {
  return GRVObjectVerifier::toString(scheme.params().get(key));
}

int64_t integerParam(const GRVTagScheme& scheme, const char* key) {
  return GRVObjectVerifier::toInteger(scheme.params().get(key));
}

ns::Value helvetica(double size) { return ui::fontValue(ui::Font::fontWithName("Helvetica", size)); }

}  // namespace

std::shared_ptr<LumoTextKitSystemFunction> LumoTextKitSystemFunction::shareInstance() {
  // The table is installed inside the static's initializer, so it happens once, before any
  // instance exists or any selector is registered.
  static const std::shared_ptr<LumoTextKitSystemFunction> shared = [] {
    for (const Method& m : kMethods) addDictionaryMethod<LumoTextKitSystemFunction>(m.selector, m.function);
    return std::make_shared<LumoTextKitSystemFunction>();
  }();
  return shared;
}

void LumoTextKitSystemFunction::doRegister() {
  // shared_from_this needs the object to be owned by a shared_ptr, as the one from shareInstance
  // is.
  for (const Registration& r : kTags) LumoTextKit::functionRegisterWithName(r.name, shared_from_this(), r.selector);
}

void LumoTextKitSystemFunction::a(const ns::Dictionary& argument) {
  auto string = stringOf(argument);
  auto scheme = schemeOf(argument);
  if (!string || !scheme) return;
  std::string href = param(*scheme, "href");
  if (GRVString::isBlank(href)) return;
  // An explicit 0 from version 7 on overrides any underline the style sheet gave the content.
  bool underline = !LumoTextKit::shareInstance()->isSystemVersion7OrLater();
  string->addAttributes(ns::Attributes{{ui::kLinkAttributeName, href},
                                       {ui::kUnderlineStyleAttributeName, static_cast<int64_t>(underline ? 1 : 0)}},
                        scheme->range());
}

void LumoTextKitSystemFunction::space(const ns::Dictionary& argument) {
  auto string = stringOf(argument);
  auto scheme = schemeOf(argument);
  if (!string || !scheme) return;
  ns::Range range = scheme->range();
  // An empty content has nothing to style, and the ranges below assume at least one character.
  if (range.length == 0) return;
  const ns::Value clear = ui::colorValue(gfx::Color::clearColor());
  int64_t height = integerParam(*scheme, "height");
  if (height > 0) {
    // The font size is the height over the line factor: height 23 with factor 1.15 gives 20-point
    // Helvetica, whose line is 23 points tall.
    double size = static_cast<double>(height) / LumoTextKit::shareInstance()->lineFactor();
    string->setAttributes(ns::Attributes{{ui::kFontAttributeName, helvetica(size)}, {ui::kTextAttributeTextColor, clear}},
                          ns::Range{range.location, 1});
  }
  // A one-character content is just the first character, with no full stops after it.
  if (range.length < 2) return;
  bool widthAsked = integerParam(*scheme, "width") > 0 || param(*scheme, "width") == "100%";
  // With a width asked, the stops are 1-point (kDotWidth each), so their count sets the width;
  // otherwise they take no width that shows.
  double dotSize = widthAsked ? 1 : kHairlineFontSize;
  string->setAttributes(ns::Attributes{{ui::kTextAttributeTextColor, clear}, {ui::kFontAttributeName, helvetica(dotSize)}},
                        ns::Range{range.location + 1, range.length - 1});
}

void LumoTextKitSystemFunction::image(const ns::Dictionary& argument) {
  // space runs first, even while measuring, so the gap has its fonts before the text up to it is
  // measured.
  space(argument);
  auto string = stringOf(argument);
  auto scheme = schemeOf(argument);
  if (!string || !scheme) return;
  ui::ViewPtr view = scheme->rendTextView();
  if (!view) return;
  auto kit = LumoTextKit::shareInstance();

  // The prefix ends with the gap, so its end point is the gap's right edge and the text's bottom
  // there.
  ns::AttributedString prefix = string->attributedSubstringFromRange(ns::Range{0, scheme->range().end()});
  gfx::Point end = cursorOffset(view, prefix);
  int64_t heightParam = integerParam(*scheme, "height");
  int64_t widthParam = integerParam(*scheme, "width");
  double height = heightParam > 0 ? static_cast<double>(heightParam) : GRVTextKit::minLineHeight(*view);
  double width = param(*scheme, "width") == "100%" ? GRVTextKit::contentWidth(*view)
                 : widthParam > 0                  ? static_cast<double>(widthParam)
                                                   : 20;
  // With end (200, 46), width 40 and height 40, the frame starts at (160, 6) before offset and
  // inset.
  double x = end.x - width;
  double y = end.y - height;
  int64_t offset = integerParam(*scheme, "offset");
  // Only a positive offset moves the picture down; zero or negative values are ignored.
  if (offset > 0) y += static_cast<double>(offset);
  if (std::dynamic_pointer_cast<ui::TextView>(view)) {
    // A text view's content sits inside its insets, so half of what they take off the width is
    // added here.
    x += kit->textViewInset() / 2;
    y += 12;
  }
  gfx::Rect frame(x, y, width, height);

  // The block holds the view weakly; when the view is gone by then, no picture is placed.
  std::weak_ptr<ui::View> weakView = view;
  ns::dispatch::mainQueue()->async([weakView, frame, string, scheme] {
    auto view = weakView.lock();
    if (!view) return;
    std::shared_ptr<ui::ImageView> picture;
    for (const ui::ViewPtr& subview : view->subviews()) {
      auto candidate = std::dynamic_pointer_cast<ui::ImageView>(subview);
      // Tag 0 marks a free picture view; setting tag 1 below keeps a second image tag of the same
      // rendering from taking it.
      if (candidate && candidate->tag() == 0) {
        picture = candidate;
        break;
      }
    }
    if (!picture) {
      picture = std::make_shared<ui::ImageView>(gfx::Rect());
      view->addSubview(picture);
    }
    picture->setTag(1);
    std::string placeholder = param(*scheme, "placeholder");
    // Checked by key, so a placeholder attribute applies even when its value is blank.
    if (scheme->params().contains("placeholder")) {
      GRVImageView::setPlaceHolderImage(picture, gfx::Image::imageNamed(placeholder));
    }
    picture->setHidden(false);
    picture->setFrame(frame);
    picture->setAutoresizingMask(ui::UIViewAutoresizingFlexibleRightMargin | ui::UIViewAutoresizingFlexibleBottomMargin);
    picture->setClipsToBounds(true);
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    std::string source = param(*scheme, "src");
    if (!GRVString::isBlank(source)) {
      if (source.starts_with("http://")) {
        GRVImageView::loadImageWithURLString(picture, source);
      } else {
        picture->setImage(gfx::Image::imageNamed(source));
      }
    }
    // Called last, so the plug-in sees the picture view fully set up and may change it.
    LumoTextKit::callFunction(scheme->name() + "_plugin",
                              ns::Dictionary{{"string", ns::Value(string)},
                                             {"scheme", ns::Value(scheme)},
                                             {"imageView", ns::Value(picture)}});
  });
}

gfx::Point LumoTextKitSystemFunction::cursorOffset(const ui::ViewPtr& view, const ns::AttributedString& text) {
  const double width = GRVTextKit::contentWidth(*view);
  const double unlimited = std::numeric_limits<double>::infinity();
  ns::AttributedString laidOut(text);
  // Lines get the view's minimum line height, so the measurement matches the rendered layout.
  LumoTextKit::textKitMinLineHeight(GRVTextKit::minLineHeight(*view), laidOut, gfx::Rect(0, 0, width, unlimited));
  ui::Framesetter framesetter(laidOut);
  ui::Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, width, unlimited));
  double lastLineWidth = 0;
  if (!frame.lines().empty()) {
    ns::AttributedString lastLine = laidOut.attributedSubstringFromRange(frame.lines().back().stringRange());
    lastLineWidth = ui::boundingRectWithSize(lastLine, gfx::Size{unlimited, unlimited}, ui::StringDrawingOptions::UsesDeviceMetrics)
                        .size.width;
  }
  // A last line of no width, as after a trailing newline, counts as a full line, so the picture
  // ends at the right edge.
  if (lastLineWidth < 1) lastLineWidth = width;
  double height =
      ui::boundingRectWithSize(laidOut, gfx::Size{width, unlimited}, ui::StringDrawingOptions::UsesLineFragmentOrigin)
          .size.height;
  return gfx::Point{lastLineWidth, height};
}

// A count of 0 gives an empty string.
std::string LumoTextKitSystemFunction::dotWithLength(size_t count) { return std::string(count, '.'); }
