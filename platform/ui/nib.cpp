#include "platform/ui/nib.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/foundation/bundle.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/page_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

namespace ui {

namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 64;
constexpr size_t kMaxViews = 10000;

// The classes a nib may name without any code having touched them yet.
void registerPlatformClasses() {
  static const bool once = [] {
    for (const ns::Class* c : {&View::staticClass(), &Label::staticClass(), &Button::staticClass(),
                               &ImageView::staticClass(), &TextField::staticClass(), &TextView::staticClass(),
                               &ScrollView::staticClass(), &TableView::staticClass(), &SearchBar::staticClass(),
                               &PageControl::staticClass(), &ActivityIndicatorView::staticClass(),
                               &WebView::staticClass(), &Control::staticClass()}) {
      (void)c;
    }
    return true;
  }();
  (void)once;
}

struct LoadError {
  std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw LoadError{where + ": " + what}; }

double number(const Json& j, const std::string& where) {
  if (!j.is_number()) fail(where, "expects a number");
  return j.get<double>();
}

bool flag(const Json& j, const std::string& where) {
  if (!j.is_boolean()) fail(where, "expects true or false");
  return j.get<bool>();
}

std::string text(const Json& j, const std::string& where) {
  if (!j.is_string()) fail(where, "expects a text");
  return j.get<std::string>();
}

std::vector<double> numbers(const Json& j, size_t count, const std::string& where) {
  if (!j.is_array() || j.size() != count) fail(where, "expects " + std::to_string(count) + " numbers");
  std::vector<double> out;
  for (const auto& e : j) out.push_back(number(e, where));
  return out;
}

gfx::Rect rect(const Json& j, const std::string& where) {
  auto v = numbers(j, 4, where);
  return gfx::Rect(v[0], v[1], v[2], v[3]);
}

gfx::EdgeInsets insets(const Json& j, const std::string& where) {
  auto v = numbers(j, 4, where);
  return gfx::EdgeInsets{v[0], v[1], v[2], v[3]};
}

gfx::Color color(const Json& j, const std::string& where) {
  if (j.is_array()) {
    auto v = numbers(j, 4, where);
    return gfx::Color::rgba(v[0], v[1], v[2], v[3]);
  }
  std::string hex = text(j, where);
  if (hex.size() >= 1 && hex[0] == '#') hex.erase(0, 1);
  if ((hex.size() != 6 && hex.size() != 8) ||
      !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
    fail(where, "expects a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
  }
  auto byte = [&](size_t i) { return std::stoi(hex.substr(i, 2), nullptr, 16) / 255.0; };
  return gfx::Color::rgba(byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0);
}

Font font(const Json& j, const std::string& where) {
  if (!j.is_object() || !j.contains("size")) fail(where, "expects {\"name\": ..., \"size\": ...}");
  std::string name = j.contains("name") ? text(j["name"], where) : Font::kSystemFontName;
  return Font::fontWithName(name, number(j["size"], where));
}

gfx::ImagePtr picture(const Json& j, const std::string& where) {
  std::string name = text(j, where);
  auto image = gfx::Image::imageNamed(name);
  if (!image) fail(where, "no picture named \"" + name + "\"");
  return image;
}

template <typename T>
T& as(View& view, const std::string& where) {
  auto* typed = dynamic_cast<T*>(&view);
  if (!typed) fail(where, "does not apply to " + view.className());
  return *typed;
}

template <typename E>
E enumeration(const Json& j, const std::string& where) {
  return static_cast<E>(static_cast<int>(number(j, where)));
}

using Setter = std::function<void(View&, const Json&, const std::string&)>;

const std::map<std::string, Setter>& setters() {
  static const std::map<std::string, Setter> table = {
      {"tag", [](View& v, const Json& j, const std::string& w) { v.setTag(static_cast<int64_t>(number(j, w))); }},
      {"autoresizingMask",
       [](View& v, const Json& j, const std::string& w) { v.setAutoresizingMask(static_cast<unsigned>(number(j, w))); }},
      {"backgroundColor", [](View& v, const Json& j, const std::string& w) { v.setBackgroundColor(color(j, w)); }},
      {"alpha", [](View& v, const Json& j, const std::string& w) { v.setAlpha(number(j, w)); }},
      {"hidden", [](View& v, const Json& j, const std::string& w) { v.setHidden(flag(j, w)); }},
      {"clipsToBounds", [](View& v, const Json& j, const std::string& w) { v.setClipsToBounds(flag(j, w)); }},
      {"userInteractionEnabled",
       [](View& v, const Json& j, const std::string& w) { v.setUserInteractionEnabled(flag(j, w)); }},
      {"contentMode", [](View& v, const Json& j, const std::string& w) { v.setContentMode(enumeration<ContentMode>(j, w)); }},
      {"tintColor", [](View& v, const Json& j, const std::string& w) { v.setTintColor(color(j, w)); }},
      {"accessibilityLabel", [](View& v, const Json& j, const std::string& w) { v.setAccessibilityLabel(text(j, w)); }},
      {"cornerRadius", [](View& v, const Json& j, const std::string& w) { v.layer()->setCornerRadius(number(j, w)); }},
      {"borderWidth", [](View& v, const Json& j, const std::string& w) { v.layer()->setBorderWidth(number(j, w)); }},
      {"borderColor", [](View& v, const Json& j, const std::string& w) { v.layer()->setBorderColor(color(j, w)); }},
      {"enabled", [](View& v, const Json& j, const std::string& w) { as<Control>(v, w).setEnabled(flag(j, w)); }},
      {"selected", [](View& v, const Json& j, const std::string& w) { as<Control>(v, w).setSelected(flag(j, w)); }},
      {"text",
       [](View& v, const Json& j, const std::string& w) {
         if (auto* label = dynamic_cast<Label*>(&v)) return label->setText(text(j, w));
         if (auto* field = dynamic_cast<TextField*>(&v)) return field->setText(text(j, w));
         as<TextView>(v, w).setText(text(j, w));
       }},
      {"font",
       [](View& v, const Json& j, const std::string& w) {
         if (auto* label = dynamic_cast<Label*>(&v)) return label->setFont(font(j, w));
         if (auto* field = dynamic_cast<TextField*>(&v)) return field->setFont(font(j, w));
         if (auto* button = dynamic_cast<Button*>(&v)) return button->titleLabel()->setFont(font(j, w));
         as<TextView>(v, w).setFont(font(j, w));
       }},
      {"textColor",
       [](View& v, const Json& j, const std::string& w) {
         if (auto* label = dynamic_cast<Label*>(&v)) return label->setTextColor(color(j, w));
         if (auto* field = dynamic_cast<TextField*>(&v)) return field->setTextColor(color(j, w));
         as<TextView>(v, w).setTextColor(color(j, w));
       }},
      {"textAlignment",
       [](View& v, const Json& j, const std::string& w) {
         auto a = enumeration<TextAlignment>(j, w);
         if (auto* label = dynamic_cast<Label*>(&v)) return label->setTextAlignment(a);
         if (auto* field = dynamic_cast<TextField*>(&v)) return field->setTextAlignment(a);
         as<TextView>(v, w).setTextAlignment(a);
       }},
      {"numberOfLines",
       [](View& v, const Json& j, const std::string& w) {
         as<Label>(v, w).setNumberOfLines(static_cast<int64_t>(number(j, w)));
       }},
      {"lineBreakMode",
       [](View& v, const Json& j, const std::string& w) { as<Label>(v, w).setLineBreakMode(enumeration<LineBreakMode>(j, w)); }},
      {"title",
       [](View& v, const Json& j, const std::string& w) { as<Button>(v, w).setTitle(text(j, w), UIControlStateNormal); }},
      {"titleColor",
       [](View& v, const Json& j, const std::string& w) { as<Button>(v, w).setTitleColor(color(j, w), UIControlStateNormal); }},
      {"image",
       [](View& v, const Json& j, const std::string& w) {
         if (auto* button = dynamic_cast<Button*>(&v)) return button->setImage(picture(j, w), UIControlStateNormal);
         as<ImageView>(v, w).setImage(picture(j, w));
       }},
      {"backgroundImage",
       [](View& v, const Json& j, const std::string& w) {
         as<Button>(v, w).setBackgroundImage(picture(j, w), UIControlStateNormal);
       }},
      {"contentEdgeInsets",
       [](View& v, const Json& j, const std::string& w) { as<Button>(v, w).setContentEdgeInsets(insets(j, w)); }},
      {"placeholder", [](View& v, const Json& j, const std::string& w) { as<TextField>(v, w).setPlaceholder(text(j, w)); }},
      {"borderStyle",
       [](View& v, const Json& j, const std::string& w) { as<TextField>(v, w).setBorderStyle(enumeration<TextBorderStyle>(j, w)); }},
      {"keyboardType",
       [](View& v, const Json& j, const std::string& w) {
         auto type = enumeration<KeyboardType>(j, w);
         if (auto* view = dynamic_cast<TextView*>(&v)) return view->setKeyboardType(type);
         as<TextField>(v, w).setKeyboardType(type);
       }},
      {"returnKeyType",
       [](View& v, const Json& j, const std::string& w) {
         auto type = enumeration<ReturnKeyType>(j, w);
         if (auto* view = dynamic_cast<TextView*>(&v)) return view->setReturnKeyType(type);
         as<TextField>(v, w).setReturnKeyType(type);
       }},
      {"secureTextEntry",
       [](View& v, const Json& j, const std::string& w) { as<TextField>(v, w).setSecureTextEntry(flag(j, w)); }},
      {"editable", [](View& v, const Json& j, const std::string& w) { as<TextView>(v, w).setEditable(flag(j, w)); }},
      {"selectable", [](View& v, const Json& j, const std::string& w) { as<TextView>(v, w).setSelectable(flag(j, w)); }},
      {"contentSize",
       [](View& v, const Json& j, const std::string& w) {
         auto s = numbers(j, 2, w);
         as<ScrollView>(v, w).setContentSize({s[0], s[1]});
       }},
      {"pagingEnabled", [](View& v, const Json& j, const std::string& w) { as<ScrollView>(v, w).setPagingEnabled(flag(j, w)); }},
      {"scrollEnabled", [](View& v, const Json& j, const std::string& w) { as<ScrollView>(v, w).setScrollEnabled(flag(j, w)); }},
      {"bounces", [](View& v, const Json& j, const std::string& w) { as<ScrollView>(v, w).setBounces(flag(j, w)); }},
      {"showsHorizontalScrollIndicator",
       [](View& v, const Json& j, const std::string& w) { as<ScrollView>(v, w).setShowsHorizontalScrollIndicator(flag(j, w)); }},
      {"showsVerticalScrollIndicator",
       [](View& v, const Json& j, const std::string& w) { as<ScrollView>(v, w).setShowsVerticalScrollIndicator(flag(j, w)); }},
      {"rowHeight", [](View& v, const Json& j, const std::string& w) { as<TableView>(v, w).setRowHeight(number(j, w)); }},
      {"separatorStyle",
       [](View& v, const Json& j, const std::string& w) {
         as<TableView>(v, w).setSeparatorStyle(enumeration<TableViewCellSeparatorStyle>(j, w));
       }},
  };
  return table;
}

const std::map<std::string, unsigned>& controlEvents() {
  static const std::map<std::string, unsigned> events = {
      {"touchDown", UIControlEventTouchDown},
      {"touchUpInside", UIControlEventTouchUpInside},
      {"valueChanged", UIControlEventValueChanged},
      {"editingDidBegin", UIControlEventEditingDidBegin},
      {"editingChanged", UIControlEventEditingChanged},
      {"editingDidEnd", UIControlEventEditingDidEnd},
      {"editingDidEndOnExit", UIControlEventEditingDidEndOnExit},
  };
  return events;
}

// A JSON value as the value a named method takes.
ns::Value valueOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean: return j.get<bool>();
    case Json::value_t::number_integer: return j.get<int64_t>();
    case Json::value_t::number_unsigned: return j.get<uint64_t>();
    case Json::value_t::number_float: return j.get<double>();
    case Json::value_t::string: return j.get<std::string>();
    case Json::value_t::array: {
      ns::Array out;
      for (const auto& e : j) out.push_back(valueOf(e));
      return out;
    }
    case Json::value_t::object: {
      ns::Dictionary out;
      for (const auto& [k, v] : j.items()) out.set(k, valueOf(v));
      return out;
    }
    default: return ns::Value::null();
  }
}

