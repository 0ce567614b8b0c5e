#include "platform/foundation/network_thread.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "platform/foundation/url_error.h"

namespace ns::detail {
namespace {

std::mutex& trustAnchorsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& trustAnchors() {
  static auto* pem = new std::string;  // never destroyed: the network thread outlives statics
  return *pem;
}

// Header bytes and lines of one reply, interim replies included, beyond which it is taken for an
// attack rather than a reply (each field is also looked up by name as it is added).
constexpr size_t kMaximumHeaderBytes = size_t{256} << 10;
constexpr size_t kMaximumHeaderLines = 2000;

struct Transfer {
  uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  TransferRequest request;
  std::shared_ptr<TransferClient> client;
  bool streamOpened = false;
  bool streamFailed = false;
  // Why the transfer was stopped from a callback, when it was.
  bool bodyTooLarge = false;
  bool badReply = false;
  int64_t bodyReceived = 0;
  size_t headerBytes = 0;
  size_t headerLines = 0;
  // The reply being read: interim (1xx) replies are skipped, only the final one is reported.
  int status = 0;
  HTTPHeaderFields headers;
  std::string lastHeaderName;
  bool responseReported = false;
  curl_off_t lastSent = 0;
  int64_t streamRead = 0;
  int64_t streamLength = -1;  // as the caller declared it, -1 when unknown
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
    if (streamOpened && request.bodyStream) request.bodyStream->close();
  }
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// A header value must stay on its line: line breaks in it would let it add fields of its own.
std::string oneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return out;
}

size_t onHeader(char* buffer, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  const size_t length = size * count;
  if (t->responseReported) return length;  // trailers
  // Many short lines add up as surely as one long one.
  t->headerBytes += length;
  if (t->headerBytes > kMaximumHeaderBytes || ++t->headerLines > kMaximumHeaderLines) {
    t->badReply = true;
    return 0;
  }
  std::string_view line(buffer, length);
  if (line.substr(0, 5) == "HTTP/") {
    t->status = 0;
    t->headers = {};
    t->lastHeaderName.clear();
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      std::string_view code = line.substr(space + 1, 3);
      if (code.size() == 3 && std::isdigit(static_cast<unsigned char>(code[0])) &&
          std::isdigit(static_cast<unsigned char>(code[1])) && std::isdigit(static_cast<unsigned char>(code[2])))
        t->status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    }
    if (t->status == 0) {
      t->badReply = true;
      return 0;
    }
    return length;
  }
  if (trim(line).empty()) {
    if (t->status >= 100 && t->status < 200) return length;  // interim reply; the real one follows
    t->responseReported = true;
    t->client->transferReceivedResponse(t->status, std::move(t->headers));
    return length;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !t->lastHeaderName.empty()) {
    // A folded continuation of the previous field.
    auto previous = t->headers.value(t->lastHeaderName).value_or("");
    t->headers.set(t->lastHeaderName, previous + " " + std::string(trim(line)));
    return length;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  std::string name(trim(line.substr(0, colon)));
  if (name.empty()) return length;
  t->headers.add(name, std::string(trim(line.substr(colon + 1))));
  t->lastHeaderName = std::move(name);
  return length;
}

size_t onWrite(char* buffer, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  const size_t length = size * count;
  // Counted as the decoded bytes arrive: a small compressed reply can inflate without end.
  t->bodyReceived += static_cast<int64_t>(length);
  if (t->bodyReceived > t->request.maximumBodySize) {
    t->bodyTooLarge = true;
    return 0;
  }
  if (length) t->client->transferReceivedData(reinterpret_cast<const uint8_t*>(buffer), length);
  return length;
}

size_t onRead(char* buffer, size_t size, size_t count, void* userdata) {
  auto* t = static_cast<Transfer*>(userdata);
  auto& stream = t->request.bodyStream;
  if (!stream) return 0;
  if (!t->streamOpened) {
    t->streamOpened = true;
    stream->open();
  }
  const int64_t n = stream->read(reinterpret_cast<uint8_t*>(buffer), size * count);
  if (n < 0) {
    t->streamFailed = true;
    return CURL_READFUNC_ABORT;
  }
  // Counted here rather than from the transfer's totals, which include chunk framing.
  if (n > 0) {
    t->streamRead += n;
    t->client->transferSentData(t->streamRead, t->streamLength);
  }
  return static_cast<size_t>(n);
}

int onProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) {
  auto* t = static_cast<Transfer*>(userdata);
  if (uploaded > t->lastSent && t->request.body) {
    t->lastSent = uploaded;
    t->client->transferSentData(uploaded, uploadTotal);
  }
  return 0;
}

