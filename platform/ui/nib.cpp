/*
 * Turns a nib, a JSON text of the form {"objects": [...]} listing view descriptions, into live
 * views. JsonReader parses the text into an ns::Value tree, cached per process by text when read
 * from a bundle. Builder then makes each view from its "class", applies its frame, subviews and
 * properties through the setter table, and records outlets and actions. Only when the whole
 * document has built without a fault are the connections made to the owner and awakeFromNib sent,
 * in that order. One Fault carries the first error through parser, typed reads and builder; after
 * it later steps do nothing, and the load answers no objects and an error.
 */
#include "platform/ui/nib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <cctype>

#include "platform/foundation/log.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/image.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/page_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/web_view.h"

namespace ui {

namespace {

// Far larger than any hand-written view tree; keeps a damaged file from being read whole.
constexpr size_t kMaxNibBytes = 1 << 20;
// One bound for both JSON nesting and view nesting, keeping both recursions bounded. Each view
// level adds an object and a "subviews" array, so a view 31 levels down already sits at JSON depth
// 64.
constexpr int kMaxDepth = 64;

// Where a load stops: the first fault found; every step after it does nothing.
struct Fault {
  std::string message;
  // Returns false so that "return fault(...)" answers false, or 0 as a number, from the typed
  // reads.
  bool operator()(std::string text) {
    if (message.empty()) message = std::move(text);
    return false;
  }
  explicit operator bool() const { return !message.empty(); }
};

// The nib's JSON: the strict grammar (RFC 8259), nothing more, because nibs are our own files and a
// typo should stop the load rather than be guessed around.
class JsonReader {
 public:
  JsonReader(std::string_view text, Fault& fault) : text_(text), fault_(fault) {}

  ns::Value document() {
    ns::Value value = parse(0);
    skipSpace();
    // The whole text must be one value with only whitespace after it; on a fault the partial tree
    // is dropped.
    if (!fault_ && pos_ != text_.size()) failHere("text after the document");
    return fault_ ? ns::Value() : value;
  }

 private:
  ns::Value failHere(const std::string& what) {
    // Example message: "expected ':' at byte 12". Moving pos_ to the end makes every later consume
    // fail and every loop stop.
    fault_(what + " at byte " + std::to_string(pos_));
    pos_ = text_.size();
    return {};
  }

  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
  }

  bool consume(std::string_view word) {
    // substr clamps at the end of the text, so a short remainder simply fails to match. It matches
    // a prefix only: "trueish" takes "true", and the rest then faults.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  ns::Value parse(int depth) {
    if (fault_) return {};
    if (depth > kMaxDepth) return failHere("nesting too deep");
    skipSpace();
    if (pos_ >= text_.size()) return failHere("unexpected end");
    char c = text_[pos_];
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') return string();
    if (consume("true")) return ns::Value(true);
    if (consume("false")) return ns::Value(false);
    if (consume("null")) return ns::Value::null();
    // Anything not starting an object, array, string or literal is read as a number, which faults
    // if it is not one.
    return number();
  }

  ns::Value object(int depth) {
    ++pos_;
    ns::Dictionary dictionary;
    skipSpace();
    if (consume("}")) return ns::Value(std::move(dictionary));
    while (!fault_) {
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return failHere("expected a key");
      ns::Value key = string();
      skipSpace();
      if (!consume(":")) return failHere("expected ':'");
      ns::Value value = parse(depth + 1);
      // A repeated key in one object faults rather than letting either value win.
      if (dictionary.contains(key)) return failHere("key \"" + key.stringValue() + "\" given twice");
      dictionary.set(std::move(key), std::move(value));
      skipSpace();
      if (consume("}")) return ns::Value(std::move(dictionary));
      if (!consume(",")) return failHere("expected ',' or '}'");
    }
    return {};
  }