std::string setterName(const std::string& key) {
  std::string out = "set" + key + ":";
  out[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[3])));
  return out;
}

// Builds the tree first and keeps the connections for the end, so a failure connects nothing.
class Loader {
 public:
  explicit Loader(std::shared_ptr<ns::Object> owner) : owner_(std::move(owner)) {}

  std::vector<ViewPtr> load(const Json& root) {
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
      fail("nib", "expects {\"objects\": [...]}");
    }
    std::vector<ViewPtr> top;
    size_t i = 0;
    for (const auto& object : root["objects"]) top.push_back(build(object, "objects[" + std::to_string(i++) + "]", 0));
    for (auto& connect : connections_) connect();
    for (auto& view : made_) view->awakeFromNib();
    return top;
  }

 private:
  ViewPtr create(const Json& j, const std::string& where) {
    std::string name = j.contains("class") ? text(j["class"], where + ".class") : "UIView";
    if (name == TableView::staticClass().name() && j.contains("style")) {
      return std::make_shared<TableView>(gfx::Rect(), enumeration<TableViewStyle>(j["style"], where + ".style"));
    }
    if (name == Button::staticClass().name() && j.contains("buttonType")) {
      return Button::buttonWithType(enumeration<ButtonType>(j["buttonType"], where + ".buttonType"));
    }
    const ns::Class* cls = ns::Class::named(name);
    if (!cls) fail(where, "unknown class \"" + name + "\"");
    if (!cls->isSubclassOf(View::staticClass())) fail(where, "\"" + name + "\" is not a view");
    auto view = std::dynamic_pointer_cast<View>(cls->create());
    if (!view) fail(where, "\"" + name + "\" cannot be made");
    return view;
  }

  ViewPtr build(const Json& j, const std::string& where, int depth) {
    if (depth > kMaxDepth) fail(where, "nested too deeply");
    if (!j.is_object()) fail(where, "expects a view");
    if (++count_ > kMaxViews) fail(where, "too many views");
    ViewPtr view = create(j, where);
    made_.push_back(view);
    if (j.contains("frame")) view->setFrame(rect(j["frame"], where + ".frame"));
    for (const auto& [key, value] : j.items()) {
      const std::string at = where + "." + key;
      if (key == "class" || key == "frame" || key == "subviews" || key == "outlet" || key == "actions" ||
          key == "style" || key == "buttonType") {
        continue;
      }
      if (auto it = setters().find(key); it != setters().end()) {
        it->second(*view, value, at);
      } else if (view->respondsTo(setterName(key))) {
        view->perform(setterName(key), {valueOf(value)});
      } else {
        fail(at, "no such property of " + view->className());
      }
    }
    if (j.contains("outlet")) outlet(view, text(j["outlet"], where + ".outlet"), where + ".outlet");
    if (j.contains("actions")) actions(view, j["actions"], where + ".actions");
    if (j.contains("subviews")) {
      if (!j["subviews"].is_array()) fail(where + ".subviews", "expects a list");
      size_t i = 0;
      for (const auto& sub : j["subviews"]) {
        view->addSubview(build(sub, where + ".subviews[" + std::to_string(i++) + "]", depth + 1));
      }
    }
    return view;
  }

  void outlet(const ViewPtr& view, const std::string& name, const std::string& where) {
    if (!owner_) fail(where, "no owner to connect \"" + name + "\" to");
    if (name == "view") {
      if (auto controller = std::dynamic_pointer_cast<ViewController>(owner_)) {
        connections_.push_back([controller, view] { controller->setView(view); });
        return;
      }
    }
    const std::string setter = setterName(name);
    if (!owner_->respondsTo(setter)) fail(where, owner_->className() + " has no outlet \"" + name + "\"");
    auto owner = owner_;
    connections_.push_back([owner, setter, view] { owner->perform(setter, {ns::Value(view)}); });
  }

  void actions(const ViewPtr& view, const Json& list, const std::string& where) {
    if (!list.is_array()) fail(where, "expects a list");
    auto control = std::dynamic_pointer_cast<Control>(view);
    if (!control) fail(where, "only controls send actions, not " + view->className());
    if (!owner_) fail(where, "no owner to send actions to");
    size_t i = 0;
    for (const auto& action : list) {
      const std::string at = where + "[" + std::to_string(i++) + "]";
      if (!action.is_object() || !action.contains("event") || !action.contains("selector")) {
        fail(at, "expects {\"event\": ..., \"selector\": ...}");
      }
      auto event = controlEvents().find(text(action["event"], at + ".event"));
      if (event == controlEvents().end()) fail(at + ".event", "unknown event");
      std::string selector = text(action["selector"], at + ".selector");
      if (!owner_->respondsTo(selector)) fail(at, owner_->className() + " has no action \"" + selector + "\"");
      std::weak_ptr<ns::Object> owner = owner_;
      unsigned events = event->second;
      Control* raw = control.get();
      connections_.push_back([control, owner, selector, events, raw] {
        control->addTarget(owner.lock().get(), [owner, selector, raw](Control&) {
          if (auto held = owner.lock()) held->perform(selector, {ns::Value(raw->shared_from_this())});
        }, events);
      });
    }
  }

  std::shared_ptr<ns::Object> owner_;
  std::vector<ViewPtr> made_;
  std::vector<std::function<void()>> connections_;
  size_t count_ = 0;
};

