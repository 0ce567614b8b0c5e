#include "src/sdk/kalo/grv_string_url_arguments.h"

#include "platform/foundation/url.h"

namespace GRVNSStringURLArgumentsAdditions {

namespace {
constexpr std::string_view kReservedInArguments = "!*'();:@&=+$,/?%#[]";

std::string plusAsBlank(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '+') c = ' ';
  return out;
}
}  // namespace

std::string grv_stringByEscapingForURLArgument(std::string_view text) {
  return ns::addingPercentEscapes(text, kReservedInArguments);
}

// The characters left alone are all legal in a URL, so the plain escaper already keeps them.
std::string grv_stringByEscapingForURLArgumentOnly(std::string_view text) { return ns::addingPercentEscapes(text); }

std::optional<std::string> grv_stringByUnescapingFromURLArgument(std::string_view text) {
  return ns::replacingPercentEscapes(plusAsBlank(text));
}

std::optional<std::string> grv_stringByEncodeByJsonAndUrlEncode(std::string_view text) {
  const std::string blanks = plusAsBlank(text);
  std::string out;
  out.reserve(blanks.size());
  for (size_t i = 0; i < blanks.size(); ++i) {
    // "\x41" (or "\X41") is the escape "%41".
    if (blanks[i] == '\\' && i + 1 < blanks.size() && (blanks[i + 1] == 'x' || blanks[i + 1] == 'X')) {
      out += '%';
      ++i;
    } else {
      out += blanks[i];
    }
  }
  return ns::replacingPercentEscapes(out);
}

}  // namespace GRVNSStringURLArgumentsAdditions
