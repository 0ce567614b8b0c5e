// LumoTextKit: the toolkit's tag-markup text kit. A short markup text with HTML-like tags
// ("Hello <a href=x>you</a>", "<h20>", "<w10>", "<img src=logo width=40 height=40>") becomes
// styled attributed text: the look of a tag comes from a style sheet, a nib whose labels and text
// views are the styles (each named by its accessibility label; "default" styles the whole text),
// and a tag whose name is registered as a tag function gets programmatic treatment
// (LumoTextKitSystemFunction: links, spacers, floating pictures). UIView(GRVTextKit) and
// NSString(GRVTextKitString) (grv_text_kit.h) render into views and measure.
//
// Markup: an opening tag is "<", a name of ASCII letters and digits, then anything up to the first
// ">" on the same line; attributes follow the name, one space apart, each key=value (anything
// else is ignored; quotes stay part of the value). The closing tag is "</name>", letters compared
// without regard to case; the content runs to the first closing tag of that name and may span
// lines. The displayed text is the markup with every "<...>" on one line removed, so a lone "<"
// takes the text up to the next ">" with it.
//
// Parsing takes the tags in the order of their opening tags and removes each pair from a working
// copy once its range is known. Ranges are UTF-16 ranges of the displayed text and always lie
// within it: a tag left unclosed gets no scheme and does not shift the ranges after it. Bad
// markup is never an error; the worst it does is show or hide text.
//
// Shortcuts rewritten before parsing (textPreTreatment): "<hN>" a line at least N points tall;
// "<wN>" a gap N points wide; "<img ...>" an image tag over a spacer as wide as its "width" (the
// whole content width for "100%"). A gap is made of full stops in 1-point Helvetica (each
// kDotWidth wide); the gaps of one text together are at most kMaxGapsWidth points wide (later
// ones get what is left), so no markup makes text grow without bound.
//
// Threads: rendering parses and styles on a global queue while its caller waits, so the kit's
// tables are locked; the registry, style sheets and shared values live for the whole process.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/view.h"

// One tag occurrence: its name as written, its attributes, and the range of its content in the
// displayed text. rendTextView is the view being rendered into (nullptr while measuring).
class GRVTagScheme : public ns::Object {
  NS_DECLARE_CLASS(GRVTagScheme)
 public:
  GRVTagScheme() = default;
  GRVTagScheme(std::string name, ns::Dictionary params, ns::Range range)
      : name_(std::move(name)), params_(std::move(params)), range_(range) {}

  const std::string& name() const { return name_; }
  // Attribute name -> value, both texts.
  const ns::Dictionary& params() const { return params_; }
  ns::Range range() const { return range_; }
  ui::ViewPtr rendTextView() const { return rendTextView_.lock(); }
  void setRendTextView(const ui::ViewPtr& view) { rendTextView_ = view; }

 private:
  std::string name_;
  ns::Dictionary params_;
  ns::Range range_;
  std::weak_ptr<ui::View> rendTextView_;
};

class LumoTextKit : public ns::Object {
  NS_DECLARE_CLASS(LumoTextKit)
 public:
  // 1-point Helvetica full stops, the unit of every gap.
  static constexpr double kDotWidth = 0.2778;
  // The gaps of one text together: some twenty-five screens wide, far more than any real text asks.
  static constexpr double kMaxGapsWidth = 8192;

  // The shared kit; the first call fixes the line factor and registers the built-in tag functions.
  static std::shared_ptr<LumoTextKit> shareInstance();
  // Drops the shared kit, its style sheets and the registry; the next shareInstance starts over.
  static void resetForTesting();

  // 1.15 from system version 7, 1.2 before: a Helvetica line is this many times its point size.
  double lineFactor() const { return lineFactor_; }
  bool isSystemVersion7OrLater() const { return version7_; }
  // What a text view's insets take off its width for text: 8 from system version 7, 16 before.
  double textViewInset() const { return version7_ ? 8 : 16; }

  // --- The tag-function registry. A tag function is a named method of owner's class taking one
  // dictionary {"string": the attributed text being built, "scheme": the GRVTagScheme}; a picture
  // plug-in is registered as "NAME_plugin" and also gets "imageView".
  static void functionRegisterWithName(const std::string& name, std::shared_ptr<ns::Object> owner,
                                       std::string selector);
  static void functionUnregisterWithName(const std::optional<std::string>& name,
                                         const std::shared_ptr<ns::Object>& owner);
  // Calls the function of name with argument when it is registered and its owner has the method;
  // whether it was called.
  static bool callFunction(const std::string& name, const ns::Dictionary& argument);
  static bool hasFunction(const std::string& name);

  // --- Markup
  // Every opening tag's name, in order, repeats kept.
  static std::vector<std::string> allTagsWithKitText(std::string_view text);
  static std::vector<std::shared_ptr<GRVTagScheme>> rangesWithKitText(std::string_view text);
  static std::string stringWithoutTags(std::string_view text);
  static size_t stringLengthWithoutTags(std::string_view text);
  static std::string textPreTreatment(std::string_view text, double width);

  // Makes every line of text at least height tall: through the paragraph style from system
  // version 7, before it by a zero-width character in a tall font at each line's start (lines
  // laid out in rect's width). Nothing for empty text or a height of 0 or less.
  static void textKitMinLineHeight(double height, ns::AttributedString& text, const gfx::Rect& rect);

  // --- Style sheets
  // The nib's first view, loaded once and kept; nullptr when the nib does not load.
  ui::ViewPtr loadXib(const std::string& xibName);
  // Style name -> sample text ("__TEXT__" in the attributes of the style's first character), for
  // the labels and text views directly inside view; one without an accessibility label is no style.
  std::map<std::string, ns::AttributedString> loadAttributes(const ui::View& view) const;
  // The first-character attributes of style in the loaded sheet xibName; nullopt without it.
  std::optional<ns::Attributes> styleAttributes(const std::string& xibName, const std::string& style) const;

  // Steps shared by rendering and measuring: the markup's displayed text, styled by the sheet and
  // by the tag functions (which see view, or nullptr while measuring), for content width.
  std::shared_ptr<ns::AttributedString> attributedStringWithXib(const std::string& xibName, std::string_view markup,
                                                               double contentWidth, const ui::ViewPtr& view);

  LumoTextKit();

 private:
  double lineFactor_;
  bool version7_;
  mutable std::mutex mutex_;
  std::map<std::string, ui::ViewPtr> xibViewDictionary_;
  std::map<std::string, std::map<std::string, ns::AttributedString>> attributesDictionary_;
};
