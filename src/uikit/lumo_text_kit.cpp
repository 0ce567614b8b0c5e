/*
 * Turns the kit's markup into a styled attributed string. attributedStringWithXib first loads and
 * caches a style sheet from a nib; each named label or text view in it is a sample whose
 * attributes at index 0 become a style. It then rewrites the shorthand tags <h…>, <w…> and <img…>
 * into space and image tags, finds each tag pair's range in displayed characters and strips the
 * tags. Finally it applies "default" over the whole text and each tag's style over its range, and
 * passes tags with a registered function to that function. Tag work is done in UTF-16 units. The
 * shared instance and the function registry are process-wide.
 */
#include "src/uikit/lumo_text_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/foundation/log.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/device.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/label.h"
#include "platform/ui/nib.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_view.h"
#include "src/uikit/grv_function_registry.h"
#include "src/uikit/lumo_text_kit_system_function.h"
#include "src/util/grv_object_verifier.h"

NS_DEFINE_CLASS(GRVTagScheme, ns::Object)
NS_DEFINE_CLASS(LumoTextKit, ns::Object)

namespace {

using Units = std::u16string;
using UnitsView = std::u16string_view;

constexpr char16_t kZeroWidthNoBreakSpace = 0xFEFF;

GRVFunctionRegistry& registry() {
  // One registry serves every instance; it is never freed.
  static GRVFunctionRegistry* shared = new GRVFunctionRegistry;
  return *shared;
}

std::mutex gSharedMutex;
std::shared_ptr<LumoTextKit>& sharedSlot() {
  static std::shared_ptr<LumoTextKit>* slot = new std::shared_ptr<LumoTextKit>;
  return *slot;
}

// What "." does not match in a pattern without the dot-all option; a tag never spans these.
bool isLineTerminator(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Only ASCII letters and digits form a name, so "<b2>" starts a tag but "< b>" and "</b>" do not.
bool isNameUnit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Folds only ASCII capitals; other characters compare exactly.
char16_t foldCase(char16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equalsIgnoringCase(UnitsView a, UnitsView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

// The end (one past the ">") of the tag that starts with the "<" at from, when a ">" follows on
// the same line.
std::optional<size_t> tagEnd(UnitsView text, size_t from) {
  // The search starts after from, so the character at from is never taken as the ">". "<b\n>"
  // gives no end.
  for (size_t i = from + 1; i < text.size(); ++i) {
    if (text[i] == '>') return i + 1;
    if (isLineTerminator(text[i])) return std::nullopt;
  }
  return std::nullopt;
}

// The text with every tag removed. Where each tag ends is looked up rather than searched again
// for every "<", so a line of many "<" stays linear.
Units withoutTags(UnitsView text) {
  // nextStop[i]: the first ">" or line terminator at or after i (text.size() when none).
  std::vector<size_t> nextStop(text.size() + 1, text.size());
  // Built in one backward pass: each position takes its own index when it is a stop, else the next
  // position's answer.
  for (size_t i = text.size(); i-- > 0;) {
    nextStop[i] = (text[i] == '>' || isLineTerminator(text[i])) ? i : nextStop[i + 1];
  }
  Units out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      // A "<" followed on its line by a ">" is dropped together with everything up to that ">", so
      // "a<b>c" gives "ac" and "<>" and "</b>" vanish too. In "1 < 2" followed by a line end, the
      // "<" stays. A "<" at the very end reads nextStop[size] and stays.
      size_t stop = nextStop[i + 1];
      if (stop < text.size() && text[stop] == '>') {
        i = stop + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

struct OpeningTag {
  size_t start;
  size_t nameEnd;
  size_t end;
};

// Each opening tag of text in order: "<", a name, then the rest up to ">" on the same line.
std::vector<OpeningTag> openingTags(UnitsView text) {
  std::vector<OpeningTag> tags;
  for (size_t i = 0; i < text.size(); ++i) {
    // Closing tags and a "<" not followed by a name unit are skipped here, though withoutTags
    // still removes them.
    if (text[i] != '<' || i + 1 >= text.size() || !isNameUnit(text[i + 1])) continue;
    size_t nameEnd = i + 1;
    while (nameEnd < text.size() && isNameUnit(text[nameEnd])) ++nameEnd;
    // The search starts at the last name unit, so a ">" right after the name, as in "<b>", ends
    // the tag.
    std::optional<size_t> end = tagEnd(text, nameEnd - 1);
    if (!end) continue;
    tags.push_back({i, nameEnd, *end});
    // Scanning resumes after the tag's ">", so in "<a x=<b>" the whole text is one tag named a.
    i = *end - 1;
  }
  return tags;
}

struct TagPair {
  size_t openStart;
  size_t openEnd;
  size_t closeStart;
  size_t closeEnd;
};

// The first opening tag of exactly this name that a closing tag of the name follows, and the
// first such closing tag.
std::optional<TagPair> firstPair(UnitsView text, UnitsView name) {
  // The closing form allows no spaces; case is ignored, so "</B>" closes "<b>".
  Units closing = u"</" + Units(name) + u">";
  for (size_t i = 0; i + name.size() < text.size(); ++i) {
    if (text[i] != '<' || !equalsIgnoringCase(text.substr(i + 1, name.size()), name)) continue;
    size_t nameEnd = i + 1 + name.size();
    // The name must end here, so for the name "b" the tag "<bold>" is skipped.
    if (nameEnd < text.size() && isNameUnit(text[nameEnd])) continue;
    std::optional<size_t> openEnd = tagEnd(text, nameEnd - 1);
    if (!openEnd) continue;
    // The first closing tag after the opening tag wins. In "<b>x<b>y</b>z</b>" the outer opening
    // pairs with the inner closing.
    for (size_t c = *openEnd; c + closing.size() <= text.size(); ++c) {
      if (text[c] == '<' && equalsIgnoringCase(text.substr(c, closing.size()), closing)) {
        return TagPair{i, *openEnd, c, c + closing.size()};
      }
    }
    // No closing tag after this one means none after any later one either.
    return std::nullopt;
  }
  return std::nullopt;
}

// key=value pieces of an opening tag (its name first, its ">" already dropped), one space apart.
ns::Dictionary attributesOf(const std::string& tag) {
  ns::Dictionary params;
  // Splits on single spaces after the name. "img width=100 height=50" gives width 100 and height
  // 50. A piece with no "=" or with two is dropped, as is the empty piece between two spaces, and
  // quotes stay part of the value.
  size_t start = tag.find(' ');
  while (start != std::string::npos) {
    size_t end = tag.find(' ', start + 1);
    std::string piece = tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    size_t equals = piece.find('=');
    if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos) {
      params.set(ns::Value(piece.substr(0, equals)), ns::Value(piece.substr(equals + 1)));
    }
    start = end;
  }
  return params;
}

// What is left of a text's allowance for gaps.
class GapBudget {
 public:
  // width (whole points) or what is left of the allowance, whichever is less.
  double take(double width) {
    // The width is rounded down, then clamped to 0 and what is left. With 100 left, take(30.7)
    // returns 30 and leaves 70, and take(-5) returns 0.
    width = std::clamp(std::floor(width), 0.0, left_);
    left_ -= width;
    return width;
  }

 private:
  // One budget per textPreTreatment call, shared by the <w> and <img> rewrites in text order.
  double left_ = LumoTextKit::kMaxGapsWidth;
};

double widthOf(const std::string& text) { return static_cast<double>(GRVObjectVerifier::toInteger(ns::Value(text))); }

size_t dotsFor(double width) {
  // Rounds up: a width of 10 with a dot width of 3 gives 4 dots.
  return static_cast<size_t>(std::ceil(width / LumoTextKit::kDotWidth));
}

// Rewrites each match of "<" prefix ... ">" (the group matched by group) by rewrite.
template <class Group, class Rewrite>
std::string rewriteTags(std::string_view text, std::string_view prefix, Group group, Rewrite rewrite) {
  std::string out;
  size_t copied = 0;
  // Searching resumes at copied, so rewritten output is never searched again and a failed match
  // moves on just past its prefix.
  for (size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, copied)) {
    size_t from = at + prefix.size();
    std::optional<size_t> groupEnd = group(text, from);
    // The group must end exactly at a ">". "<h12x>" and "<hr>" stay as they are, and "<html>"
    // fails because no digits follow "<h".
    if (!groupEnd || *groupEnd >= text.size() || text[*groupEnd] != '>') {
      out.append(text.substr(copied, from - copied));
      copied = from;
      continue;
    }
    out.append(text.substr(copied, at - copied));
    out += rewrite(std::string(text.substr(from, *groupEnd - from)));
    copied = *groupEnd + 1;
  }
  out.append(text.substr(copied));
  return out;
}

// Accepts ASCII digits only, and at least one.
std::optional<size_t> digitsEnd(std::string_view text, size_t from) {
  size_t end = from;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == from) return std::nullopt;
  return end;
}

// Any text up to the first ">", line ends included.
std::optional<size_t> anythingEnd(std::string_view text, size_t from) {
  size_t end = text.find('>', from);
  if (end == std::string_view::npos) return std::nullopt;
  return end;
}

const std::string kZeroWidthNoBreakSpaceUtf8 = "\xEF\xBB\xBF";

bool systemVersionIs7OrLater() {
  std::string version = ui::Device::currentDevice()->systemVersion();
  // strtod reads the leading number. "7.0" is 7 or later, "6.1.3" reads as 6.1 and is not, and
  // text without a leading number reads as 0.
  return std::strtod(version.c_str(), nullptr) >= 7;
}

}  // namespace

LumoTextKit::LumoTextKit() : version7_(systemVersionIs7OrLater()) { lineFactor_ = version7_ ? 1.15 : 1.2; }

std::shared_ptr<LumoTextKit> LumoTextKit::shareInstance() {
  std::shared_ptr<LumoTextKit> kit;
  {
    std::lock_guard lock(gSharedMutex);
    // Registration of the system functions happens outside the lock, once for each newly created
    // instance, and again after resetForTesting.
    if (sharedSlot()) return sharedSlot();
    kit = sharedSlot() = std::make_shared<LumoTextKit>();
  }
  LumoTextKitSystemFunction::shareInstance()->doRegister();
  return kit;
}

void LumoTextKit::resetForTesting() {
  std::lock_guard lock(gSharedMutex);
  sharedSlot().reset();
  registry().functionUnregisterWithName(std::nullopt, nullptr);
}

void LumoTextKit::functionRegisterWithName(const std::string& name, std::shared_ptr<ns::Object> owner,
                                           std::string selector) {
  registry().functionRegisterWithName(name, std::move(owner), std::move(selector));
}

void LumoTextKit::functionUnregisterWithName(const std::optional<std::string>& name,
                                             const std::shared_ptr<ns::Object>& owner) {
  registry().functionUnregisterWithName(name, owner);
}

bool LumoTextKit::hasFunction(const std::string& name) { return registry().contains(name); }

bool LumoTextKit::callFunction(const std::string& name, const ns::Dictionary& argument) {
  auto entry = registry().entry(name);
  // Returns false without calling when the name is unknown, its owner is null or the owner does
  // not answer the selector. Otherwise the dictionary is passed as the single argument.
  if (!entry || !entry->owner || !entry->owner->respondsTo(entry->selector)) return false;
  entry->owner->perform(entry->selector, {ns::Value(argument)});
  return true;
}

std::vector<std::string> LumoTextKit::allTagsWithKitText(std::string_view text) {
  // Indexes are counted in UTF-16 units from here on.
  Units units = ns::utf16::fromUtf8(text);
  std::vector<std::string> names;
  for (const OpeningTag& tag : openingTags(units)) {
    // Names keep their order and duplicates: "<b>x</b><b>y</b>" gives b, b.
    names.push_back(ns::utf16::toUtf8(UnitsView(units).substr(tag.start + 1, tag.nameEnd - tag.start - 1)));
  }
  return names;
}

std::vector<std::shared_ptr<GRVTagScheme>> LumoTextKit::rangesWithKitText(std::string_view text) {
  Units working = ns::utf16::fromUtf8(text);
  // Measured once on the original text and used to bound every range.
  const size_t displayedLength = withoutTags(working).size();
  std::vector<std::shared_ptr<GRVTagScheme>> schemes;
  // Each name occurrence finds the first pair still left in working. In "<b>x</b><b>y</b>", the
  // first pass gives range {0, 1} and erases that pair; the second pass, on "x<b>y</b>", gives {1,
  // 1}.
  for (const std::string& name : allTagsWithKitText(text)) {
    // A name with no closing tag after its opening yields no scheme, and its opening tag stays in
    // working.
    std::optional<TagPair> pair = firstPair(working, ns::utf16::fromUtf8(name));
    if (!pair) continue;
    UnitsView view(working);
    // Counted in displayed characters, so whatever an unclosed tag left before the pair (it stays
    // in the working copy) does not move the range.
    size_t location = withoutTags(view.substr(0, pair->openStart)).size();
    size_t length = withoutTags(view.substr(pair->openStart, pair->closeEnd - pair->openStart)).size();
    // Clamping keeps each range inside the displayed text.
    location = std::min(location, displayedLength);
    length = std::min(length, displayedLength - location);
    // openEnd - 1 leaves the ">" out, which is the form attributesOf expects.
    std::string opening = ns::utf16::toUtf8(view.substr(pair->openStart, pair->openEnd - 1 - pair->openStart));
    schemes.push_back(std::make_shared<GRVTagScheme>(name, attributesOf(opening), ns::Range{location, length}));
    // The closing tag is erased first; it lies after the opening tag, so its indexes are still
    // valid. Erasing the opening tag first would shift them.
    working.erase(pair->closeStart, pair->closeEnd - pair->closeStart);
    working.erase(pair->openStart, pair->openEnd - pair->openStart);
  }
  return schemes;
}

std::string LumoTextKit::stringWithoutTags(std::string_view text) {
  return ns::utf16::toUtf8(withoutTags(ns::utf16::fromUtf8(text)));
}

size_t LumoTextKit::stringLengthWithoutTags(std::string_view text) {
  // The length is counted in UTF-16 units.
  return withoutTags(ns::utf16::fromUtf8(text)).size();
}

std::string LumoTextKit::textPreTreatment(std::string_view text, double width) {
  // "<h20>" becomes a space tag of height 20 wrapping one kZeroWidthNoBreakSpaceUtf8.
  std::string out = rewriteTags(text, "<h", digitsEnd, [](const std::string& digits) {
    return "<space height=" + digits + ">" + kZeroWidthNoBreakSpaceUtf8 + "</space>";
  });
  GapBudget budget;
  // Every <w> takes its width from the budget before any <img> does. The dot count comes from the
  // width actually granted, not the one asked for.
  out = rewriteTags(out, "<w", digitsEnd, [&budget](const std::string& digits) {
    size_t dots = dotsFor(budget.take(widthOf(digits)));
    return "<space width=" + std::to_string(dots) + ">" + kZeroWidthNoBreakSpaceUtf8 +
           LumoTextKitSystemFunction::dotWithLength(dots) + "</space>";
  });
  // A width that is not finite counts as 0, so "100%" then gets a single space.
  const double fullWidth = std::isfinite(width) ? width : 0.0;
  out = rewriteTags(out, "<img", anythingEnd, [&budget, fullWidth](const std::string& attributes) {
    // The name goes in front so the text has the name-first form attributesOf skips over. " src=a
    // width=50" becomes "img src=a width=50".
    ns::Value asked = attributesOf("img" + attributes).get("width");
    double pictureWidth = budget.take(asked.stringValue() == "100%" ? fullWidth : widthOf(asked.stringValue()));
    // A picture granted under 1 point, whether its width is missing, too small or the budget is
    // spent, gets a single space instead of dots.
    std::string spacer = pictureWidth >= 1 ? LumoTextKitSystemFunction::dotWithLength(dotsFor(pictureWidth)) : " ";
    return "<image" + attributes + ">" + kZeroWidthNoBreakSpaceUtf8 + spacer + "</image>";
  });
  return out;
}

void LumoTextKit::textKitMinLineHeight(double height, ns::AttributedString& text, const gfx::Rect& rect) {
  // Returns for an empty text and for a height of 0, below 0 or NaN.
  if (text.empty() || !(height > 0)) return;
  auto kit = shareInstance();
  // On version 7 or later the paragraph style of the first character, with its minimum line height
  // set, is applied to the whole text.
  if (kit->isSystemVersion7OrLater()) {
    std::shared_ptr<const ui::ParagraphStyle> current =
        ui::paragraphStyleFromValue(text.attribute(ui::kParagraphStyleAttributeName, 0));
    ui::ParagraphStyle style = current ? *current : ui::ParagraphStyle();
    style.minimumLineHeight = height;
    text.addAttribute(ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style), ns::Range{0, text.length()});
    return;
  }
  // Before version 7, the text is laid out at rect's width with unbounded height. Then one
  // invisible strut is inserted per line, with a font of height / lineFactor: a height of 23 with
  // a factor of 1.2 gives about 19.17 points.
  ui::Framesetter framesetter(text);
  ui::Frame frame = framesetter.createFrame(
      ns::Range{0, 0}, gfx::Rect(rect.origin.x, rect.origin.y, rect.size.width, std::numeric_limits<double>::infinity()));
  ns::AttributedString strut = ns::AttributedString::fromUnits(
      Units(1, kZeroWidthNoBreakSpace),
      ns::Attributes{{ui::kFontAttributeName, ui::fontValue(ui::Font::fontWithName("Helvetica", height / kit->lineFactor()))},
                     {ui::kTextAttributeTextColor, ui::colorValue(gfx::Color::clearColor())}});
  const auto& lines = frame.lines();
  // Lines are handled last to first, so an insertion does not shift the starts of the lines before
  // it. Each strut goes after the line's first character, clamped to the text's length.
  for (size_t i = lines.size(); i-- > 0;) {
    text.insertAttributedString(strut, std::min(lines[i].stringRange().location + 1, text.length()));
  }
}

ui::ViewPtr LumoTextKit::loadXib(const std::string& xibName) {
  {
    std::lock_guard lock(mutex_);
    auto it = xibViewDictionary_.find(xibName);
    if (it != xibViewDictionary_.end()) return it->second;
  }
  ns::ErrorPtr error;
  ui::Nib::Objects objects = ui::Nib::loadNibNamed(xibName, shared_from_this(), nullptr, &error);
  // Only the first top-level object counts, and it must be a view. Otherwise nothing is cached and
  // the next call tries to load again.
  auto view = objects.empty() ? nullptr : std::dynamic_pointer_cast<ui::View>(objects.front());
  if (!view) return nullptr;
  auto styles = loadAttributes(*view);
  // Two callers that both missed may each load the nib. emplace keeps the first entry stored, and
  // the return reads the cache, so both callers get that one view.
  std::lock_guard lock(mutex_);
  xibViewDictionary_.emplace(xibName, view);
  attributesDictionary_.emplace(xibName, std::move(styles));
  return xibViewDictionary_[xibName];
}

std::map<std::string, ns::AttributedString> LumoTextKit::loadAttributes(const ui::View& view) const {
  std::map<std::string, ns::AttributedString> styles;
  for (const ui::ViewPtr& subview : view.subviews()) {
    std::optional<ns::AttributedString> text;
    if (auto label = std::dynamic_pointer_cast<ui::Label>(subview)) text = label->attributedText();
    if (auto textView = std::dynamic_pointer_cast<ui::TextView>(subview)) text = textView->attributedText();
    // A style needs a name to be asked for by; an unnamed sample is a designer's leftover.
    if (!text || subview->accessibilityLabel().empty()) continue;
    // An empty sample has no characters to carry attributes; it styles nothing.
    if (text->empty()) continue;
    // The sample's characters are replaced, so only its attributes matter; styleAttributes reads
    // them at index 0.
    text->replaceCharactersInRange(ns::Range{0, text->length()}, "__TEXT__");
    // When two samples share a label, the later subview's style replaces the earlier one's.
    styles.insert_or_assign(subview->accessibilityLabel(), std::move(*text));
  }
  return styles;
}

std::optional<ns::Attributes> LumoTextKit::styleAttributes(const std::string& xibName, const std::string& style) const {
  std::lock_guard lock(mutex_);
  auto sheet = attributesDictionary_.find(xibName);
  if (sheet == attributesDictionary_.end()) return std::nullopt;
  auto sample = sheet->second.find(style);
  if (sample == sheet->second.end()) return std::nullopt;
  return sample->second.attributesAtIndex(0);
}

std::shared_ptr<ns::AttributedString> LumoTextKit::attributedStringWithXib(const std::string& xibName,
                                                                          std::string_view markup,
                                                                          double contentWidth,
                                                                          const ui::ViewPtr& view) {
  // The loaded view is not used here; the call only fills the caches. A sheet that fails to load
  // leaves every styleAttributes lookup empty, so the text stays unstyled.
  loadXib(xibName);
  std::string text = textPreTreatment(markup, contentWidth);
  // Ranges and the stripped string both come from the same pretreated text, so they line up.
  auto schemes = rangesWithKitText(text);
  auto result = ns::AttributedString::make(stringWithoutTags(text));
  // "default" goes on first, so a tag's style overrides it where both set the same attribute.
  if (auto whole = styleAttributes(xibName, "default")) result->addAttributes(*whole, ns::Range{0, result->length()});
  for (const auto& scheme : schemes) {
    if (auto style = styleAttributes(xibName, scheme->name())) result->addAttributes(*style, scheme->range());
    if (!hasFunction(scheme->name())) continue;
    // Only a tag with a registered function gets the view. The function receives the shared result
    // string and may change it before later tags are styled.
    scheme->setRendTextView(view);
    callFunction(scheme->name(), ns::Dictionary{{"string", ns::Value(result)}, {"scheme", ns::Value(scheme)}});
  }
  return result;
}