int errorCodeFor(const Transfer& t, CURLcode result, long osErrno) {
  if (t.bodyTooLarge) return kURLErrorDataLengthExceedsMaximum;
  if (t.badReply) return kURLErrorBadServerResponse;
  switch (result) {
    // Only http and https URLs reach the transfer, so the library refuses the server's answer
    // here: an HTTP/0.9 reply or a status line it cannot read.
    case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorBadServerResponse;
    // A header line over the library's limit; the reply is not one to read.
    case CURLE_OUT_OF_MEMORY: return t.responseReported ? kURLErrorUnknown : kURLErrorBadServerResponse;
    case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      if (osErrno == ENETUNREACH || osErrno == ENETDOWN) return kURLErrorNotConnectedToInternet;
      return kURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return kURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return kURLErrorBadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING: return kURLErrorCannotDecodeContentData;
    case CURLE_FILESIZE_EXCEEDED: return kURLErrorDataLengthExceedsMaximum;
    case CURLE_PEER_FAILED_VERIFICATION: return kURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED: return kURLErrorSecureConnectionFailed;
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      return t.streamFailed ? kURLErrorRequestBodyStreamExhausted : kURLErrorUnknown;
    default: return kURLErrorUnknown;
  }
}

}  // namespace

struct StartCommand {
  uint64_t id;
  TransferRequest request;
  std::shared_ptr<TransferClient> client;
};
struct CancelCommand {
  uint64_t id;
};
using Command = std::variant<StartCommand, CancelCommand>;

struct TransferLoop::State {
  CURLM* multi = nullptr;
  mutable std::mutex mutex;
  std::deque<Command> commands;
  uint64_t nextId = 1;
  size_t active = 0;  // under mutex: started and not yet finished or cancelled
  // Owned by the driving thread alone.
  std::map<uint64_t, std::unique_ptr<Transfer>> transfers;

  void begin(StartCommand command);
  void end(uint64_t id);
  void takeCommands();
  void reportFinished();
};

TransferLoop::TransferLoop() : state_(std::make_unique<State>()) {
  // Once for the process, before the first handle: the library's set-up is not safe to repeat
  // from several threads at once.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  state_->multi = curl_multi_init();
}

TransferLoop::~TransferLoop() {
  for (auto& [id, transfer] : state_->transfers) curl_multi_remove_handle(state_->multi, transfer->easy);
  state_->transfers.clear();
  curl_multi_cleanup(state_->multi);
}

NetworkThread& NetworkThread::shared() {
  // Never destroyed: connections may still be running while the process exits.
  static NetworkThread* thread = new NetworkThread();
  return *thread;
}

NetworkThread::NetworkThread() : loop_(std::make_shared<TransferLoop>()) {
  std::thread([loop = loop_] {
    for (;;) {
      loop->work();
      loop->wait(1000);
    }
  }).detach();
}

uint64_t TransferLoop::start(TransferRequest request, std::shared_ptr<TransferClient> client) {
  uint64_t id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextId++;
    ++state_->active;
    state_->commands.push_back(StartCommand{id, std::move(request), std::move(client)});
  }
  wakeUp();
  return id;
}

void TransferLoop::cancel(uint64_t id) {
  {
    std::lock_guard lock(state_->mutex);
    state_->commands.push_back(CancelCommand{id});
  }
  wakeUp();
}

size_t TransferLoop::activeCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->active;
}

uint64_t TransferLoop::startedCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->nextId - 1;
}

void TransferLoop::work() {
  state_->takeCommands();
  int running = 0;
  curl_multi_perform(state_->multi, &running);
  state_->reportFinished();
}

void TransferLoop::wait(int milliseconds) { curl_multi_poll(state_->multi, nullptr, 0, milliseconds, nullptr); }

void TransferLoop::wakeUp() { curl_multi_wakeup(state_->multi); }

void TransferLoop::State::takeCommands() {
  std::deque<Command> taken;
  {
    std::lock_guard lock(mutex);
    taken.swap(commands);
  }
  for (auto& command : taken) {
    if (auto* start = std::get_if<StartCommand>(&command)) {
      begin(std::move(*start));
    } else {
      end(std::get<CancelCommand>(command).id);
    }
  }
}