  ns::Value array(int depth) {
    ++pos_;
    ns::Array items;
    skipSpace();
    if (consume("]")) return ns::Value(std::move(items));
    while (!fault_) {
      items.push_back(parse(depth + 1));
      skipSpace();
      if (consume("]")) return ns::Value(std::move(items));
      if (!consume(",")) return failHere("expected ',' or ']'");
    }
    return {};
  }

  // One \u escape's four digits, or -1.
  long hex4() {
    // Example: "00e9" answers 233 and moves past the digits; fewer than four hex digits leave pos_
    // unmoved and answer -1.
    if (text_.size() - pos_ < 4) return -1;
    long v = 0;
    for (size_t i = 0; i < 4; ++i) {
      char h = text_[pos_ + i];
      if (!std::isxdigit(static_cast<unsigned char>(h))) return -1;
      // h | 0x20 lowercases A to F, so 'B' and 'b' both count 11.
      v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    pos_ += 4;
    return v;
  }

  ns::Value string() {
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) return failHere("unterminated string");
      char c = text_[pos_++];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) return failHere("control character in a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return failHere("unterminated string");
      char e = text_[pos_++];
      // Pairs of escape letter and the character it stands for. Only a hit at an even index is a
      // letter, so a character that matches a replacement fails as a bad escape.
      static constexpr std::string_view kEscapes = "\"\"\\\\//b\bf\fn\nr\rt\t";
      size_t at = e == 'u' ? std::string_view::npos : kEscapes.find(e);
      if (at != std::string_view::npos && at % 2 == 0) {
        out.push_back(kEscapes[at + 1]);
        continue;
      }
      if (e != 'u') return failHere("bad escape");
      long cp = hex4();
      if (cp < 0) return failHere("bad \\u escape");
      if (ns::utf16::isHighSurrogate(static_cast<char16_t>(cp))) {
        long low = consume("\\u") ? hex4() : -1;
        if (low < 0 || !ns::utf16::isLowSurrogate(static_cast<char16_t>(low))) return failHere("unpaired surrogate");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      } else if (ns::utf16::isLowSurrogate(static_cast<char16_t>(cp))) {
        return failHere("unpaired surrogate");
      }
      ns::utf16::appendUtf8(out, static_cast<char32_t>(cp));
    }
    // Unescaped bytes are copied through as they are, so UTF-8 validity is checked once on the
    // finished string.
    if (!ns::utf16::isValidUtf8(out)) return failHere("a string that is not UTF-8");
    return ns::Value(std::move(out));
  }

