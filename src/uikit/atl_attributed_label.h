// ATLAttributedLabel: a label that draws attributed text through the kit's framesetter and makes
// ranges of it tappable links, reported to an ATLAttributedLabelDelegate by the kind of link.
//
// Links come from three places: the addLink… calls, the system link attribute already in a text
// given to setText, and the data detector for enabledTextCheckingTypes, which searches each new
// text on a global queue and adds what it finds on the main queue, only while the label still
// shows that text. Links are drawn with linkAttributes, with activeLinkAttributes while a finger
// is on one, and with inactiveLinkAttributes while the tint is dimmed. The label also places its
// text by textInsets and verticalAlignment, truncates the last line with a token, shrinks fonts
// to fit, draws shadows, the background boxes and strike-outs of its own attributes, measures
// itself, copies its text to the general pasteboard and archives its settings.
//
// Text changes drop the rendered text and the framesetters; both are rebuilt on the next
// measurement or drawing. Every setText resets the links.
//
// Ownership: held by shared_ptr like every view; the delegate is held weakly. Threads: main
// thread only; the detector's search is the one piece of work that runs elsewhere, and it never
// touches the label (it was handed its text and detector when it was queued). Failure: ranges
// that reach past the text are cut or ignored, a link value that is not a URL adds no link, a
// damaged archive decodes as nil.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "platform/graphics/context.h"
#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/text/data_detector.h"
#include "platform/text/text_checking_result.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/label.h"

class ATLAttributedLabel;

// The label's own attribute names, read when drawing.
inline constexpr const char* kATLBackgroundFillColorAttributeName = "ATLBackgroundFillColor";
inline constexpr const char* kATLBackgroundStrokeColorAttributeName = "ATLBackgroundStrokeColor";
inline constexpr const char* kATLBackgroundLineWidthAttributeName = "ATLBackgroundLineWidth";
inline constexpr const char* kATLBackgroundCornerRadiusAttributeName = "ATLBackgroundCornerRadius";
// An edge-insets value: the text "{top, left, bottom, right}" (see ATLEdgeInsetsValue).
inline constexpr const char* kATLBackgroundFillPaddingAttributeName = "ATLBackgroundFillPadding";
inline constexpr const char* kATLStrikeOutAttributeName = "ATLStrikeOutAttribute";

ns::Value ATLEdgeInsetsValue(const gfx::EdgeInsets& insets);
// Zero insets for a value that is not the text form of four numbers.
gfx::EdgeInsets ATLEdgeInsetsFromValue(const ns::Value& value);

enum class ATLVerticalAlignment : int32_t { Center = 0, Top = 1, Bottom = 2 };

// The platform's tint adjustment modes. The view stand-in keeps none, so the label keeps its own
// and dims its links when it is set to Dimmed.
enum class ATLTintAdjustmentMode : int32_t { Automatic = 0, Normal = 1, Dimmed = 2 };

// Told about taps that end on a link. Every method is optional: the label calls the method for
// the link's kind only when responds() says it is implemented, and otherwise
// attributedLabelDidSelectLinkWithTextCheckingResult (when that one is).
class ATLAttributedLabelDelegate {
 public:
  enum class Selector {
    DidSelectLinkWithURL,
    DidSelectLinkWithAddress,
    DidSelectLinkWithPhoneNumber,
    DidSelectLinkWithDate,
    DidSelectLinkWithDateTimeZoneDuration,
    DidSelectLinkWithTransitInformation,
    DidSelectLinkWithTextCheckingResult,
  };

  virtual ~ATLAttributedLabelDelegate() = default;
  virtual bool responds(Selector /*selector*/) const { return false; }

