// The kits' small JSON codec: a parser from JSON text to ns::Value trees, a writer back, and a
// facade holding one of each. Every failure records a trace of errors, innermost cause first.
//
// The codec is built once here and named twice: the Pemo kit uses the VAVIRULJSON family
// (vavirul_json.h) and the analytics kit the VovEdavuLJson family (vov_edavu_ljson.h). A family is
// an instantiation of these templates with its own class names, so its classes never refer to the
// other family's; the grammar, limits, codes and texts are the same for both.
//
// Its grammar is its own, more forgiving than the application's JSON codec (src/json): commas
// between elements and members are optional, a literal is matched as a prefix, vertical tab and
// form feed are white space. Numbers keep their exact decimal value: a whole number that fits 64
// bits reads as a signed (or, above the signed range, unsigned) integer; any other number reads as
// an ns::DecimalNumber object. The writer writes every number in plain decimal form.
//
// Ownership and threads: a parser, writer or facade holds the state of one call (cursor, depth,
// trace), so an instance serves one call at a time; make one per call, or keep one for calls on
// one thread. Failures return nil (or an empty optional) and never throw; the trace of the last
// call stays readable until the next call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace ljson {

// The error domain of both families.
inline constexpr const char* kErrorDomain = "com.vavirul.sdk.JSON.ErrorDomain";
// The depth limit of a fresh parser, writer or facade.
inline constexpr uint32_t kDefaultMaxDepth = 512;
// Whatever maxDepth says (0 included), nesting deeper than this fails: the parser and writer
// recurse once a level, and the stack of any thread must survive any input, sanitizers included.
inline constexpr uint32_t kDepthCeiling = 1024;

// A text to parse; nullopt is the platform's nil text.
using Text = std::optional<std::string_view>;

// The state of one parse or write: the error trace, the depth limit and the containers open now.
class State {
 public:
  // Oldest first; empty when the last call did not fail.
  const std::vector<ns::ErrorPtr>& errorTrace() const { return trace_; }
  // Appends an error of the codec's domain; from the second on, each carries the previous last
  // error under ns::kUnderlyingErrorKey.
  void addErrorWithCode(unsigned code, std::string description);
  void clearErrorTrace() { trace_.clear(); }
  void setErrorTrace(std::vector<ns::ErrorPtr> trace) { trace_ = std::move(trace); }

  uint32_t maxDepth = kDefaultMaxDepth;  // 0: no limit but kDepthCeiling
  uint32_t depth = 0;

  // Opens a container: false, with code 7, when that is one too many.
  bool enterContainer();
  void leaveContainer() { --depth; }

 private:
  std::vector<ns::ErrorPtr> trace_;
};

// The engine under every family's classes.
ns::Value parseFragment(State& state, Text text);
ns::Value parseObject(State& state, Text text);
struct WriteOptions {
  bool sortKeys = false;
  bool humanReadable = false;
};
std::optional<std::string> writeFragment(State& state, const ns::Value& value, WriteOptions options);
std::optional<std::string> writeObject(State& state, const ns::Value& value, WriteOptions options);

// The class that a family member registers, built on first use.
const ns::Class& defineClass(const char* name, const ns::Class& superclass, ns::Class::Factory factory);

// Base of a family: the error trace and the depth limit (set to 512 when made).
template <class Names>
class Base : public ns::Object {
 public:
  static const ns::Class& staticClass() {
    static const ns::Class& cls =
        defineClass(Names::kBase, ns::Object::staticClass(), ns::detail::factoryFor<Base>());
    return cls;
  }
  const ns::Class& objectClass() const override { return staticClass(); }

  const std::vector<ns::ErrorPtr>& errorTrace() const { return state_.errorTrace(); }
  uint32_t maxDepth() const { return state_.maxDepth; }
  void setMaxDepth(uint32_t maxDepth) { state_.maxDepth = maxDepth; }
  // Containers open at this moment of a call; where a failed call stopped, after it.
  uint32_t depth() const { return state_.depth; }
  void addErrorWithCode(unsigned code, std::string description) {
    state_.addErrorWithCode(code, std::move(description));
  }
  void clearErrorTrace() { state_.clearErrorTrace(); }

 protected:
  State state_;
};

// Reads JSON text. objectWithString wants an object or an array at the top (code 4 otherwise);
// fragmentWithString takes any single value.
template <class Names>
class Parser : public Base<Names> {
 public:
  static const ns::Class& staticClass() {
    static const ns::Class& cls =
        defineClass(Names::kParser, Base<Names>::staticClass(), ns::detail::factoryFor<Parser>());
    return cls;
  }
  const ns::Class& objectClass() const override { return staticClass(); }

