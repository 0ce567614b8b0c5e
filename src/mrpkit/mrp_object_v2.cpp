#include "src/mrpkit/mrp_object_v2.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_stream.h"

NS_DEFINE_CLASS(MrpObjectV2, MrpObject)
NS_DEFINE_CLASS(TbeObjectV2, MrpObjectV2)

std::string MrpPropertyInfo::description() const {
  char head[96];
  std::snprintf(head, sizeof head, "{\n    tag      : %d\n    required : %d\n", tag_, flag_);
  std::string ext = ext_.isNone() ? "(null)" : ext_.pair() ? ext_.pair()->description() : ext_.className();
  return head + ("    name     : " + name_ + "\n    type     : " + type_ + "\n    ext      : " + ext + "\n}\n");
}

namespace {

constexpr std::string_view kDeclarationPrefix = "tbev2_p_";
constexpr std::string_view kIntegerLetters = "cCsSiIlLqB";

// Leading decimal integer of text as the platform reads it: optional blanks and sign, digits up to
// the first non-digit, saturating; 0 when there are none.
int32_t intValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The class an object type code names: @"NSString" gives NSString.
std::string quotedClass(const std::string& type) {
  if (type.size() >= 3 && type[0] == '@' && type[1] == '"' && type.back() == '"') {
    return type.substr(2, type.size() - 3);
  }
  return "";
}

}  // namespace

namespace {

// The process-wide cache of schemas. Keyed by the dynamic type, so a subclass that forgot its own
// class declaration still gets a schema of its own.
struct SchemaCache {
  std::mutex mutex;
  std::unordered_map<std::type_index, std::shared_ptr<const MrpObjectV2::Plan>> schemas;
};
SchemaCache& mrpv2_class_props_descriptions() {
  static SchemaCache* cache = new SchemaCache;  // never destroyed: used until the process ends
  return *cache;
}

}  // namespace

std::optional<MrpPropertyInfo> MrpObjectV2::parseDeclaration(std::string_view name, bool& malformed) {
  if (name.substr(0, kDeclarationPrefix.size()) != kDeclarationPrefix) return std::nullopt;
  const std::vector<std::string_view> parts = split(name, '_');
  if (parts.size() < 5 || parts.size() > 8) {
    malformed = true;
    return std::nullopt;
  }
  MrpPropertyInfo info;
  info.setTag(intValue(parts[2]));
  info.setFlag(parts[3] == "r" ? 1 : 0);
  info.setName("tbe_" + std::string(parts[4]));
  if (parts.size() == 8) info.setExt(MrpPair::pairFromExtStr(parts[7]));
  return info;
}

const MrpObjectV2::Plan* MrpObjectV2::plan() const {
  // A feed page decodes thousands of structs of one class: the last few classes are remembered
  // per thread, so the lock is only taken for a class's first struct. Cached plans live as long
  // as the process.
  struct Remembered {
    const std::type_info* type = nullptr;
    const Plan* plan = nullptr;
  };
  thread_local Remembered remembered[8];
  thread_local size_t next = 0;
  const std::type_info& type = typeid(*this);
  for (const Remembered& r : remembered) {
    if (r.type == &type) return r.plan;
  }

  SchemaCache& cache = mrpv2_class_props_descriptions();
  const Plan* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    const std::type_index key(type);
    if (auto it = cache.schemas.find(key); it != cache.schemas.end()) {
      found = it->second.get();
    } else {
      auto schema = std::make_shared<MrpSchema>();
      for (const MrpFieldDeclaration& field : tbeDeclarations()) {
        // The type code first: naming a nested struct class registers it before its ext is resolved.
        std::string type = field.typeCode();
        bool malformed = false;
        std::optional<MrpPropertyInfo> info = parseDeclaration(field.name, malformed);
        if (malformed) {
          ns::logf("mrp schema of %s: malformed declaration %.*s", className().c_str(),
                   static_cast<int>(field.name.size()), field.name.data());
          return nullptr;  // not cached: only complete schemas are
        }
        if (!info) continue;
        info->setType(type);
        info->setField(&field);
        info->setDescriptor(info->ext().isNone() ? MrpDescriptor::ofClass(quotedClass(type)) : info->ext());
        (*schema)[info->tag()] = std::move(*info);
      }
      auto made = std::make_shared<Plan>();
      for (const auto& [tag, info] : *schema) {
        if (!info.field() || info.type().empty()) continue;
        const char letter = info.type()[0];
        const bool number = kIntegerLetters.find(letter) != std::string_view::npos || letter == 'f' || letter == 'd';
        if (number || letter == '@') made->steps.push_back({&info, number});
      }
      const std::span<const MrpFieldDeclaration> declared = tbeDeclarations();
      made->declarationOrder = made->steps.size() == declared.size();
      for (size_t i = 0; made->declarationOrder && i < declared.size(); ++i) {
        made->declarationOrder = made->steps[i].info->field() == &declared[i];
      }
      made->schema = std::move(schema);
      found = made.get();
      cache.schemas.emplace(key, std::move(made));
    }
  }
  remembered[next] = {&type, found};
  next = (next + 1) % std::size(remembered);
  return found;
}

