#include "platform/foundation/value.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/foundation/object.h"

namespace ns {

// ---- Dictionary ----

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
  for (const auto& e : entries) set(e.first, e.second);
}

size_t Dictionary::indexOf(const Value& key) const {
  auto range = index_.equal_range(key.hash());
  for (auto it = range.first; it != range.second; ++it) {
    if (entries_[it->second].first == key) return it->second;
  }
  return entries_.size();
}

const Value* Dictionary::find(const Value& key) const {
  size_t i = indexOf(key);
  return i < entries_.size() ? &entries_[i].second : nullptr;
}

Value* Dictionary::find(const Value& key) {
  size_t i = indexOf(key);
  return i < entries_.size() ? &entries_[i].second : nullptr;
}

Value Dictionary::get(const Value& key) const {
  const Value* v = find(key);
  return v ? *v : Value();
}

void Dictionary::set(Value key, Value value) {
  size_t i = indexOf(key);
  if (i < entries_.size()) {
    entries_[i].second = std::move(value);
    return;
  }
  size_t h = key.hash();
  entries_.emplace_back(std::move(key), std::move(value));
  index_.emplace(h, entries_.size() - 1);
}

bool Dictionary::remove(const Value& key) {
  size_t i = indexOf(key);
  if (i == entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  rebuildIndex();
  return true;
}

void Dictionary::clear() {
  entries_.clear();
  index_.clear();
}

void Dictionary::rebuildIndex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first.hash(), i);
}

std::vector<Value> Dictionary::keys() const {
  std::vector<Value> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

std::vector<Value> Dictionary::values() const {
  std::vector<Value> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.second);
  return out;
}

// Order does not matter for equality, as on the platform.
bool operator==(const Dictionary& a, const Dictionary& b) {
  if (a.size() != b.size()) return false;
  for (const auto& e : a.entries_) {
    const Value* other = b.find(e.first);
    if (!other || !(*other == e.second)) return false;
  }
  return true;
}

// ---- Value ----

Value::Value(std::shared_ptr<Object> o) {
  if (o) v_ = std::move(o);
}

Value::Value(Dictionary d) : v_(std::make_unique<Dictionary>(std::move(d))) {}

Value::Value(const Value& other) { *this = other; }

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  switch (other.kind()) {
    case Kind::Array: v_ = std::make_unique<Array>(*std::get<std::unique_ptr<Array>>(other.v_)); break;
    case Kind::Dictionary:
      v_ = std::make_unique<Dictionary>(*std::get<std::unique_ptr<Dictionary>>(other.v_));
      break;
    case Kind::Nil: v_ = std::monostate{}; break;
    case Kind::Null: v_ = Null{}; break;
    case Kind::Bool: v_ = std::get<bool>(other.v_); break;
    case Kind::Int: v_ = std::get<int64_t>(other.v_); break;
    case Kind::UInt: v_ = std::get<uint64_t>(other.v_); break;
    case Kind::Double: v_ = std::get<double>(other.v_); break;
    case Kind::String: v_ = std::get<std::string>(other.v_); break;
    case Kind::Data: v_ = std::get<Data>(other.v_); break;
    case Kind::Date: v_ = std::get<Date>(other.v_); break;
    case Kind::Object: v_ = std::get<std::shared_ptr<Object>>(other.v_); break;
  }
  return *this;
}

Value::~Value() = default;

const Array* Value::asArray() const& {
  auto* p = std::get_if<std::unique_ptr<Array>>(&v_);
  return p ? p->get() : nullptr;
}
Array* Value::asArray() & {
  auto* p = std::get_if<std::unique_ptr<Array>>(&v_);
  return p ? p->get() : nullptr;
}
const Dictionary* Value::asDictionary() const& {
  auto* p = std::get_if<std::unique_ptr<Dictionary>>(&v_);
  return p ? p->get() : nullptr;
}
Dictionary* Value::asDictionary() & {
  auto* p = std::get_if<std::unique_ptr<Dictionary>>(&v_);
  return p ? p->get() : nullptr;
}

