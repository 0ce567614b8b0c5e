/*
 * Simulates the device's contacts store. The FakeAddressBook singleton holds the people, the
 * authorization status and the scripted user answer to the access prompt. It tracks every
 * AddressBook made by create() through weak pointers. Changes to people go through announce(),
 * which calls each live book's announceChange(); that posts each registered callback on the run
 * loop it was registered from. Access requests queue their completions while one prompt is up, and
 * all completions are answered on a serial queue.
 */
#include "platform/device/address_book.h"

#include <algorithm>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"

namespace dev {

namespace {

// The address book answers on a queue of its own, as the device's contacts service does.
std::shared_ptr<ns::dispatch::Queue> answerQueue() {
  // Allocated and never freed, so the queue is never destroyed and stays usable during static
  // destruction.
  static auto* queue = new std::shared_ptr<ns::dispatch::Queue>(ns::dispatch::createSerialQueue("dev.addressbook"));
  return *queue;
}

}  // namespace

struct AddressBook::Registration {
  ExternalChangeCallback callback;
  void* context;
  // The run loop of the registering thread; the callback is posted there, and skipped once that
  // loop is gone.
  std::weak_ptr<ns::RunLoop> loop;
};

// --- AddressBook

AuthorizationStatus AddressBook::authorizationStatus() { return FakeAddressBook::shared().authorizationStatus(); }

std::shared_ptr<AddressBook> AddressBook::create() {
  auto book = std::make_shared<AddressBook>();
  FakeAddressBook::shared().track(book);
  return book;
}

void AddressBook::requestAccess(AccessCompletion completion) {
  FakeAddressBook::shared().requestAccess(std::move(completion));
}

std::vector<Person> AddressBook::copyArrayOfAllPeople() const {
  // Every read is empty unless access is Authorized, including personCount and personWithRecordID.
  if (authorizationStatus() != AuthorizationStatus::Authorized) return {};
  return FakeAddressBook::shared().people();
}

size_t AddressBook::personCount() const { return copyArrayOfAllPeople().size(); }

std::optional<Person> AddressBook::personWithRecordID(RecordID id) const {
  for (auto& person : copyArrayOfAllPeople()) {
    if (person.recordID == id) return person;
  }
  return std::nullopt;
}

void AddressBook::registerExternalChangeCallback(ExternalChangeCallback callback, void* context) {
  if (!callback) return;
  std::lock_guard lock(mutex_);
  for (const auto& r : registrations_) {
    // Registering the same callback and context twice keeps one registration.
    if (r->callback == callback && r->context == context) return;
  }
  auto registration = std::make_shared<Registration>();
  registration->callback = callback;
  registration->context = context;
  registration->loop = ns::RunLoop::current().shared_from_this();
  registrations_.push_back(std::move(registration));
}

void AddressBook::unregisterExternalChangeCallback(ExternalChangeCallback callback, void* context) {
  std::lock_guard lock(mutex_);
  std::erase_if(registrations_, [&](const auto& r) { return r->callback == callback && r->context == context; });
}

void AddressBook::announceChange() {
  std::vector<std::shared_ptr<Registration>> registrations;
  {
    std::lock_guard lock(mutex_);
    // Copied so the callbacks are posted without holding the book's mutex.
    registrations = registrations_;
  }
  std::weak_ptr<AddressBook> weakBook = weak_from_this();
  for (auto& registration : registrations) {
    auto loop = registration->loop.lock();
    if (!loop) continue;
    loop->perform([weakBook, registration] {
      auto book = weakBook.lock();
      if (!book) return;
      {
        std::lock_guard lock(book->mutex_);
        // A callback unregistered after the change but before this turn of the loop is not called.
        if (std::find(book->registrations_.begin(), book->registrations_.end(), registration) ==
            book->registrations_.end()) {
          return;
        }
      }
      registration->callback(*book, ns::Dictionary{}, registration->context);
    });
  }
}

// --- FakeAddressBook

FakeAddressBook& FakeAddressBook::shared() {
  static auto* fake = new FakeAddressBook();
  return *fake;
}

void FakeAddressBook::resetForTesting() { shared().reset(); }

// Bumping promptGeneration_ turns a scheduled prompt answer into a no-op; registrations are
// cleared after the fake's lock is released.
void FakeAddressBook::reset() {
  std::vector<std::weak_ptr<AddressBook>> books;
  {
    std::lock_guard lock(mutex_);
    status_ = AuthorizationStatus::NotDetermined;
    userAnswer_ = true;
    answerDelay_ = 0;
    promptUp_ = false;
    ++promptGeneration_;
    prompts_ = 0;
    pending_.clear();
    people_.clear();
    nextID_ = 1;
    books.swap(books_);
  }
  for (auto& weak : books) {
    if (auto book = weak.lock()) {
      std::lock_guard lock(book->mutex_);
      book->registrations_.clear();
    }
  }
}

void FakeAddressBook::track(const std::shared_ptr<AddressBook>& book) {
  std::lock_guard lock(mutex_);
  std::erase_if(books_, [](const auto& weak) { return weak.expired(); });
  books_.push_back(book);
}

AuthorizationStatus FakeAddressBook::authorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void FakeAddressBook::setAuthorizationStatus(AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void FakeAddressBook::setUserAnswer(std::optional<bool> granted, double delay) {
  std::lock_guard lock(mutex_);
  userAnswer_ = granted;
  answerDelay_ = delay;
}

void FakeAddressBook::requestAccess(AddressBook::AccessCompletion completion) {
  // A null completion is replaced, so the queued call never calls an empty function.
  if (!completion) completion = [](bool, const ns::ErrorPtr&) {};
  std::unique_lock lock(mutex_);
  if (status_ != AuthorizationStatus::NotDetermined) {
    bool granted = status_ == AuthorizationStatus::Authorized;
    lock.unlock();
    answerQueue()->async([completion = std::move(completion), granted] { completion(granted, nullptr); });
    return;
  }
  pending_.push_back(std::move(completion));
  // Later requests join the open prompt, so one prompt answers them all and prompts_ counts
  // prompts rather than requests.
  if (promptUp_) return;
  promptUp_ = true;
  ++prompts_;
  // With no scripted answer the prompt stays up until answerPrompt is called.
  if (!userAnswer_) return;
  auto answerNow = [this, generation = promptGeneration_, granted = *userAnswer_] {
    {
      std::lock_guard guard(mutex_);
      if (generation != promptGeneration_) return;  // reset since the prompt went up
    }
    answerPrompt(granted);
  };
  // Scheduled before the lock is released, so whoever sees the request pending may move the
  // clock on and be sure the answer comes.
  if (answerDelay_ > 0) {
    answerQueue()->after(answerDelay_, answerNow);
  } else {
    answerQueue()->async(answerNow);
  }
}

void FakeAddressBook::answerPrompt(bool granted) {
  std::vector<AddressBook::AccessCompletion> waiting;
  {
    std::lock_guard lock(mutex_);
    // Without an open prompt this does nothing, so a second answer is ignored.
    if (!promptUp_) return;
    promptUp_ = false;
    // A scheduled answer still waiting is dropped once this answer is given.
    ++promptGeneration_;
    status_ = granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
    waiting.swap(pending_);
  }
  for (auto& completion : waiting) {
    answerQueue()->async([completion = std::move(completion), granted] { completion(granted, nullptr); });
  }
}

size_t FakeAddressBook::pendingRequestCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

size_t FakeAddressBook::promptCount() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

RecordID FakeAddressBook::addPerson(Person person) {
  RecordID id;
  {
    std::lock_guard lock(mutex_);
    // IDs only grow until reset, so a removed person's ID is not given out again.
    id = nextID_++;
    person.recordID = id;
    people_.push_back(std::move(person));
  }
  announce();
  return id;
}

bool FakeAddressBook::removePerson(RecordID id) {
  bool removed;
  {
    std::lock_guard lock(mutex_);
    removed = std::erase_if(people_, [id](const Person& p) { return p.recordID == id; }) > 0;
  }
  if (removed) announce();
  return removed;
}

void FakeAddressBook::setPeople(std::vector<Person> people) {
  {
    std::lock_guard lock(mutex_);
    // Replacing everyone assigns fresh IDs, so old IDs no longer find anyone.
    for (auto& person : people) person.recordID = nextID_++;
    people_ = std::move(people);
  }
  announce();
}

void FakeAddressBook::notifyExternalChange() { announce(); }

void FakeAddressBook::announce() {
  std::vector<std::shared_ptr<AddressBook>> books;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : books_) {
      if (auto book = weak.lock()) books.push_back(std::move(book));
    }
  }
  // Called outside the fake's lock; announceChange takes each book's own mutex.
  for (auto& book : books) book->announceChange();
}

size_t FakeAddressBook::registrationCount() const {
  std::vector<std::shared_ptr<AddressBook>> books;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : books_) {
      if (auto book = weak.lock()) books.push_back(std::move(book));
    }
  }
  size_t count = 0;
  for (auto& book : books) {
    // Each book's mutex is taken only after the fake's mutex is released.
    std::lock_guard lock(book->mutex_);
    count += book->registrations_.size();
  }
  return count;
}

std::vector<Person> FakeAddressBook::people() const {
  std::lock_guard lock(mutex_);
  return people_;
}

}  // namespace dev
