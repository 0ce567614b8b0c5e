#include "platform/foundation/url_error.h"

namespace ns {
namespace {

const char* descriptionFor(int code) {
  switch (code) {
    case kURLErrorUnknown: return "unknown error";
    case kURLErrorCancelled: return "cancelled";
    case kURLErrorBadURL: return "bad URL";
    case kURLErrorTimedOut: return "The request timed out.";
    case kURLErrorUnsupportedURL: return "unsupported URL";
    case kURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case kURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case kURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case kURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case kURLErrorNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case kURLErrorBadServerResponse: return "bad server response";
    case kURLErrorCannotDecodeContentData: return "cannot decode content data";
    case kURLErrorRequestBodyStreamExhausted: return "request body stream exhausted";
    case kURLErrorFileDoesNotExist: return "The requested URL was not found on this server.";
    case kURLErrorDataLengthExceedsMaximum: return "resource exceeds maximum size";
    case kURLErrorSecureConnectionFailed:
      return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case kURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    default: return nullptr;
  }
}

}  // namespace

ErrorPtr makeURLError(int code, const std::string& failingURL, const std::string& debugDescription) {
  Dictionary info;
  if (const char* text = descriptionFor(code)) info.set(kLocalizedDescriptionKey, text);
  if (!failingURL.empty()) info.set(kURLErrorFailingURLStringErrorKey, failingURL);
  if (!debugDescription.empty()) info.set(kDebugDescriptionErrorKey, debugDescription);
  return Error::make(kURLErrorDomain, code, std::move(info));
}

}  // namespace ns
