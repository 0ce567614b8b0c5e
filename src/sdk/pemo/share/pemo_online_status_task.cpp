/*
 * Runs one online-status query as a task. main builds the query URL from the held numbers and
 * starts a connection with the task as its delegate. The connection's callbacks gather the reply
 * bytes, and the finish callback parses them and hands the delegate a number-to-answer dictionary.
 * connection_ and stringData_ are the state shared across these callbacks, and every end path
 * clears them before finish().
 */
#include "src/sdk/pemo/share/pemo_online_status_task.h"

#include "platform/foundation/url.h"
#include "platform/foundation/utf16.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"

NS_DEFINE_CLASS(PemoApiTaskGetPemoUinOnlineStatues, PemoApiTask)

std::shared_ptr<PemoApiTaskGetPemoUinOnlineStatues> PemoApiTaskGetPemoUinOnlineStatues::initWithPemoUins(
    std::vector<std::string> uins, const std::weak_ptr<PemoApiInterfaceDelegate>& delegate) {
  auto task = std::make_shared<PemoApiTaskGetPemoUinOnlineStatues>();
  task->uins_ = std::move(uins);
  task->delegate_ = delegate;
  return task;
}

void PemoApiTaskGetPemoUinOnlineStatues::main() {
  // A rerun drops any earlier connection and its partial bytes, so the replies of two runs never
  // mix in one buffer.
  if (connection_) connection_->cancel();
  connection_.reset();
  stringData_.reset();
  const auto url = ns::URL::URLWithString(PemoOpenApiUtility::urlStringWithPemoUinsArray(uins_));
  // A number list that does not form a URL ends the task without telling the delegate.
  if (!url) {
    finish();
    return;
  }
  const ns::URLRequest request(*url, ns::URLRequest::CachePolicy::UseProtocolCachePolicy, kTimeout);
  connection_ = ns::URLConnection::connectionWithRequest(
      request, std::static_pointer_cast<PemoApiTaskGetPemoUinOnlineStatues>(shared_from_this()));
}

void PemoApiTaskGetPemoUinOnlineStatues::connectionDidReceiveData(ns::URLConnection&, const ns::Data& data) {
  // The buffer is made on the first chunk, so a reply with no body reaches the finish step as no
  // data and reads as empty text.
  if (!stringData_) {
    stringData_.emplace();
    stringData_->reserve(2048);
  }
  stringData_->insert(stringData_->end(), data.begin(), data.end());
}

void PemoApiTaskGetPemoUinOnlineStatues::connectionDidFinishLoading(ns::URLConnection&) {
  connection_.reset();
  const std::string text = stringData_ ? ns::stringFromData(*stringData_) : std::string();
  // A reply that is not UTF-8 reads as no text, so as no answers.
  const ns::Dictionary statuses = ns::utf16::isValidUtf8(text)
                                      ? PemoOpenApiUtility::dictionaryWithReturnString(text, uins_)
                                      : ns::Dictionary();
  // The delegate is told even when the dictionary is empty, as long as it is still alive and
  // answers respondsToIsOnlineResponse.
  if (auto delegate = delegate_.lock(); delegate && delegate->respondsToIsOnlineResponse()) {
    delegate->isOnlineResponse(statuses);
  }
  stringData_.reset();
  finish();
}

void PemoApiTaskGetPemoUinOnlineStatues::connectionDidFailWithError(ns::URLConnection&, const ns::ErrorPtr&) {
  connection_.reset();
  stringData_.reset();
  finish();
}