bool Value::boolValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_);
    case Kind::Int: return std::get<int64_t>(v_) != 0;
    case Kind::UInt: return std::get<uint64_t>(v_) != 0;
    case Kind::Double: return std::get<double>(v_) != 0;
    default: return false;
  }
}

static int64_t clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

int64_t Value::int64Value() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Int: return std::get<int64_t>(v_);
    case Kind::UInt: return static_cast<int64_t>(std::get<uint64_t>(v_));
    case Kind::Double: return clampToInt64(std::get<double>(v_));
    default: return 0;
  }
}

uint64_t Value::uint64Value() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Int: return static_cast<uint64_t>(std::get<int64_t>(v_));
    case Kind::UInt: return std::get<uint64_t>(v_);
    case Kind::Double: {
      double d = std::get<double>(v_);
      if (std::isnan(d) || d <= 0) return d < 0 ? static_cast<uint64_t>(clampToInt64(d)) : 0;
      if (d >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
      return static_cast<uint64_t>(d);
    }
    default: return 0;
  }
}

double Value::doubleValue() const {
  switch (kind()) {
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Int: return static_cast<double>(std::get<int64_t>(v_));
    case Kind::UInt: return static_cast<double>(std::get<uint64_t>(v_));
    case Kind::Double: return std::get<double>(v_);
    default: return 0;
  }
}

const std::string& Value::stringValue() const {
  static const std::string empty;
  auto* s = asString();
  return s ? *s : empty;
}

static const Value& nilValue() {
  static const Value* nil = new Value();
  return *nil;
}

const Value& Value::operator[](const Value& key) const& {
  auto* d = asDictionary();
  const Value* v = d ? d->find(key) : nullptr;
  return v ? *v : nilValue();
}

const Value& Value::at(size_t index) const& {
  auto* a = asArray();
  return a && index < a->size() ? (*a)[index] : nilValue();
}

size_t Value::count() const {
  if (auto* a = asArray()) return a->size();
  if (auto* d = asDictionary()) return d->size();
  return 0;
}

bool operator==(const Value& a, const Value& b) {
  using K = Value::Kind;
  K ka = a.kind(), kb = b.kind();
  if (ka != kb) {
    if (a.isInteger() && b.isInteger()) {
      const Value& s = ka == K::Int ? a : b;
      const Value& u = ka == K::Int ? b : a;
      int64_t sv = *s.asInt();
      return sv >= 0 && static_cast<uint64_t>(sv) == *u.asUInt();
    }
    return false;
  }
  switch (ka) {
    case K::Nil:
    case K::Null: return true;
    case K::Bool: return *a.asBool() == *b.asBool();
    case K::Int: return *a.asInt() == *b.asInt();
    case K::UInt: return *a.asUInt() == *b.asUInt();
    case K::Double: {
      double x = *a.asDouble(), y = *b.asDouble();
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case K::String: return *a.asString() == *b.asString();
    case K::Data: return *a.asData() == *b.asData();
    case K::Date: return *a.asDate() == *b.asDate();
    case K::Array: return *a.asArray() == *b.asArray();
    case K::Dictionary: return *a.asDictionary() == *b.asDictionary();
    case K::Object: {
      const auto& x = *a.asObject();
      const auto& y = *b.asObject();
      return x == y || x->isEqual(*y);
    }
  }
  return false;
}

static size_t mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

size_t Value::hash() const {
  size_t k = static_cast<size_t>(kind());
  switch (kind()) {
    case Kind::Nil:
    case Kind::Null: return k;
    case Kind::Bool: return mix(k, *asBool());
    // Signed and unsigned integers of one value are equal, so they hash alike.
    case Kind::Int: return mix(3, std::hash<uint64_t>()(static_cast<uint64_t>(*asInt())));
    case Kind::UInt: return mix(3, std::hash<uint64_t>()(*asUInt()));
    case Kind::Double: {
      double d = *asDouble();
      if (d == 0) d = 0;  // -0.0 equals 0.0
      return mix(k, std::isnan(d) ? 0 : std::hash<double>()(d));
    }
    case Kind::String: return mix(k, std::hash<std::string>()(*asString()));
    case Kind::Data:
      return mix(k, std::hash<std::string_view>()(
                        std::string_view(reinterpret_cast<const char*>(asData()->data()), asData()->size())));
    case Kind::Date: return mix(k, std::hash<double>()(asDate()->secondsSince1970));
    case Kind::Array: {
      size_t h = k;
      for (const auto& v : *asArray()) h = mix(h, v.hash());
      return h;
    }
    case Kind::Dictionary: {
      // Order-independent, matching equality.
      size_t h = k;
      for (const auto& e : *asDictionary()) h += mix(e.first.hash(), e.second.hash());
      return h;
    }
    case Kind::Object: return mix(k, (*asObject())->hash());
  }
  return k;
}

static bool needsQuotes(const std::string& s) {
  if (s.empty()) return true;
  for (unsigned char c : s) {
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '$' || c == '/' || c == ':' || c >= 0x80)) return true;
  }
  return false;
}