std::shared_ptr<const MrpSchema> MrpObjectV2::tbePropsDescription() const {
  const Plan* p = plan();
  return p ? p->schema : nullptr;
}

bool MrpObjectV2::pack(MrpOutputStream& stream) const {
  std::shared_ptr<const MrpSchema> schema = tbePropsDescription();
  if (!schema) {
    ns::log("test pack return empty");
    return !stream.failed();
  }
  for (const auto& [tag, info] : *schema) {
    if (stream.failed()) break;
    if (!info.field() || info.type().empty()) continue;
    const char letter = info.type()[0];
    if (kIntegerLetters.find(letter) != std::string_view::npos) {
      const ns::Value v = info.field()->get(*this);
      stream.writeInt(v.isUInt() ? static_cast<int64_t>(*v.asUInt()) : v.int64Value(), tag);
    } else if (letter == 'd') {
      stream.writeDouble(info.field()->get(*this).doubleValue(), tag);
    } else if (letter == 'f') {
      stream.writeFloat(static_cast<float>(info.field()->get(*this).doubleValue()), tag);
    } else if (letter == '@') {
      const ns::Value v = info.field()->get(*this);
      if (!v.isNil() || info.flag()) stream.writeAnything(v, tag, info.flag() != 0);
    }
  }
  return !stream.failed();
}

bool MrpObjectV2::readFields(MrpInputStream& stream, const Plan& plan,
                             std::vector<const MrpFieldDeclaration*>* stored) {
  Refusals refused;
  for (const Plan::Step& step : plan.steps) {
    if (stream.failed()) break;
    const MrpPropertyInfo& info = *step.info;
    const MrpFieldDeclaration& field = *info.field();
    const bool required = info.flag() != 0;
    // Number or object: the member's type decides both the step and its reader.
    ns::Value::Kind kind = ns::Value::Kind::Nil;
    const MrpFieldRead read = field.read(*this, stream, info.tag(), required, info.descriptor(), kind);
    if (read == MrpFieldRead::Stored && stored) stored->push_back(&field);
    if (read == MrpFieldRead::Refused) refused.emplace_back(&info, kind);
  }
  return finishRead(stream, refused);
}

bool MrpObjectV2::finishRead(const MrpInputStream& stream, const Refusals& refused) const {
  if (stream.failed()) return false;
  for (const auto& [info, kind] : refused) {
    ns::logf("mrp %s: field %s does not take a %s", className().c_str(), info->name().c_str(), ns::kindName(kind));
  }
  return true;
}

bool MrpObjectV2::unpackFresh(MrpInputStream& stream) {
  const Plan* p = plan();
  if (!p) return !stream.failed();
  return readFields(stream, *p, nullptr);
}

bool MrpObjectV2::unpack(MrpInputStream& stream) {
  const Plan* p = plan();
  if (!p) return !stream.failed();
  // Everything is read into a new struct of this class first and only what was read is moved
  // over at the end, so a failed decode changes nothing.
  std::shared_ptr<ns::Object> made = objectClass().canCreate() ? objectClass().create() : nullptr;
  auto* staging = dynamic_cast<MrpObjectV2*>(made.get());
  if (!staging || typeid(*staging) != typeid(*this)) return unpackThroughValues(stream, *p);
  std::vector<const MrpFieldDeclaration*> stored;
  if (!staging->readFields(stream, *p, &stored)) return false;
  for (const MrpFieldDeclaration* field : stored) field->move(*this, *staging);
  return true;
}

// For a class that cannot make a struct of its own kind: the values are kept as ns::Value until
// the end.
bool MrpObjectV2::unpackThroughValues(MrpInputStream& stream, const Plan& plan) {
  std::vector<std::pair<const MrpPropertyInfo*, ns::Value>> read;
  for (const Plan::Step& step : plan.steps) {
    if (stream.failed()) break;
    const MrpPropertyInfo& info = *step.info;
    const bool required = info.flag() != 0;
    ns::Value v = step.number ? stream.readNumber(info.tag(), required)
                              : stream.readAnything(info.tag(), required, info.descriptor());
    if (!v.isNil()) read.emplace_back(&info, std::move(v));
  }
  if (stream.failed()) return false;
  for (auto& [info, value] : read) {
    if (!info->field()->set(*this, value)) {
      ns::logf("mrp %s: field %s does not take a %s", className().c_str(), info->name().c_str(),
               ns::kindName(value.kind()));
    }
  }
  return true;
}

bool MrpObjectV2::setInAttributes(MrpAttribute& attributes, const std::string& name) const {
  return MrpObject::setInAttributes(attributes, name, tbeType());
}
