/*
 * Draws a label from an attributed string and treats ranges of that string as links. Each link is
 * a text checking result kept in links_, styled with linkAttributes_ and found by character index
 * when touched. Setting text clears the links, then gathers new ones from link attributes in the
 * text and, when checking types are enabled, from a data detector run on a background queue. The
 * detector's matches are applied on the main queue only if the text is still the same. A touch on
 * a link shows a highlighted copy of the text while the plain one waits in
 * inactiveAttributedText_; lifting the finger restores it and reports the link to the delegate by
 * result type. Archiving writes the link settings and styling under fixed keys, and unarchiving
 * reads back only the keys present, over the commonInit defaults.
 */
#include "src/uikit/atl_attributed_label.h"

#include <cstdio>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/text_attributes.h"

NS_DEFINE_CODABLE_CLASS(ATLAttributedLabel, ui::Label)

namespace {

// Shared by the three link styles, which differ only in underline and color; each one also sets
// word wrapping.
ns::Attributes linkStyle(bool underline, const gfx::Color& color) {
  ui::ParagraphStyle style;
  style.lineBreakMode = ui::LineBreakMode::WordWrap;
  return ns::Attributes{{ui::kUnderlineStyleAttributeName, underline},
                        {ui::kForegroundColorAttributeName, ui::colorValue(color)},
                        {ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style)}};
}

// A range counts only if it is non-empty and ends within the text: {3, 4} fits a length of 7 (its
// end is 7) but not a length of 6.
bool rangeInside(ns::Range range, size_t length) { return range.length > 0 && range.end() <= length; }

}  // namespace

// Writes the insets as text in top, left, bottom, right order, for example {1, 2, 0.5, 4}; %g
// drops trailing zeros.
ns::Value ATLEdgeInsetsValue(const gfx::EdgeInsets& insets) {
  char text[128];
  std::snprintf(text, sizeof text, "{%g, %g, %g, %g}", insets.top, insets.left, insets.bottom, insets.right);
  return ns::Value(std::string(text));
}

gfx::EdgeInsets ATLEdgeInsetsFromValue(const ns::Value& value) {
  const std::string* text = value.asString();
  gfx::EdgeInsets insets;
  // A value that is not a string gives default insets.
  if (!text) return insets;
  char end = 0;
  // The spaces in the format let whitespace surround the numbers and commas, and the trailing %c
  // must read '}' after all five conversions succeed.
  if (std::sscanf(text->c_str(), " {%lf , %lf , %lf , %lf %c", &insets.top, &insets.left, &insets.bottom,
                  &insets.right, &end) != 5 ||
      end != '}') {
    // A partial parse may already have filled some fields, so a fresh value is returned instead of
    // insets.
    return gfx::EdgeInsets{};
  }
  return insets;
}

ATLAttributedLabel::ATLAttributedLabel() { commonInit(); }

ATLAttributedLabel::ATLAttributedLabel(const gfx::Rect& frame) : ui::Label(frame) { commonInit(); }

ATLAttributedLabel::~ATLAttributedLabel() = default;

void ATLAttributedLabel::commonInit() {
  // Touches must reach the label for links to work, and the label follows only one touch at a
  // time.
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(false);
  // Normal links are underlined blue; a pressed link is red and a dimmed link gray, both without
  // underline.
  linkAttributes_ = linkStyle(true, gfx::Color::blueColor());
  activeLinkAttributes_ = linkStyle(false, gfx::Color::redColor());
  inactiveLinkAttributes_ = linkStyle(false, gfx::Color::grayColor());
  lineHeightMultiple_ = 1.0;
}

// --- Links

void ATLAttributedLabel::setEnabledTextCheckingTypes(ns::TextCheckingTypes types) {
  enabledTextCheckingTypes_ = types;
  // With no types the detector is dropped, and setText then skips detection.
  dataDetector_ = types ? ns::DataDetector::dataDetectorWithTypes(types) : nullptr;
}

void ATLAttributedLabel::addLinkToURL(const ns::URL& url, ns::Range range) {
  // Each addLinkTo form wraps its data in a text checking result of the matching type and applies
  // the normal link attributes.
  addLinkWithTextCheckingResult(ns::TextCheckingResult::linkCheckingResultWithRange(range, url.absoluteString()));
}

