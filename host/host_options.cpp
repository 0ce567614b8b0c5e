/*
 * Turns the program's arguments and environment into HostOptions. The home is chosen first from
 * the environment, and the endpoints are read from the QM_ variables; after that, each flag on the
 * command line overrides them, taken left to right. Every endpoint and storage host, whatever its
 * source, then has its trailing slashes dropped and must be an http or https URL with something
 * after the scheme. The first problem found stops the parse and is returned in error, with the
 * options filled only up to that point.
 */
#include "host/host_options.h"

namespace quillmere {

namespace {

// Splits on commas and drops empty items, so "a,,b," gives {"a","b"} and "" gives nothing. The
// loop runs while start <= size so that an item after the last comma is still taken. On "a," the
// second pass has start equal to size, takes an empty substring, skips it and stops at the npos
// break.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) items.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

std::string trimmedURL(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

bool isHTTPURL(const std::string& url) {
  return (url.rfind("http://", 0) == 0 && url.size() > 7) || (url.rfind("https://", 0) == 0 && url.size() > 8);
}

// Each variable counts only when it is set and non-empty. The last fallback is a relative folder,
// resolved from the working directory.
std::string defaultHome(const Environment& environment) {
  if (const char* home = environment("QM_HOME"); home && *home) return home;
  if (const char* data = environment("XDG_DATA_HOME"); data && *data) return std::string(data) + "/quillmere";
  if (const char* user = environment("HOME"); user && *user) return std::string(user) + "/.local/share/quillmere";
  return "quillmere-home";
}

}  // namespace

OptionsParse parseHostOptions(const std::vector<std::string>& args, const Environment& environment) {
  OptionsParse parse;
  HostOptions& o = parse.options;
  o.home = defaultHome(environment);
  auto fromEnvironment = [&](const char* name) -> std::optional<std::string> {
    if (const char* value = environment(name); value && *value) return std::string(value);
    return std::nullopt;
  };
  // The environment is read before the flags so that a flag given later replaces its value.
  o.mrpEndpoint = fromEnvironment("QM_MRP_ENDPOINT");
  o.formAPIBase = fromEnvironment("QM_FORM_API");
  if (auto hosts = fromEnvironment("QM_STORAGE_HOSTS")) o.storageHosts = splitList(*hosts);
  o.shareSiteBase = fromEnvironment("QM_SHARE_SITE");

  // A repeated flag overwrites its earlier value, except --script, which appends each file to the
  // list.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      o.help = true;
      continue;
    }
    if (flag == "--verbose" || flag == "-v") {
      o.verbose = true;
      continue;
    }
    const bool known = flag == "--home" || flag == "--script" || flag == "--out" || flag == "--mrp" ||
                       flag == "--form-api" || flag == "--storage" || flag == "--share-site";
    if (!known) {
      parse.error = "unknown option " + flag;
      return parse;
    }
    // A missing or empty next argument is an error rather than an empty value.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      parse.error = flag + " needs a value";
      return parse;
    }
    // Consumes the value, so the loop's ++i moves on to the next flag.
    const std::string& value = args[++i];
    if (flag == "--home") o.home = value;
    if (flag == "--script") o.scripts.push_back(value);
    if (flag == "--out") o.out = value;
    if (flag == "--mrp") o.mrpEndpoint = value;
    if (flag == "--form-api") o.formAPIBase = value;
    // --storage replaces the whole list from QM_STORAGE_HOSTS; it does not add to it.
    if (flag == "--storage") o.storageHosts = splitList(value);
    if (flag == "--share-site") o.shareSiteBase = value;
  }

  // Pointers to the three optional endpoints let one loop trim them in place; unset ones are
  // skipped. Checking happens only after all flags are read, so an environment value that a flag
  // replaced is not checked.
  for (auto* url : {&o.mrpEndpoint, &o.formAPIBase, &o.shareSiteBase}) {
    if (!*url) continue;
    **url = trimmedURL(**url);
    if (!isHTTPURL(**url)) {
      parse.error = "not an http URL: " + **url;
      return parse;
    }
  }
  // Hosts are trimmed in place, so the returned list holds the cleaned URLs.
  for (auto& host : o.storageHosts) {
    host = trimmedURL(host);
    if (!isHTTPURL(host)) {
      parse.error = "not an http URL: " + host;
      return parse;
    }
  }
  return parse;
}

std::string hostUsage() {
  return "usage: quillmere [--home DIR] [--script FILE]... [--out DIR] [--verbose]\n"
         "                 [--mrp URL] [--form-api URL] [--storage URL,...] [--share-site URL]\n"
         "Runs the application headless on a 320x568 screen at scale 2 and drives it by the steps of\n"
         "FILE (or standard input). Endpoints not given (nor set in QM_MRP_ENDPOINT, QM_FORM_API,\n"
         "QM_STORAGE_HOSTS, QM_SHARE_SITE) are served by the demonstration operator in the process.\n"
         "Steps: tap \"text\", type \"text\", clear, swipe left|right|up|down [\"text\"], pull,\n"
         "scroll to \"text\", wait SECONDS, expect \"text\", expect-not \"text\", outline,\n"
         "snapshot NAME, alert \"button\", open-url URL, push \"fields\", background, foreground,\n"
         "head-picture \"nick\", launch [signed-in|signed-out], operator fail CODE [COUNT],\n"
         "device sms off|on, pick photo N|camera|cancel,\n"
         "install kalo|sayo|pemo|redov, install kalo old, install pemo old,\n"
         "uninstall kalo|sayo|pemo|redov, answer kalo|sayo|pemo ok|cancel|fail.\n";
}

}  // namespace quillmere