void TransferLoop::State::end(uint64_t id) {
  auto it = transfers.find(id);
  if (it == transfers.end()) return;
  curl_multi_remove_handle(multi, it->second->easy);
  transfers.erase(it);
  std::lock_guard lock(mutex);
  --active;
}

void TransferLoop::State::begin(StartCommand command) {
  auto t = std::make_unique<Transfer>();
  t->id = command.id;
  t->request = std::move(command.request);
  t->client = std::move(command.client);
  t->easy = curl_easy_init();
  if (!t->easy) {
    auto client = t->client;
    {
      std::lock_guard lock(mutex);
      --active;
    }
    client->transferFinished(makeURLError(kURLErrorUnknown, t->request.url, "no transfer handle"));
    return;
  }
  CURL* e = t->easy;
  const TransferRequest& r = t->request;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A transfer cancelled while its host name is still being looked up would otherwise wait for
  // the lookup to end (seconds, with a slow name server), stalling every other transfer of the
  // loop; this leaves the lookup thread to finish and clean up on its own.
  curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  {
    std::lock_guard lock(trustAnchorsMutex());
    if (!trustAnchors().empty()) {
      curl_blob anchors{trustAnchors().data(), trustAnchors().size(), CURL_BLOB_COPY};
      curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &anchors);
    }
  }
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(t->id)));

  // Content length the caller declared for a stream body; curl computes its own header.
  bool callerSetsEncoding = false;
  bool callerSetsExpect = false;
  for (const auto& [name, value] : r.headers) {
    if (headerNameEquals(name, "Content-Length")) {
      if (r.bodyStream) {
        char* endPointer = nullptr;
        const long long n = std::strtoll(value.c_str(), &endPointer, 10);
        if (endPointer && *endPointer == '\0' && n >= 0) t->streamLength = n;
      }
      continue;
    }
    if (headerNameEquals(name, "Accept-Encoding")) callerSetsEncoding = true;
    if (headerNameEquals(name, "Expect")) callerSetsExpect = true;
    const std::string cleanName = oneLine(name);
    if (cleanName.find(':') != std::string::npos || trim(cleanName).empty()) continue;
    const std::string line = value.empty() ? cleanName + ";" : cleanName + ": " + oneLine(value);
    t->headerList = curl_slist_append(t->headerList, line.c_str());
  }
  // Waiting for "100 Continue" would only slow every upload down.
  if (!callerSetsExpect) t->headerList = curl_slist_append(t->headerList, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
  if (!callerSetsEncoding) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");

  if (r.body || r.bodyStream) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    if (r.body) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->empty() ? "" : reinterpret_cast<const char*>(r.body->data()));
    } else {
      curl_easy_setopt(e, CURLOPT_READFUNCTION, onRead);
      curl_easy_setopt(e, CURLOPT_READDATA, t.get());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->streamLength));
    }
    if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  } else if (r.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (r.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  if (r.basicCredentials) {
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(e, CURLOPT_USERNAME, r.basicCredentials->first.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, r.basicCredentials->second.c_str());
  }

  if (curl_multi_add_handle(multi, e) != CURLM_OK) {
    auto client = t->client;
    const std::string url = r.url;
    {
      std::lock_guard lock(mutex);
      --active;
    }
    t.reset();
    client->transferFinished(makeURLError(kURLErrorUnknown, url, "transfer not accepted"));
    return;
  }
  transfers.emplace(t->id, std::move(t));
}

void TransferLoop::State::reportFinished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* privateData = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
    const auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(privateData));
    auto it = transfers.find(id);
    if (it == transfers.end()) continue;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers.erase(it);
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(multi, t->easy);
    ErrorPtr error;
    if (result != CURLE_OK) {
      long osErrno = 0;
      curl_easy_getinfo(t->easy, CURLINFO_OS_ERRNO, &osErrno);
      std::string debug = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(result);
      error = makeURLError(errorCodeFor(*t, result, osErrno), t->request.url, debug);
    } else if (!t->responseReported) {
      error = makeURLError(kURLErrorBadServerResponse, t->request.url, "no HTTP reply");
    }
    auto client = t->client;
    t.reset();
    client->transferFinished(error);
    // Counted until its client has been told, so that a transfer is never seen neither active
    // nor delivered.
    std::lock_guard lock(mutex);
    --active;
  }
}

void setTrustAnchorCertificates(std::string pem) {
  std::lock_guard lock(trustAnchorsMutex());
  trustAnchors() = std::move(pem);
}

}  // namespace ns::detail