void ATLAttributedLabel::addLinkToAddress(const ns::Dictionary& addressComponents, ns::Range range) {
  addLinkWithTextCheckingResult(ns::TextCheckingResult::addressCheckingResultWithRange(range, addressComponents));
}

void ATLAttributedLabel::addLinkToPhoneNumber(const std::string& phoneNumber, ns::Range range) {
  addLinkWithTextCheckingResult(ns::TextCheckingResult::phoneNumberCheckingResultWithRange(range, phoneNumber));
}

void ATLAttributedLabel::addLinkToDate(ns::Date date, ns::Range range) {
  addLinkWithTextCheckingResult(ns::TextCheckingResult::dateCheckingResultWithRange(range, date));
}

void ATLAttributedLabel::addLinkToDate(ns::Date date, const std::string& timeZone, double duration, ns::Range range) {
  addLinkWithTextCheckingResult(ns::TextCheckingResult::dateCheckingResultWithRange(range, date, timeZone, duration));
}

void ATLAttributedLabel::addLinkToTransitInformation(const ns::Dictionary& components, ns::Range range) {
  addLinkWithTextCheckingResult(ns::TextCheckingResult::transitInformationCheckingResultWithRange(range, components));
}

void ATLAttributedLabel::addLinkWithTextCheckingResult(const ns::TextCheckingResultPtr& result) {
  addLinkWithTextCheckingResult(result, linkAttributes_);
}

void ATLAttributedLabel::addLinkWithTextCheckingResult(const ns::TextCheckingResultPtr& result,
                                                       const ns::Attributes& attributes) {
  addLinksWithTextCheckingResults(Links{result}, attributes);
}

void ATLAttributedLabel::addLinksWithTextCheckingResults(const Links& results, const ns::Attributes& attributes) {
  // Works on a copy of links_ and assigns it at the end; null results are skipped both for styling
  // and for the list.
  Links links = links_;
  // Without attributes or without text, the results are still recorded as links but are not
  // styled.
  if (!attributes.empty() && attributedText_) {
    ns::MutableAttributedString text = *attributedText_;
    for (const auto& result : results) {
      if (result) text.addAttributes(attributes, result->range());
    }
    setAttributedText(text);
    setNeedsDisplay();
  }
  for (const auto& result : results) {
    if (result) links.push_back(result);
  }
  links_ = std::move(links);
}

ns::TextCheckingResultPtr ATLAttributedLabel::linkAtCharacterIndex(size_t index) const {
  // Links are searched newest first, so where they overlap the one added last wins; ranges are
  // half open, so {5, 3} covers indices 5 to 7.
  for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
    ns::Range range = (*it)->range();
    if (range.location != ns::utf16::kNotFound && index >= range.location && index < range.end()) return *it;
  }
  return nullptr;
}

ns::TextCheckingResultPtr ATLAttributedLabel::linkAtPoint(gfx::Point point) const {
  return linkAtCharacterIndex(characterIndexAtPoint(point));
}

void ATLAttributedLabel::setActiveLink(ns::TextCheckingResultPtr link) {
  activeLink_ = std::move(link);
  // Only a real link with a non-empty active style and some text gets highlighted; any other call
  // restores the saved text if there is one.
  if (activeLink_ && !activeLinkAttributes_.empty() && (inactiveAttributedText_ || attributedText_)) {
    // The unhighlighted text is saved on the first activation and reused after that, so moving
    // from one link to another never stacks two highlights.
    if (!inactiveAttributedText_) inactiveAttributedText_ = attributedText_;
    ns::MutableAttributedString text = *inactiveAttributedText_;
    ns::Range range = activeLink_->range();
    // A range outside the saved text is skipped, so the text is set again without a highlight.
    if (rangeInside(range, text.length())) text.addAttributes(activeLinkAttributes_, range);
    setAttributedText(text);
    // The highlight must show while the finger is still down, not on the next pass.
    setNeedsDisplay();
    displayIfNeeded();
  } else if (inactiveAttributedText_) {
    setAttributedText(inactiveAttributedText_);
    inactiveAttributedText_.reset();
    setNeedsDisplay();
  }
}

// --- Text

void ATLAttributedLabel::setText(std::string text) { setText(std::move(text), ConfigureBlock()); }

void ATLAttributedLabel::setText(std::string text, const ConfigureBlock& block) {
  // Plain text becomes an attributed string carrying the attributes that
  // NSAttributedStringAttributesFromLabel gives for this label.
  setText(ns::AttributedString(text, NSAttributedStringAttributesFromLabel(*this)), block);
}

