#include "platform/foundation/url_request.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/http_url_response.h"

namespace ns {
namespace {

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = foldCase(c);
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool headerNameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

HTTPHeaderFields::HTTPHeaderFields(std::initializer_list<Field> fields) {
  for (const auto& [name, value] : fields) set(name, value);
}

size_t HTTPHeaderFields::indexOf(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (headerNameEquals(fields_[i].first, name)) return i;
  return kNone;
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
  const size_t i = indexOf(name);
  if (i == kNone) return std::nullopt;
  return fields_[i].second;
}

void HTTPHeaderFields::set(std::string_view name, std::string value) {
  if (const size_t i = indexOf(name); i != kNone) {
    fields_[i].second = std::move(value);
    return;
  }
  fields_.emplace_back(std::string(name), std::move(value));
}

void HTTPHeaderFields::add(std::string_view name, std::string value) {
  if (const size_t i = indexOf(name); i != kNone) {
    fields_[i].second += ", " + value;
    return;
  }
  fields_.emplace_back(std::string(name), std::move(value));
}

void HTTPHeaderFields::remove(std::string_view name) {
  std::erase_if(fields_, [&](const Field& field) { return headerNameEquals(field.first, name); });
}

void InputStream::open() {
  if (status_ != StreamStatus::NotOpen) return;
  status_ = StreamStatus::Open;
  notify(StreamEvent::OpenCompleted);
}

void InputStream::close() {
  if (status_ == StreamStatus::NotOpen) return;
  status_ = StreamStatus::Closed;
}

void InputStream::notify(StreamEvent event) {
  if (delegate_) delegate_->streamHandleEvent(*this, event);
}

int64_t InputStream::noteRead(int64_t n) {
  if (n < 0) {
    if (status_ != StreamStatus::Error) {
      status_ = StreamStatus::Error;
      notify(StreamEvent::ErrorOccurred);
    }
  } else if (n == 0) {
    if (status_ == StreamStatus::Open || status_ == StreamStatus::Reading) {
      status_ = StreamStatus::AtEnd;
      notify(StreamEvent::EndEncountered);
    }
  }
  return n;
}

int64_t DataInputStream::read(uint8_t* buffer, size_t maxLength) {
  const size_t n = std::min(maxLength, data_.size() - offset_);
  if (n) std::memcpy(buffer, data_.data() + offset_, n);
  offset_ += n;
  return noteRead(static_cast<int64_t>(n));
}

void URLRequest::setValue(std::optional<std::string> value, std::string_view field) {
  if (value)
    headers_.set(field, std::move(*value));
  else
    headers_.remove(field);
}

void URLRequest::setHTTPBody(std::optional<Data> body) {
  body_ = std::move(body);
  if (body_) bodyStream_.reset();
}

void URLRequest::setHTTPBodyStream(std::shared_ptr<InputStream> stream) {
  bodyStream_ = std::move(stream);
  if (bodyStream_) body_.reset();
}

int64_t HTTPURLResponse::expectedContentLength() const {
  auto text = headers_.value("Content-Length");
  if (!text) return kUnknownLength;
  std::string_view digits = trim(*text);
  if (digits.empty() || digits.size() > 18) return kUnknownLength;
  int64_t length = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kUnknownLength;
    length = length * 10 + (c - '0');
  }
  return length;
}

std::string HTTPURLResponse::MIMEType() const {
  auto type = headers_.value("Content-Type");
  if (!type) return {};
  std::string_view view = *type;
  return lowerCase(trim(view.substr(0, view.find(';'))));
}

std::optional<std::string> HTTPURLResponse::textEncodingName() const {
  auto type = headers_.value("Content-Type");
  if (!type) return std::nullopt;
  std::string_view rest = *type;
  size_t semicolon;
  while ((semicolon = rest.find(';')) != std::string_view::npos) {
    rest.remove_prefix(semicolon + 1);
    std::string_view parameter = trim(rest.substr(0, rest.find(';')));
    const size_t equals = parameter.find('=');
    if (equals == std::string_view::npos || !headerNameEquals(trim(parameter.substr(0, equals)), "charset")) continue;
    std::string_view value = trim(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.empty()) return std::nullopt;
    return lowerCase(value);
  }
  return std::nullopt;
}

}  // namespace ns