void report(ns::ErrorPtr* error, const std::string& message) {
  if (error) *error = ns::Error::make(kNibErrorDomain, 1, ns::Dictionary{{ns::kLocalizedDescriptionKey, message}});
}

}  // namespace

std::optional<std::vector<ViewPtr>> Nib::loadJSON(const std::string& json, const std::shared_ptr<ns::Object>& owner,
                                                  ns::ErrorPtr* error) {
  registerPlatformClasses();
  Json root = Json::parse(json, nullptr, false);
  if (root.is_discarded()) {
    report(error, "nib: not JSON");
    return std::nullopt;
  }
  try {
    return Loader(owner).load(root);
  } catch (const LoadError& e) {
    report(error, e.message);
  } catch (const Json::exception& e) {
    report(error, std::string("nib: ") + e.what());
  }
  return std::nullopt;
}

std::optional<std::vector<ViewPtr>> Nib::loadNibNamed(const std::string& name, const std::shared_ptr<ns::Object>& owner,
                                                      ns::ErrorPtr* error) {
  auto path = ns::Bundle::mainBundle()->pathForResource(name, "json", "nibs");
  std::ifstream file(path ? *path : std::string());
  if (!path || !file) {
    report(error, "no nib named \"" + name + "\"");
    return std::nullopt;
  }
  std::stringstream text;
  text << file.rdbuf();
  auto loaded = loadJSON(text.str(), owner, error);
  if (!loaded && error && *error) {
    report(error, "nib \"" + name + "\": " + (*error)->localizedDescription());
  }
  return loaded;
}

}  // namespace ui