void ATLAttributedLabel::setText(const ns::AttributedString& text, const ConfigureBlock& block) {
  ns::MutableAttributedString styled = text;
  // The label's attributes are added over the whole text before the block runs, so the block sees
  // them and can restyle any range.
  styled.addAttributes(NSAttributedStringAttributesFromLabel(*this), ns::Range{0, styled.length()});
  if (block) styled = block(std::move(styled));
  setText(styled);
}

void ATLAttributedLabel::setText(const ns::AttributedString& text) {
  // The text kept for an active link belongs to the old text; restoring it when the link is
  // cleared below would throw the new text away.
  inactiveAttributedText_.reset();
  // The order matters: the new text is set first, clearing the active link then restores nothing,
  // and links_ is emptied before new links are gathered.
  setAttributedText(text);
  setActiveLink(nullptr);
  links_.clear();

  TextPtr current = attributedText_;
  if (!current) return;
  // Detection runs in the background and adds its links later, and only if the text is still the
  // same.
  if (!current->empty() && enabledTextCheckingTypes_ != 0) detectLinks(current);

  // Link attribute values that are strings are collected first; each one that parses as a URL goes
  // through addLinkToURL, which styles its range with linkAttributes_.
  std::vector<std::pair<std::string, ns::Range>> linked;
  current->enumerateAttribute(ui::kLinkAttributeName, ns::Range{0, current->length()},
                              ns::AttributedStringEnumeration::None, [&](const ns::Value& value, ns::Range range, bool&) {
                                if (const std::string* url = value.asString()) linked.emplace_back(*url, range);
                              });
  for (const auto& [text, range] : linked) {
    // A value that is not a URL would make a link that reports nothing to open.
    if (auto url = ns::URL::URLWithString(text)) addLinkToURL(*url, range);
  }
  // The base label's plain text is kept in step with the attributed text, so text() and copy
  // return what is shown.
  ui::Label::setText(current->string());
}

void ATLAttributedLabel::detectLinks(const TextPtr& text) {
  // The detector is copied here, so a later setEnabledTextCheckingTypes does not affect a search
  // already started.
  ns::DataDetectorPtr detector = dataDetector_;
  if (!detector) return;
  std::weak_ptr<ns::Object> weakLabel = weak_from_this();
  // The search gets its own text and detector, so it never reads the label off the main thread.
  ns::dispatch::globalQueue()->async([weakLabel, detector, text] {
    auto results = detector->matchesInString(text->string(), ns::MatchingOptions::None, ns::Range{0, text->length()});
    if (results.empty()) return;
    // sync blocks until the main-queue work finishes, which keeps the by-reference capture of
    // results valid; a label that is gone or now shows other text gets nothing.
    ns::dispatch::mainQueue()->sync([&] {
      auto label = std::static_pointer_cast<ATLAttributedLabel>(weakLabel.lock());
      if (!label || !label->attributedText_ || !(*label->attributedText_ == *text)) return;
      label->addLinksWithTextCheckingResults(results, label->linkAttributes_);
    });
  });
}

void ATLAttributedLabel::setAttributedText(const ns::AttributedString& text) {
  setAttributedText(std::make_shared<const ns::AttributedString>(text));
}

void ATLAttributedLabel::setAttributedText(const TextPtr& text) {
  // A string equal to the current one, by pointer or by value, changes nothing, so the cached
  // rendering is kept.
  if (text == attributedText_) return;
  if (text && attributedText_ && *text == *attributedText_) return;
  // The string is copied into new storage instead of sharing the caller's pointer.
  attributedText_ = text ? std::make_shared<const ns::AttributedString>(*text) : nullptr;
  setNeedsFramesetter();
  setNeedsDisplay();
}

void ATLAttributedLabel::setNeedsFramesetter() {
  // The cleared cache and the rebuild flag always change together under the lock.
  std::lock_guard<std::mutex> lock(mutex_);
  renderedAttributedText_.reset();
  needsFramesetter_ = true;
}

void ATLAttributedLabel::setTextColor(const gfx::Color& color) {
  // The colors are compared before the base call, which would make them equal; an unchanged color
  // keeps the cached rendering.
  bool changed = !(color == textColor());
  ui::Label::setTextColor(color);
  if (changed) {
    setNeedsFramesetter();
    setNeedsDisplay();
  }
}