  ns::Value number() {
    size_t start = pos_;
    auto digits = [&] {
      size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    // Grammar: optional minus, digits, optional fraction, optional exponent with sign; a leading
    // plus is not a number.
    consume("-");
    if (!digits()) return failHere("expected a value");
    bool integral = true;
    if (consume(".")) {
      integral = false;
      if (!digits()) return failHere("bad number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (!consume("+")) consume("-");
      if (!digits()) return failHere("bad number");
    }
    std::string literal(text_.substr(start, pos_ - start));
    // The literal is copied because a string_view need not end in NUL, which strtod needs.
    double value = std::strtod(literal.c_str(), nullptr);
    // Example: 1e400 overflows to infinity and faults.
    if (!std::isfinite(value)) return failHere("number out of range");
    // Integral literals below 9e15 become int64 so tags and counts stay exact: "42" is an integer,
    // while "42.0" and "4e1" are doubles.
    if (integral && std::fabs(value) < 9.0e15) return ns::Value(static_cast<int64_t>(value));
    return ns::Value(value);
  }

  std::string_view text_;
  Fault& fault_;
  size_t pos_ = 0;
};

// --- Typed reads of one view's description; each names the key in its fault and answers a
// harmless value after one.

double numberOf(const ns::Value& v, const std::string& key, Fault& fault) {
  // true and false are never taken as numbers, whatever isNumber says of them.
  if (v.isBool() || !v.isNumber()) return fault("\"" + key + "\" must be a number");
  return v.doubleValue();
}

bool boolOf(const ns::Value& v, const std::string& key, Fault& fault) {
  if (!v.isBool()) return fault("\"" + key + "\" must be true or false");
  return v.boolValue();
}

std::string stringOf(const ns::Value& v, const std::string& key, Fault& fault) {
  if (!v.isString()) fault("\"" + key + "\" must be a string");
  return v.stringValue();
}

gfx::Color colorOf(const ns::Value& v, const std::string& key, Fault& fault) {
  std::string text = stringOf(v, key, fault);
  // Alpha defaults to 255, so the seven-character form is opaque.
  double parts[4] = {0, 0, 0, 255};
  bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#';
  for (size_t i = 1, n = 0; ok && i < text.size(); i += 2, ++n) {
    char* end = nullptr;
    std::string pair = text.substr(i, 2);
    parts[n] = static_cast<double>(std::strtol(pair.c_str(), &end, 16));
    // strtol alone would accept a leading sign or space, as in "+F"; requiring a hex digit first
    // and exactly two consumed characters keeps each pair two hex digits.
    ok = end == pair.c_str() + 2 && std::isxdigit(static_cast<unsigned char>(pair[0]));
  }
  if (!ok) fault("\"" + key + "\" must be #RRGGBB or #RRGGBBAA");
  // Example: "#FF8000" gives 255, 128, 0, 255, so rgba(1, about 0.502, 0, 1).
  return gfx::Color::rgba(parts[0] / 255, parts[1] / 255, parts[2] / 255, parts[3] / 255);
}

Font fontOf(const ns::Value& v, const std::string& key, Fault& fault) {
  const ns::Dictionary* d = v.asDictionary();
  // Exactly the two keys, no others.
  if (!d || d->size() != 2 || !d->contains("name") || !d->contains("size")) {
    fault("\"" + key + "\" must be {\"name\", \"size\"}");
    return Font();
  }
  return Font::fontWithName(stringOf(d->get("name"), key + ".name", fault), numberOf(d->get("size"), key + ".size", fault));
}

TextAlignment alignmentOf(const ns::Value& v, const std::string& key, Fault& fault) {
  double a = numberOf(v, key, fault);
  // A whole number 0 to 4; 1.5 or 5 faults, and the value falls back to 0.
  if (a < 0 || a > 4 || a != std::floor(a)) {
    fault("\"" + key + "\" must be 0 to 4");
    a = 0;
  }
  return static_cast<TextAlignment>(static_cast<int>(a));
}

gfx::Rect frameOf(const ns::Value& v, Fault& fault) {
  const ns::Array* a = v.asArray();
  // Exactly four numbers: x, y, width, height.
  if (!a || a->size() != 4) {
    fault("\"frame\" must be [x, y, width, height]");
    return {};
  }
  return gfx::Rect(numberOf((*a)[0], "frame", fault), numberOf((*a)[1], "frame", fault),
                   numberOf((*a)[2], "frame", fault), numberOf((*a)[3], "frame", fault));
}

const std::map<std::string, unsigned>& controlEvents() {
  // Built on first call; maps the names a nib's "actions" may use to control event bits.
  static const std::map<std::string, unsigned> events = {
      {"touchDown", UIControlEventTouchDown},
      {"touchUpInside", UIControlEventTouchUpInside},
      {"touchUpOutside", UIControlEventTouchUpOutside},
      {"valueChanged", UIControlEventValueChanged},
      {"editingDidBegin", UIControlEventEditingDidBegin},
      {"editingChanged", UIControlEventEditingChanged},
      {"editingDidEnd", UIControlEventEditingDidEnd},
      {"editingDidEndOnExit", UIControlEventEditingDidEndOnExit},
  };
  return events;
}

// The properties each kind of view takes; a key that no kind of the view takes fails the load.
// A setter answers whether the view is of its kind.
using Setter = std::function<bool(View& view, const ns::Value& value, const std::string& key, Fault& fault)>;

template <class T>
Setter on(void (*set)(T&, const ns::Value&, const std::string&, Fault&)) {
  // The value is applied only when the view is a T or a subclass of it; the answer lets the caller
  // try the key's next setter.
  return [set](View& view, const ns::Value& value, const std::string& key, Fault& fault) {
    T* typed = dynamic_cast<T*>(&view);
    if (typed) set(*typed, value, key, fault);
    return typed != nullptr;
  };
}

const std::multimap<std::string, Setter>& setters() {
  using V = const ns::Value&;
  using K = const std::string&;
  using F = Fault&;
  // Keys with several entries, such as "text", are tried in turn until one matches the view's
  // kind. For a TextField the Label and TextView setters answer false and the TextField one
  // applies the value.
  static const std::multimap<std::string, Setter> table = {
      {"tag", on<View>([](View& v, V x, K k, F f) { v.setTag(static_cast<int64_t>(numberOf(x, k, f))); })},
      {"hidden", on<View>([](View& v, V x, K k, F f) { v.setHidden(boolOf(x, k, f)); })},
      {"alpha", on<View>([](View& v, V x, K k, F f) { v.setAlpha(numberOf(x, k, f)); })},
      {"backgroundColor", on<View>([](View& v, V x, K k, F f) { v.setBackgroundColor(colorOf(x, k, f)); })},
      {"clipsToBounds", on<View>([](View& v, V x, K k, F f) { v.setClipsToBounds(boolOf(x, k, f)); })},
      {"userInteractionEnabled", on<View>([](View& v, V x, K k, F f) { v.setUserInteractionEnabled(boolOf(x, k, f)); })},
      {"autoresizingMask",
       on<View>([](View& v, V x, K k, F f) { v.setAutoresizingMask(static_cast<unsigned>(numberOf(x, k, f))); })},
      {"accessibilityLabel", on<View>([](View& v, V x, K k, F f) { v.setAccessibilityLabel(stringOf(x, k, f)); })},
      {"accessibilityIdentifier", on<View>([](View& v, V x, K k, F f) { v.setAccessibilityIdentifier(stringOf(x, k, f)); })},
      {"text", on<Label>([](Label& v, V x, K k, F f) { v.setText(stringOf(x, k, f)); })},
      {"text", on<TextView>([](TextView& v, V x, K k, F f) { v.setText(stringOf(x, k, f)); })},
      {"text", on<TextField>([](TextField& v, V x, K k, F f) { v.setText(stringOf(x, k, f)); })},
      {"font", on<Label>([](Label& v, V x, K k, F f) { v.setFont(fontOf(x, k, f)); })},
      {"font", on<TextView>([](TextView& v, V x, K k, F f) { v.setFont(fontOf(x, k, f)); })},
      {"font", on<TextField>([](TextField& v, V x, K k, F f) { v.setFont(fontOf(x, k, f)); })},
      {"textColor", on<Label>([](Label& v, V x, K k, F f) { v.setTextColor(colorOf(x, k, f)); })},
      {"textColor", on<TextView>([](TextView& v, V x, K k, F f) { v.setTextColor(colorOf(x, k, f)); })},
      {"textColor", on<TextField>([](TextField& v, V x, K k, F f) { v.setTextColor(colorOf(x, k, f)); })},
      {"textAlignment", on<Label>([](Label& v, V x, K k, F f) { v.setTextAlignment(alignmentOf(x, k, f)); })},
      {"textAlignment", on<TextView>([](TextView& v, V x, K k, F f) { v.setTextAlignment(alignmentOf(x, k, f)); })},
      {"textAlignment", on<TextField>([](TextField& v, V x, K k, F f) { v.setTextAlignment(alignmentOf(x, k, f)); })},
      {"numberOfLines",
       on<Label>([](Label& v, V x, K k, F f) { v.setNumberOfLines(static_cast<int64_t>(numberOf(x, k, f))); })},
      {"editable", on<TextView>([](TextView& v, V x, K k, F f) { v.setEditable(boolOf(x, k, f)); })},
      {"placeholder", on<TextField>([](TextField& v, V x, K k, F f) { v.setPlaceholder(stringOf(x, k, f)); })},
      {"title", on<Button>([](Button& v, V x, K k, F f) { v.setTitle(stringOf(x, k, f), UIControlStateNormal); })},
      {"titleColor", on<Button>([](Button& v, V x, K k, F f) { v.setTitleColor(colorOf(x, k, f), UIControlStateNormal); })},
      {"image", on<ImageView>([](ImageView& v, V x, K k, F f) {
         std::string name = stringOf(x, k, f);
         // After a fault in the name the picture lookup is skipped; a missing picture faults with
         // its name.
         auto image = f ? nullptr : gfx::Image::imageNamed(name);
         if (!image) f("no picture named \"" + name + "\"");
         v.setImage(std::move(image));
       })},
  };
  return table;
}

// A class is findable by name only once its staticClass() has run. Every view class of the
// platform that a nib may name is registered here, before any nib is read, so that what a nib can
// name does not depend on which code happened to run earlier in the process.
void registerKitClasses() {
  // A function-local static runs the registration once, even with loads on several threads.
  static const bool once = [] {
    for (const ns::Class* cls :
         {&View::staticClass(), &Control::staticClass(), &Label::staticClass(), &Button::staticClass(),
          &ImageView::staticClass(), &TextField::staticClass(), &TextView::staticClass(), &ScrollView::staticClass(),
          &TableView::staticClass(), &TableViewCell::staticClass(), &WebView::staticClass(), &PageControl::staticClass(),
          &BannerView::staticClass(), &ActivityIndicatorView::staticClass(), &SearchBar::staticClass(),
          &NavigationBar::staticClass()})
      (void)cls;
    return true;
  }();
  (void)once;
}

// An outlet (events 0) or a control action whose events hold the event bits; selector is the
// outlet name or the action's selector.
struct Connection {
  std::shared_ptr<View> view;
  std::string selector;
  bool isOutlet;
  unsigned events;
};

class Builder {
 public:
  Builder(std::shared_ptr<ns::Object> owner, Fault& fault) : owner_(std::move(owner)), fault_(fault) {}

  std::shared_ptr<View> build(const ns::Value& description, int depth) {
    if (depth > kMaxDepth) return fail("views nested too deep");
    const ns::Dictionary* d = description.asDictionary();
    if (!d) return fail("a view must be an object");
    std::string className = stringOf(d->get("class"), "class", fault_);
    // The class is looked up only when "class" was read as a string.
    const ns::Class* cls = fault_ ? nullptr : ns::Class::named(className);
    if (!cls) return fail("unknown class \"" + className + "\"");
    if (!cls->isSubclassOf(View::staticClass())) return fail("\"" + className + "\" is not a view");
    auto view = std::dynamic_pointer_cast<View>(cls->create());
    if (!view) return fail("\"" + className + "\" cannot be made");
    // built_ holds every view in the order made, each parent before its subviews, which is the
    // order awakeFromNib follows.
    built_.push_back(view);
    // Each key is handled in turn, and the build stops at the first fault.
    for (const auto& [k, value] : *d) {
      const std::string& key = k.stringValue();
      if (key == "class") continue;
      if (key == "frame") {
        view->setFrame(frameOf(value, fault_));
      } else if (key == "subviews") {
        const ns::Array* subviews = value.asArray();
        if (!subviews) return fail("\"subviews\" must be an array");
        for (const ns::Value& sub : *subviews) {
          auto subview = build(sub, depth + 1);
          // A failing subview ends the whole build; its parent is not returned.
          if (!subview) return nullptr;
          view->addSubview(subview);
        }
      } else if (key == "outlet") {
        connections_.push_back({view, stringOf(value, key, fault_), true, 0});
      } else if (key == "actions") {
        actions(view, value);
      } else {
        bool taken = false;
        auto [first, last] = setters().equal_range(key);
        // The first setter whose kind fits the view takes the key.
        for (auto it = first; it != last && !taken; ++it) taken = it->second(*view, value, key, fault_);
        // A key that no setter of this view's kind takes, even one valid for other classes, fails
        // the load.
        if (!taken) return fail("\"" + className + "\" takes no \"" + key + "\"");
      }
      if (fault_) return nullptr;
    }
    return view;
  }

  void connect() {
    for (const Connection& c : connections_) {
      std::string selector = c.selector;
      if (c.isOutlet && !selector.empty()) {
        // Example: outlet "titleLabel" becomes the selector "setTitleLabel:".
        selector[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(selector[0])));
        selector = "set" + selector + ":";
      }
      // A connection the owner cannot answer, or any connection without an owner, is logged and
      // skipped; the load still succeeds.
      if (!owner_ || !owner_->respondsTo(selector)) {
        ns::log("Nib: the owner does not answer " + selector + "; connection skipped");
        continue;
      }
      if (c.isOutlet) {
        owner_->perform(selector, {ns::Value(c.view)});
        continue;
      }
      auto control = std::dynamic_pointer_cast<Control>(c.view);
      // The handler holds the owner weakly, so the control does not keep it alive; once the owner
      // is gone, events do nothing.
      std::weak_ptr<ns::Object> owner = owner_;
      control->addTarget(owner_.get(),
                         [owner, selector](Control& sender) {
                           if (auto o = owner.lock()) o->perform(selector, {ns::Value(sender.shared_from_this())});
                         },
                         c.events);
    }
  }

  void awake() {
    for (const auto& view : built_) {
      // Runs only after every connection is made.
      if (view->respondsTo("awakeFromNib")) view->perform("awakeFromNib");
    }
  }

 private:
  std::shared_ptr<View> fail(std::string message) {
    fault_(std::move(message));
    return nullptr;
  }

  void actions(const std::shared_ptr<View>& view, const ns::Value& value) {
    // "return (void)fault_(...)" records the fault and leaves; build checks the fault after the
    // key.
    if (!std::dynamic_pointer_cast<Control>(view)) return (void)fault_("only controls take \"actions\"");
    const ns::Dictionary* d = value.asDictionary();
    if (!d) return (void)fault_("\"actions\" must map events to selectors");
    for (const auto& [event, selector] : *d) {
      auto it = controlEvents().find(event.stringValue());
      // One unknown event name fails the load; each known one adds a connection with its event
      // bits.
      if (it == controlEvents().end()) return (void)fault_("unknown control event \"" + event.stringValue() + "\"");
      connections_.push_back({view, stringOf(selector, "actions", fault_), false, it->second});
    }
  }

  std::shared_ptr<ns::Object> owner_;
  Fault& fault_;
  std::vector<std::shared_ptr<View>> built_;
  std::vector<Connection> connections_;
};

ns::ErrorPtr nibError(const std::string& message) {
  return ns::Error::make(kNibLoadingErrorDomain, 1, ns::Dictionary{{ns::kLocalizedDescriptionKey, message}});
}

// Builds the nib from its parsed document (nil when the text did not parse, with the fault set).
Nib::Objects instantiateDocument(const ns::Value& document, Fault& fault, const std::shared_ptr<ns::Object>& owner,
                                 ns::ErrorPtr* error) {
  registerKitClasses();
  Nib::Objects objects;
  Builder builder(owner, fault);
  const ns::Dictionary* root = document.asDictionary();
  // The root must be an object with exactly one key, "objects", holding an array.
  if (!fault && (!root || root->size() != 1 || !root->get("objects").isArray())) fault("a nib is {\"objects\": [...]}");
  if (!fault) {
    const ns::Value& list = *root->find("objects");
    for (const ns::Value& description : *list.asArray()) {
      auto view = builder.build(description, 0);
      // A null view means the fault is set; the loop stops there.
      if (!view) break;
      objects.push_back(view);
    }
  }
  if (fault) {
    if (error) *error = nibError(fault.message);
    // On any fault no objects are returned, not even those built before it, and no connection or
    // awake has run.
    return {};
  }
  builder.connect();
  builder.awake();
  return objects;
}

ns::Value parseNib(std::string_view json, Fault& fault) {
  // Checked before parsing, so an oversized text is never scanned.
  if (json.size() > kMaxNibBytes) {
    fault("the nib is too large");
    return {};
  }
  return JsonReader(json, fault).document();
}

// The same layout is asked for by every cell and every screen of its kind, so a bundle's nib is
// parsed once per process. Keyed by the file's text: a file that changes is parsed anew. Nibs
// that fail are not kept (they are not asked for again), and the count is bounded so that a
// process that writes many bundles cannot grow it without end.
class ParsedNibs {
 public:
  static ParsedNibs& shared() {
    static ParsedNibs* nibs = new ParsedNibs;  // never destroyed: nibs may load at exit
    return *nibs;
  }