  virtual void attributedLabelDidSelectLinkWithURL(ATLAttributedLabel& /*label*/, const ns::URL& /*url*/) {}
  virtual void attributedLabelDidSelectLinkWithAddress(ATLAttributedLabel& /*label*/,
                                                       const ns::Dictionary& /*addressComponents*/) {}
  virtual void attributedLabelDidSelectLinkWithPhoneNumber(ATLAttributedLabel& /*label*/,
                                                           const std::string& /*phoneNumber*/) {}
  virtual void attributedLabelDidSelectLinkWithDate(ATLAttributedLabel& /*label*/, ns::Date /*date*/) {}
  virtual void attributedLabelDidSelectLinkWithDateTimeZoneDuration(ATLAttributedLabel& /*label*/, ns::Date /*date*/,
                                                                    const std::string& /*timeZone*/,
                                                                    double /*duration*/) {}
  virtual void attributedLabelDidSelectLinkWithTransitInformation(ATLAttributedLabel& /*label*/,
                                                                  const ns::Dictionary& /*components*/) {}
  virtual void attributedLabelDidSelectLinkWithTextCheckingResult(ATLAttributedLabel& /*label*/,
                                                                  const ns::TextCheckingResult& /*result*/) {}
};

class ATLAttributedLabel : public ui::Label {
  NS_DECLARE_CLASS(ATLAttributedLabel)
 public:
  using TextPtr = std::shared_ptr<const ns::AttributedString>;
  using Links = std::vector<ns::TextCheckingResultPtr>;
  using ConfigureBlock = std::function<ns::MutableAttributedString(ns::MutableAttributedString)>;

  ATLAttributedLabel();
  explicit ATLAttributedLabel(const gfx::Rect& frame);
  ~ATLAttributedLabel() override;