void ATLAttributedLabel::setHighlighted(bool highlighted) {
  ui::Label::setHighlighted(highlighted);
  setNeedsDisplay();
}

void ATLAttributedLabel::setTextInsets(gfx::EdgeInsets insets) {
  textInsets_ = insets;
  setNeedsDisplay();
}

void ATLAttributedLabel::setVerticalAlignment(ATLVerticalAlignment alignment) {
  verticalAlignment_ = alignment;
  setNeedsDisplay();
}

void ATLAttributedLabel::setTruncationTokenString(std::optional<std::string> token) {
  truncationTokenString_ = std::move(token);
  setNeedsDisplay();
}

void ATLAttributedLabel::setTruncationTokenStringAttributes(std::optional<ns::Attributes> attributes) {
  truncationTokenAttributes_ = std::move(attributes);
  setNeedsDisplay();
}

void ATLAttributedLabel::setTintAdjustmentMode(ATLTintAdjustmentMode mode) {
  // An unchanged mode does not restyle the links.
  if (mode == tintAdjustmentMode_) return;
  tintAdjustmentMode_ = mode;
  tintColorDidChange();
}

void ATLAttributedLabel::tintColorDidChange() {
  if (!attributedText_) return;
  const bool dimmed = tintAdjustmentMode_ == ATLTintAdjustmentMode::Dimmed;
  // Dimmed swaps the normal link style for the inactive one; any other mode swaps it back.
  const ns::Attributes& off = dimmed ? linkAttributes_ : inactiveLinkAttributes_;
  const ns::Attributes& on = dimmed ? inactiveLinkAttributes_ : linkAttributes_;
  ns::MutableAttributedString text = *attributedText_;
  for (const auto& link : links_) {
    // The old style's keys are removed first, so a key set only by the old style does not linger
    // on the link.
    for (const auto& [key, value] : off) text.removeAttribute(key.stringValue(), link->range());
    text.addAttributes(on, link->range());
  }
  setAttributedText(text);
  setNeedsDisplay();
}

// --- Events

ui::ViewPtr ATLAttributedLabel::hitTest(gfx::Point point) {
  // A hidden, transparent or disabled label takes no touches, links or not.
  ui::ViewPtr inherited = ui::Label::hitTest(point);
  if (!inherited) return nullptr;
  // Over a link the label itself takes the touch, even where the inherited test found a subview.
  if (linkAtPoint(point)) return std::static_pointer_cast<ui::View>(shared_from_this());
  return inherited;
}

void ATLAttributedLabel::touchesBegan(const std::vector<ui::Touch>& touches) {
  // Only the first touch is read, and a touch that does not start on a link goes to the base
  // label.
  if (!touches.empty()) setActiveLink(linkAtPoint(touches.front().locationInView(this)));
  if (!activeLink_) ui::Label::touchesBegan(touches);
}

void ATLAttributedLabel::touchesMoved(const std::vector<ui::Touch>& touches) {
  if (!activeLink_) {
    ui::Label::touchesMoved(touches);
    return;
  }
  if (touches.empty()) return;
  // Leaving the link, or moving onto another one, clears it, and later moves then go to the base
  // label.
  if (linkAtPoint(touches.front().locationInView(this)) != activeLink_) setActiveLink(nullptr);
}

void ATLAttributedLabel::touchesEnded(const std::vector<ui::Touch>& touches) {
  if (!activeLink_) {
    ui::Label::touchesEnded(touches);
    return;
  }
  // The link is held before clearing, because setActiveLink(nullptr) empties activeLink_; the
  // normal text is restored before the delegate hears of the link.
  ns::TextCheckingResultPtr link = activeLink_;
  setActiveLink(nullptr);
  reportLink(*link);
}

void ATLAttributedLabel::touchesCancelled(const std::vector<ui::Touch>& touches) {
  if (!activeLink_) {
    ui::Label::touchesCancelled(touches);
    return;
  }
  // A cancelled touch drops the highlight and reports nothing.
  setActiveLink(nullptr);
}