  // The document of text; nullptr with fault set when it does not parse.
  std::shared_ptr<const ns::Value> document(std::string&& text, Fault& fault) {
    {
      std::lock_guard lock(mutex_);
      // The lock is released while parsing, so two threads can parse the same text at once;
      // emplace keeps whichever entry came first.
      if (auto it = documents_.find(text); it != documents_.end()) return it->second;
    }
    auto parsed = std::make_shared<const ns::Value>(parseNib(text, fault));
    // Texts that fail are not kept, so each attempt parses and faults again.
    if (fault) return nullptr;
    std::lock_guard lock(mutex_);
    // Past kMaxKept texts, new ones are still parsed and answered, just not kept.
    if (documents_.size() < kMaxKept) documents_.emplace(std::move(text), parsed);
    return parsed;
  }

 private:
  static constexpr size_t kMaxKept = 256;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const ns::Value>> documents_;
};

// The file's bytes, at most kMaxNibBytes + 1 of them (enough to tell that it is too large).
std::string readNibFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // tellg gives -1 when it fails, which the clamp turns into an empty read.
  const std::streamoff end = in.tellg();
  in.seekg(0);
  std::string text;
  // As many bytes as the file holds, not the limit: a nib is a few kilobytes.
  text.resize(static_cast<size_t>(std::clamp<std::streamoff>(end, 0, kMaxNibBytes + 1)));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Shrinks to the bytes actually read when the file is shorter than reported.
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

}  // namespace