  // --- Delegate and links
  std::shared_ptr<ATLAttributedLabelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ATLAttributedLabelDelegate>& delegate) { delegate_ = delegate; }

  ns::TextCheckingTypes enabledTextCheckingTypes() const { return enabledTextCheckingTypes_; }
  // Builds dataDetector for the mask (none for 0, or for a mask the detector refuses).
  void setEnabledTextCheckingTypes(ns::TextCheckingTypes types);
  ns::TextCheckingTypes dataDetectorTypes() const { return enabledTextCheckingTypes_; }
  void setDataDetectorTypes(ns::TextCheckingTypes types) { setEnabledTextCheckingTypes(types); }
  const ns::DataDetectorPtr& dataDetector() const { return dataDetector_; }
  void setDataDetector(ns::DataDetectorPtr detector) { dataDetector_ = std::move(detector); }

  // In the order added.
  const Links& links() const { return links_; }
  const ns::Attributes& linkAttributes() const { return linkAttributes_; }
  void setLinkAttributes(ns::Attributes attributes) { linkAttributes_ = std::move(attributes); }
  const ns::Attributes& activeLinkAttributes() const { return activeLinkAttributes_; }
  void setActiveLinkAttributes(ns::Attributes attributes) { activeLinkAttributes_ = std::move(attributes); }
  const ns::Attributes& inactiveLinkAttributes() const { return inactiveLinkAttributes_; }
  void setInactiveLinkAttributes(ns::Attributes attributes) { inactiveLinkAttributes_ = std::move(attributes); }

  void addLinkToURL(const ns::URL& url, ns::Range range);
  void addLinkToAddress(const ns::Dictionary& addressComponents, ns::Range range);
  void addLinkToPhoneNumber(const std::string& phoneNumber, ns::Range range);
  void addLinkToDate(ns::Date date, ns::Range range);
  void addLinkToDate(ns::Date date, const std::string& timeZone, double duration, ns::Range range);
  void addLinkToTransitInformation(const ns::Dictionary& components, ns::Range range);
  // With linkAttributes.
  void addLinkWithTextCheckingResult(const ns::TextCheckingResultPtr& result);
  void addLinkWithTextCheckingResult(const ns::TextCheckingResultPtr& result, const ns::Attributes& attributes);
  // Empty attributes leave the text as it is.
  void addLinksWithTextCheckingResults(const Links& results, const ns::Attributes& attributes);

  // The most recently added link whose range holds index, or nullptr.
  ns::TextCheckingResultPtr linkAtCharacterIndex(size_t index) const;
  ns::TextCheckingResultPtr linkAtPoint(gfx::Point point) const;
  // The index of the character under point (view coordinates), or ns::utf16::kNotFound outside
  // the text.
  size_t characterIndexAtPoint(gfx::Point point) const;

  const ns::TextCheckingResultPtr& activeLink() const { return activeLink_; }
  // Shows activeLinkAttributes over the link's range at once; nullptr puts the text back.
  void setActiveLink(ns::TextCheckingResultPtr link);

  // --- Text
  // A plain text takes the label's attributes (NSAttributedStringAttributesFromLabel).
  void setText(std::string text) override;
  // Resets the links, starts detection, adds the text's own link attributes as links.
  void setText(const ns::AttributedString& text);
  void setText(std::string text, const ConfigureBlock& block);
  void setText(const ns::AttributedString& text, const ConfigureBlock& block);

  const TextPtr& attributedText() const { return attributedText_; }
  // Keeps a copy when it differs from the current text.
  void setAttributedText(const TextPtr& text);
  void setAttributedText(const ns::AttributedString& text);
  const TextPtr& inactiveAttributedText() const { return inactiveAttributedText_; }
  // The text as drawn: ranges marked to take the context's colour get the label's text colour.
  TextPtr renderedAttributedText() const;
  // The framesetter over renderedAttributedText, rebuilt when the text changed.
  std::shared_ptr<const ui::Framesetter> framesetter() const;

  // --- Appearance
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius) { shadowRadius_ = radius; }
  double highlightedShadowRadius() const { return highlightedShadowRadius_; }
  void setHighlightedShadowRadius(double radius) { highlightedShadowRadius_ = radius; }
  gfx::Size highlightedShadowOffset() const { return highlightedShadowOffset_; }
  void setHighlightedShadowOffset(gfx::Size offset) { highlightedShadowOffset_ = offset; }
  const std::optional<gfx::Color>& highlightedShadowColor() const { return highlightedShadowColor_; }
  void setHighlightedShadowColor(std::optional<gfx::Color> color) { highlightedShadowColor_ = std::move(color); }

  double kern() const { return kern_; }
  void setKern(double kern) { kern_ = kern; }
  double firstLineIndent() const { return firstLineIndent_; }
  void setFirstLineIndent(double indent) { firstLineIndent_ = indent; }
  double leading() const { return leading_; }
  void setLeading(double leading) { leading_ = leading; }
  // 0: the font's line height.
  double minimumLineHeight() const { return minimumLineHeight_; }
  void setMinimumLineHeight(double height) { minimumLineHeight_ = height; }
  double maximumLineHeight() const { return maximumLineHeight_; }
  void setMaximumLineHeight(double height) { maximumLineHeight_ = height; }
  double lineHeightMultiple() const { return lineHeightMultiple_; }
  void setLineHeightMultiple(double multiple) { lineHeightMultiple_ = multiple; }

  gfx::EdgeInsets textInsets() const { return textInsets_; }
  void setTextInsets(gfx::EdgeInsets insets);
  ATLVerticalAlignment verticalAlignment() const { return verticalAlignment_; }
  void setVerticalAlignment(ATLVerticalAlignment alignment);

  // nullopt: "…".
  const std::optional<std::string>& truncationTokenString() const { return truncationTokenString_; }
  void setTruncationTokenString(std::optional<std::string> token);
  // nullopt: the attributes of the text where the line is cut.
  const std::optional<ns::Attributes>& truncationTokenStringAttributes() const { return truncationTokenAttributes_; }
  void setTruncationTokenStringAttributes(std::optional<ns::Attributes> attributes);

  void setTextColor(const gfx::Color& color) override;
  void setHighlighted(bool highlighted) override;

  ATLTintAdjustmentMode tintAdjustmentMode() const { return tintAdjustmentMode_; }
  // Calls tintColorDidChange when the mode changes.
  void setTintAdjustmentMode(ATLTintAdjustmentMode mode);
  // Swaps linkAttributes and inactiveLinkAttributes on every link by the tint adjustment mode.
  virtual void tintColorDidChange();

  // --- Measuring and drawing (atl_attributed_label_layout.cpp)
  gfx::Rect textRectForBounds(const gfx::Rect& bounds, int64_t numberOfLines) const override;
  // rect is the label's bounds; the text goes where textRectForBounds puts it.
  void drawTextInRect(const gfx::Rect& rect) override;
  void drawRect(const gfx::Rect& rect) override;
  gfx::Size sizeThatFits(gfx::Size size) const override;
  gfx::Size intrinsicContentSize() const;
  static gfx::Size sizeThatFitsAttributedString(const ns::AttributedString* text, gfx::Size size,
                                                int64_t numberOfLines);

  // --- Events
  // The label itself when a link lies under point.
  ui::ViewPtr hitTest(gfx::Point point) override;
  void touchesBegan(const std::vector<ui::Touch>& touches) override;
  void touchesMoved(const std::vector<ui::Touch>& touches) override;
  void touchesEnded(const std::vector<ui::Touch>& touches) override;
  void touchesCancelled(const std::vector<ui::Touch>& touches) override;

  bool canBecomeFirstResponder() const override { return true; }
  // Only "copy:".
  bool canPerformAction(const std::string& action, const std::shared_ptr<ns::Object>& sender) const;
  // Puts the plain text on the general pasteboard.
  void copy(const std::shared_ptr<ns::Object>& sender);

  // --- Archiving: the properties under their own names.
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  struct Shadow {
    gfx::Size offset;
    gfx::Color color;
  };

  void commonInit();
  bool hasText() const;
  void setNeedsFramesetter();
  void reportLink(const ns::TextCheckingResult& link);
  void detectLinks(const TextPtr& text);
  // With mutex_ held.
  TextPtr renderedLocked() const;
  std::shared_ptr<const ui::Framesetter> framesetterLocked() const;
  // The framesetter over a copy of the rendered text in color, kept until the text changes.
  std::shared_ptr<const ui::Framesetter> highlightFramesetter(const gfx::Color& color) const;
  // Draws the lines of framesetter in textRect (its left edge moved to left), with the label's
  // truncation, backgrounds and strike-outs.
  void drawFramesetter(gfx::Context& context, const ui::Framesetter& framesetter, const gfx::Rect& textRect,
                       double left, const std::optional<Shadow>& shadow) const;

  std::weak_ptr<ATLAttributedLabelDelegate> delegate_;
  ns::TextCheckingTypes enabledTextCheckingTypes_ = 0;
  Links links_;
  ns::Attributes linkAttributes_;
  ns::Attributes activeLinkAttributes_;
  ns::Attributes inactiveLinkAttributes_;
  double shadowRadius_ = 0;
  double highlightedShadowRadius_ = 0;
  gfx::Size highlightedShadowOffset_{0, 0};
  std::optional<gfx::Color> highlightedShadowColor_;
  double kern_ = 0;
  double firstLineIndent_ = 0;
  double leading_ = 0;
  double minimumLineHeight_ = 0;
  double maximumLineHeight_ = 0;
  double lineHeightMultiple_ = 1.0;
  gfx::EdgeInsets textInsets_;
  ATLVerticalAlignment verticalAlignment_ = ATLVerticalAlignment::Center;
  std::optional<std::string> truncationTokenString_;
  std::optional<ns::Attributes> truncationTokenAttributes_;
  TextPtr attributedText_;
  TextPtr inactiveAttributedText_;
  ns::DataDetectorPtr dataDetector_;
  ns::TextCheckingResultPtr activeLink_;
  ATLTintAdjustmentMode tintAdjustmentMode_ = ATLTintAdjustmentMode::Automatic;

  // Built on demand from attributedText_; guarded by mutex_ so measuring stays consistent.
  mutable std::mutex mutex_;
  mutable TextPtr renderedAttributedText_;
  mutable std::shared_ptr<const ui::Framesetter> framesetter_;
  mutable std::shared_ptr<const ui::Framesetter> highlightFramesetter_;
  mutable gfx::Color highlightColor_;
  mutable bool needsFramesetter_ = true;
};

// The size text needs within size.width, at most numberOfLines lines (0: no limit; 1: one line of
// any width), rounded up.
gfx::Size CTFramesetterSuggestFrameSizeForAttributedStringWithConstraints(const ui::Framesetter& framesetter,
                                                                          const ns::AttributedString& text,
                                                                          gfx::Size size, int64_t numberOfLines);

// The attributes a plain text takes from the label: font, colour, kern and a paragraph style of
// the label's alignment, line heights, indent and line break mode.
ns::Attributes NSAttributedStringAttributesFromLabel(const ATLAttributedLabel& label);