void ATLAttributedLabel::reportLink(const ns::TextCheckingResult& link) {
  // The delegate is held weakly, and with no delegate nothing is reported.
  auto delegate = delegate_.lock();
  if (!delegate) return;
  using S = ATLAttributedLabelDelegate::Selector;
  switch (link.resultType()) {
    // Each type tries its own delegate method first and falls back to the generic one below when
    // the delegate lacks that method or the data is missing, for example a link whose URL string
    // does not parse.
    case ns::TextCheckingType::Link:
      if (delegate->responds(S::DidSelectLinkWithURL)) {
        if (auto url = ns::URL::URLWithString(link.URL())) {
          delegate->attributedLabelDidSelectLinkWithURL(*this, *url);
          return;
        }
      }
      break;
    case ns::TextCheckingType::Address:
      if (delegate->responds(S::DidSelectLinkWithAddress)) {
        delegate->attributedLabelDidSelectLinkWithAddress(*this, link.addressComponents());
        return;
      }
      break;
    case ns::TextCheckingType::PhoneNumber:
      if (delegate->responds(S::DidSelectLinkWithPhoneNumber)) {
        delegate->attributedLabelDidSelectLinkWithPhoneNumber(*this, link.phoneNumber());
        return;
      }
      break;
    case ns::TextCheckingType::Date:
      // A date with a time zone uses the form that also carries the zone and duration; a date
      // without a zone, or a delegate without that method, gets the plain date form.
      if (link.date() && link.timeZone() && delegate->responds(S::DidSelectLinkWithDateTimeZoneDuration)) {
        delegate->attributedLabelDidSelectLinkWithDateTimeZoneDuration(*this, *link.date(), *link.timeZone(),
                                                                       link.duration());
        return;
      }
      if (link.date() && delegate->responds(S::DidSelectLinkWithDate)) {
        delegate->attributedLabelDidSelectLinkWithDate(*this, *link.date());
        return;
      }
      break;
    case ns::TextCheckingType::TransitInformation:
      if (delegate->responds(S::DidSelectLinkWithTransitInformation)) {
        delegate->attributedLabelDidSelectLinkWithTransitInformation(*this, link.components());
        return;
      }
      break;
    default:
      break;
  }
  if (delegate->responds(S::DidSelectLinkWithTextCheckingResult)) {
    delegate->attributedLabelDidSelectLinkWithTextCheckingResult(*this, link);
  }
}

bool ATLAttributedLabel::canPerformAction(const std::string& action, const std::shared_ptr<ns::Object>&) const {
  // Copy is the only action offered, and it copies the plain text.
  return action == "copy:";
}

void ATLAttributedLabel::copy(const std::shared_ptr<ns::Object>&) { ui::Pasteboard::generalPasteboard()->setString(text()); }

// --- Archiving

void ATLAttributedLabel::encodeWithCoder(ns::KeyedArchiver& coder) const {
  ui::Label::encodeWithCoder(coder);
  // Three optional fields (highlightedShadowColor, truncationTokenString and attributedText) are
  // written only when set, so the decoder checks for each key.
  coder.encodeObject(ns::Value(static_cast<uint64_t>(enabledTextCheckingTypes_)), "enabledTextCheckingTypes");
  ns::Array links;
  for (const auto& link : links_) links.emplace_back(link);
  coder.encodeObject(ns::Value(std::move(links)), "links");
  coder.encodeObject(ns::Value(linkAttributes_), "linkAttributes");
  coder.encodeObject(ns::Value(activeLinkAttributes_), "activeLinkAttributes");
  coder.encodeObject(ns::Value(inactiveLinkAttributes_), "inactiveLinkAttributes");
  coder.encodeDouble(shadowRadius_, "shadowRadius");
  coder.encodeDouble(highlightedShadowRadius_, "highlightedShadowRadius");
  coder.encodeCGSize(ns::Size{highlightedShadowOffset_.width, highlightedShadowOffset_.height}, "highlightedShadowOffset");
  if (highlightedShadowColor_) coder.encodeObject(ui::colorValue(*highlightedShadowColor_), "highlightedShadowColor");
  coder.encodeDouble(kern_, "kern");
  coder.encodeDouble(firstLineIndent_, "firstLineIndent");
  coder.encodeDouble(leading_, "leading");
  coder.encodeDouble(lineHeightMultiple_, "lineHeightMultiple");
  coder.encodeUIEdgeInsets(ns::EdgeInsets{textInsets_.top, textInsets_.left, textInsets_.bottom, textInsets_.right},
                           "textInsets");
  coder.encodeInteger(static_cast<int64_t>(verticalAlignment_), "verticalAlignment");
  if (truncationTokenString_) coder.encodeObject(ns::Value(*truncationTokenString_), "truncationTokenString");
  if (attributedText_) coder.encodeObject(ns::Value(std::const_pointer_cast<ns::AttributedString>(attributedText_)),
                                          "attributedText");
}