Nib::Objects Nib::instantiateWithText(std::string_view json, const std::shared_ptr<ns::Object>& owner,
                                      ns::ErrorPtr* error) {
  Fault fault;
  // Text given directly is parsed every time, not cached.
  const ns::Value document = parseNib(json, fault);
  return instantiateDocument(document, fault, owner, error);
}

Nib::Objects Nib::loadNibNamed(const std::string& name, const std::shared_ptr<ns::Object>& owner,
                               std::shared_ptr<const ns::Bundle> bundle, ns::ErrorPtr* error) {
  if (!bundle) bundle = ns::Bundle::mainBundle();
  // Looks up the resource name of type json under nibs.
  std::optional<std::string> path = bundle->pathForResource(name, "json", "nibs");
  if (!path) {
    if (error) *error = nibError("Could not load NIB in bundle with name '" + name + "'");
    return {};
  }
  Fault fault;
  // An unreadable file gives empty text, which faults as an unexpected end and comes back as an
  // error.
  std::shared_ptr<const ns::Value> document = ParsedNibs::shared().document(readNibFile(*path), fault);
  ns::ErrorPtr failure;
  // The error goes to a local first so it can be logged even when the caller passes no error
  // pointer.
  Objects objects = instantiateDocument(document ? *document : ns::Value(), fault, owner, &failure);
  if (failure) {
    ns::log("Nib: " + name + ": " + failure->localizedDescription());
    if (error) *error = failure;
  }
  return objects;
}

}  // namespace ui