static void appendQuoted(std::string& out, const std::string& s) {
  if (!needsQuotes(s)) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
}

static std::string formatDouble(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  // Prefer the shortest text that reads back the same.
  for (int p = 1; p <= 17; ++p) {
    char shorter[40];
    std::snprintf(shorter, sizeof shorter, "%.*g", p, d);
    if (std::strtod(shorter, nullptr) == d) return shorter;
  }
  return buf;
}

static void describe(const Value& v, std::string& out, int indent) {
  using K = Value::Kind;
  std::string pad(static_cast<size_t>(indent) * 4, ' ');
  switch (v.kind()) {
    case K::Nil: out += "(nil)"; break;
    case K::Null: out += "<null>"; break;
    case K::Bool: out += *v.asBool() ? "true" : "false"; break;
    case K::Int: out += std::to_string(*v.asInt()); break;
    case K::UInt: out += std::to_string(*v.asUInt()); break;
    case K::Double: out += formatDouble(*v.asDouble()); break;
    case K::String: appendQuoted(out, *v.asString()); break;
    case K::Data: out += "<" + hexString(*v.asData()) + ">"; break;
    case K::Date: out += "@" + formatDouble(v.asDate()->secondsSince1970); break;
    case K::Array: {
      const Array& a = *v.asArray();
      if (a.empty()) {
        out += "()";
        break;
      }
      out += "(\n";
      for (size_t i = 0; i < a.size(); ++i) {
        out.append(pad).append("    ");
        describe(a[i], out, indent + 1);
        out += i + 1 < a.size() ? ",\n" : "\n";
      }
      out.append(pad).append(")");
      break;
    }
    case K::Dictionary: {
      const Dictionary& d = *v.asDictionary();
      if (d.empty()) {
        out += "{}";
        break;
      }
      out += "{\n";
      for (const auto& e : d) {
        out.append(pad).append("    ");
        describe(e.first, out, indent + 1);
        out += " = ";
        describe(e.second, out, indent + 1);
        out += ";\n";
      }
      out.append(pad).append("}");
      break;
    }
    case K::Object: out += (*v.asObject())->description(); break;
  }
}

std::string Value::description() const {
  std::string out;
  describe(*this, out, 0);
  return out;
}

const char* kindName(Value::Kind kind) {
  static const char* names[] = {"nil",    "null", "bool", "int",   "uint",       "double",
                                "string", "data", "date", "array", "dictionary", "object"};
  return names[static_cast<int>(kind)];
}

std::string hexString(const Data& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace ns