bool ATLAttributedLabel::initWithCoder(ns::KeyedUnarchiver& coder) {
  if (!ui::Label::initWithCoder(coder)) return false;
  // Defaults are set first, so any key missing from the archive keeps its default value.
  commonInit();
  auto has = [&](const char* key) { return coder.containsValueForKey(key); };
  if (has("enabledTextCheckingTypes")) setEnabledTextCheckingTypes(coder.decodeObjectForKey("enabledTextCheckingTypes").uint64Value());
  if (has("links")) {
    Links links;
    const ns::Value value = coder.decodeObjectForKey("links");
    if (const ns::Array* array = value.asArray()) {
      for (const auto& value : *array) {
        // Entries that are not text checking results are skipped.
        if (auto link = value.objectAs<ns::TextCheckingResult>()) links.push_back(std::move(link));
      }
    }
    links_ = std::move(links);
  }
  auto attributes = [&](const char* key, ns::Attributes& out) {
    if (!has(key)) return;
    ns::Value value = coder.decodeObjectForKey(key);
    // A value that is not a dictionary leaves the default style.
    if (const ns::Dictionary* dictionary = value.asDictionary()) out = *dictionary;
  };
  attributes("linkAttributes", linkAttributes_);
  attributes("activeLinkAttributes", activeLinkAttributes_);
  attributes("inactiveLinkAttributes", inactiveLinkAttributes_);
  if (has("shadowRadius")) shadowRadius_ = coder.decodeDoubleForKey("shadowRadius");
  if (has("highlightedShadowRadius")) highlightedShadowRadius_ = coder.decodeDoubleForKey("highlightedShadowRadius");
  if (has("highlightedShadowOffset")) {
    ns::Size offset = coder.decodeCGSizeForKey("highlightedShadowOffset");
    highlightedShadowOffset_ = gfx::Size{offset.width, offset.height};
  }
  if (has("highlightedShadowColor")) highlightedShadowColor_ = ui::colorFromValue(coder.decodeObjectForKey("highlightedShadowColor"));
  if (has("kern")) kern_ = coder.decodeDoubleForKey("kern");
  if (has("firstLineIndent")) firstLineIndent_ = coder.decodeDoubleForKey("firstLineIndent");
  if (has("leading")) leading_ = coder.decodeDoubleForKey("leading");
  if (has("lineHeightMultiple")) lineHeightMultiple_ = coder.decodeDoubleForKey("lineHeightMultiple");
  if (has("minimumLineHeight")) minimumLineHeight_ = coder.decodeDoubleForKey("minimumLineHeight");
  if (has("maximumLineHeight")) maximumLineHeight_ = coder.decodeDoubleForKey("maximumLineHeight");
  if (has("textInsets")) {
    ns::EdgeInsets insets = coder.decodeUIEdgeInsetsForKey("textInsets");
    textInsets_ = gfx::EdgeInsets{insets.top, insets.left, insets.bottom, insets.right};
  }
  if (has("verticalAlignment")) {
    int64_t alignment = coder.decodeIntegerForKey("verticalAlignment");
    // A stored 1 means Top and 2 means Bottom; any other value falls back to Center.
    verticalAlignment_ = alignment == 1 ? ATLVerticalAlignment::Top
                         : alignment == 2 ? ATLVerticalAlignment::Bottom
                                          : ATLVerticalAlignment::Center;
  }
  if (has("truncationTokenString")) {
    const ns::Value token = coder.decodeObjectForKey("truncationTokenString");
    if (const std::string* string = token.asString()) truncationTokenString_ = *string;
  }
  if (has("attributedText")) {
    if (auto text = coder.decodeObjectForKey("attributedText").objectAs<ns::AttributedString>()) {
      // setAttributedText is used rather than setText, so the decoded links_ are kept and no
      // detection starts.
      setAttributedText(*text);
      // The plain text goes with it, so that copying the label copies what it shows.
      ui::Label::setText(text->string());
    }
  } else {
    // A label made with a plain text gets the label's attributes.
    std::string plain = text();
    // This runs the full setText path: label attributes, the link attribute scan and detection.
    setText(plain);
  }
  // Answers false when the coder recorded a failure while reading.
  return !coder.failed();
}