  ns::Value objectWithString(Text text) { return parseObject(this->state_, text); }
  ns::Value fragmentWithString(Text text) { return parseFragment(this->state_, text); }
};

// Writes JSON text. stringWithObject wants an object or an array at the top (or an object whose
// "proxyForJson" method gives one); stringWithFragment writes any supported value.
template <class Names>
class Writer : public Base<Names> {
 public:
  static const ns::Class& staticClass() {
    static const ns::Class& cls =
        defineClass(Names::kWriter, Base<Names>::staticClass(), ns::detail::factoryFor<Writer>());
    return cls;
  }
  const ns::Class& objectClass() const override { return staticClass(); }

  std::optional<std::string> stringWithObject(const ns::Value& value) {
    return writeObject(this->state_, value, options_);
  }
  std::optional<std::string> stringWithFragment(const ns::Value& value) {
    return writeFragment(this->state_, value, options_);
  }

  // Keys in ascending order (UTF-16 code units) instead of the dictionary's own order.
  bool sortKeys() const { return options_.sortKeys; }
  void setSortKeys(bool sortKeys) { options_.sortKeys = sortKeys; }
  // One element or member a line, indented two spaces a level, " : " between key and value.
  bool humanReadable() const { return options_.humanReadable; }
  void setHumanReadable(bool humanReadable) { options_.humanReadable = humanReadable; }

 private:
  WriteOptions options_;
};

// One parser and one writer behind one interface. After a failed call the facade's own trace is a
// copy of the failing component's; a successful call leaves it as it was.
template <class Names>
class Facade : public Base<Names> {
 public:
  static const ns::Class& staticClass() {
    static const ns::Class& cls =
        defineClass(Names::kFacade, Base<Names>::staticClass(), ns::detail::factoryFor<Facade>());
    return cls;
  }
  const ns::Class& objectClass() const override { return staticClass(); }

  const std::shared_ptr<Writer<Names>>& jsonWriter() const { return writer_; }
  const std::shared_ptr<Parser<Names>>& jsonParser() const { return parser_; }

  std::optional<std::string> stringWithObject(const ns::Value& value) {
    return finish(writer_->stringWithObject(value), *writer_, nullptr);
  }
  ns::Value objectWithString(Text text) { return finish(parser_->objectWithString(text), *parser_, nullptr); }

  // With allowScalar any value, else only an object or an array at the top. On failure *error (when
  // error is not null) gets the last error of the trace.
  std::optional<std::string> stringWithObject(const ns::Value& value, bool allowScalar, ns::ErrorPtr* error) {
    return finish(allowScalar ? writer_->stringWithFragment(value) : writer_->stringWithObject(value), *writer_,
                  error);
  }
  ns::Value objectWithString(Text text, bool allowScalar, ns::ErrorPtr* error) {
    return finish(allowScalar ? parser_->fragmentWithString(text) : parser_->objectWithString(text), *parser_,
                  error);
  }
  std::optional<std::string> stringWithFragment(const ns::Value& value, ns::ErrorPtr* error) {
    return stringWithObject(value, true, error);
  }
  ns::Value fragmentWithString(Text text, ns::ErrorPtr* error) { return objectWithString(text, true, error); }
  std::optional<std::string> stringWithObject(const ns::Value& value, ns::ErrorPtr* error) {
    return stringWithObject(value, false, error);
  }
  ns::Value objectWithString(Text text, ns::ErrorPtr* error) { return objectWithString(text, false, error); }

  // The parser's limit; setting it sets the parser's and the writer's.
  uint32_t maxDepth() const { return parser_->maxDepth(); }
  void setMaxDepth(uint32_t maxDepth) {
    parser_->setMaxDepth(maxDepth);
    writer_->setMaxDepth(maxDepth);
  }
  bool humanReadable() const { return writer_->humanReadable(); }
  void setHumanReadable(bool humanReadable) { writer_->setHumanReadable(humanReadable); }
  bool sortKeys() const { return writer_->sortKeys(); }
  void setSortKeys(bool sortKeys) { writer_->setSortKeys(sortKeys); }

 private:
  template <typename Result>
  Result finish(Result result, const Base<Names>& component, ns::ErrorPtr* error) {
    const bool failed = [&] {
      if constexpr (std::is_same_v<Result, ns::Value>) return result.isNil();
      else return !result.has_value();
    }();
    if (failed) {
      this->state_.setErrorTrace(component.errorTrace());
      if (error) *error = component.errorTrace().empty() ? nullptr : component.errorTrace().back();
    }
    return result;
  }

  std::shared_ptr<Writer<Names>> writer_ = std::make_shared<Writer<Names>>();
  std::shared_ptr<Parser<Names>> parser_ = std::make_shared<Parser<Names>>();
};

}  // namespace ljson
