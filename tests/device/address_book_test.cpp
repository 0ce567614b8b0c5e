/*
 * Tests the address book wrapper against the shared fake store. It covers how an access request is
 * answered: through a prompt, at once when the status is already decided, or several requests
 * behind a single prompt. It also checks that a refusal hides the stored people. It checks that
 * external change callbacks are deduplicated, delivered on the main loop and skipped once
 * unregistered. Tests that need time or main-thread delivery drive the fixture's clock and
 * pumpUntil instead of sleeping.
 */
#include "platform/device/address_book.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/main_loop.h"

namespace {

using dev::AddressBook;
using dev::AuthorizationStatus;
using dev::FakeAddressBook;

class AddressBookTest : public qmtest::MainLoopTest {
 protected:
  // The fake is a singleton, so it is reset in both the constructor and the destructor. Otherwise
  // status, people, registrations and pending prompts would leak from one test into the next.
  AddressBookTest() { FakeAddressBook::resetForTesting(); }
  ~AddressBookTest() override { FakeAddressBook::resetForTesting(); }

  // Builds a person whose phones all carry the mobile label. An absent name stays nullopt rather
  // than becoming an empty string, which the change test relies on.
  static dev::Person person(std::optional<std::string> first, std::optional<std::string> last,
                            std::vector<std::string> phones) {
    dev::Person p;
    p.firstName = std::move(first);
    p.lastName = std::move(last);
    for (auto& phone : phones) p.phones.push_back({dev::kPersonPhoneMobileLabel, std::move(phone)});
    return p;
  }
};

// The caller thread blocks on a semaphore while the main loop keeps running. The fake answers yes
// only after the fixture clock moves 0.05 s, so the status stays NotDetermined until then. The
// answer must arrive on a thread other than the blocked caller, or the wait could never be
// released.
TEST_F(AddressBookTest, AccessAnsweredAfterFiftyMillisecondsReleasesCallerBlockedOnSemaphore) {
  FakeAddressBook::shared().setUserAnswer(true, 0.05);
  auto book = AddressBook::create();
  std::atomic<bool> finished{false};
  bool granted = false;
  std::thread::id answeredOn;
  std::thread caller([&] {
    ns::dispatch::Semaphore semaphore(0);
    book->requestAccess([&](bool answer, const ns::ErrorPtr&) {
      granted = answer;
      answeredOn = std::this_thread::get_id();
      semaphore.signal();
    });
    EXPECT_TRUE(semaphore.wait(10));
    finished = true;
  });
  // The test waits until the request is pending, so the clock moves only after there is a request
  // waiting to be answered.
  ASSERT_TRUE(pumpUntil([] { return FakeAddressBook::shared().pendingRequestCount() == 1; }));
  EXPECT_EQ(AddressBook::authorizationStatus(), AuthorizationStatus::NotDetermined);
  clock_->advance(0.05);
  ASSERT_TRUE(pumpUntil([&] { return finished.load(); }));
  caller.join();
  EXPECT_TRUE(granted);
  EXPECT_NE(answeredOn, caller.get_id());
  EXPECT_EQ(AddressBook::authorizationStatus(), AuthorizationStatus::Authorized);
  EXPECT_EQ(FakeAddressBook::shared().promptCount(), 1u);
}

// For each already-decided status, the callback must arrive with the matching answer and the
// prompt count must stay at zero. The 10-second wait would fail if a prompt were shown.
TEST_F(AddressBookTest, DecidedStatusAnswersWithoutPrompt) {
  const struct {
    AuthorizationStatus status;
    bool granted;
  } cases[] = {
      {AuthorizationStatus::Authorized, true},
      {AuthorizationStatus::Denied, false},
      {AuthorizationStatus::Restricted, false},
  };
  for (const auto& c : cases) {
    FakeAddressBook::resetForTesting();
    FakeAddressBook::shared().setAuthorizationStatus(c.status);
    FakeAddressBook::shared().setUserAnswer(std::nullopt);  // a prompt would never be answered
    ns::dispatch::Semaphore semaphore(0);
    // Starting from the opposite of the expected answer means a callback that never assigns is
    // caught.
    bool granted = !c.granted;
    AddressBook::create()->requestAccess([&](bool answer, const ns::ErrorPtr&) {
      granted = answer;
      semaphore.signal();
    });
    ASSERT_TRUE(semaphore.wait(10)) << static_cast<int>(c.status);
    EXPECT_EQ(granted, c.granted) << static_cast<int>(c.status);
    EXPECT_EQ(FakeAddressBook::shared().promptCount(), 0u);
  }
}

// Three requests made while the status is undecided share the one prompt. Answering it false
// releases all three and leaves the status Denied. After that, listing and counting report no
// people even though one is stored.
TEST_F(AddressBookTest, OnePromptAnswersEveryWaitingRequestAndRefusalHidesPeople) {
  FakeAddressBook::shared().addPerson(person("三", "张", {"13800138000"}));
  FakeAddressBook::shared().setUserAnswer(std::nullopt);
  auto book = AddressBook::create();
  ns::dispatch::Semaphore semaphore(0);
  std::atomic<int> refusals{0};
  for (int i = 0; i < 3; ++i) {
    book->requestAccess([&](bool granted, const ns::ErrorPtr&) {
      if (!granted) ++refusals;
      semaphore.signal();
    });
  }
  EXPECT_EQ(FakeAddressBook::shared().pendingRequestCount(), 3u);
  EXPECT_EQ(FakeAddressBook::shared().promptCount(), 1u);
  FakeAddressBook::shared().answerPrompt(false);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(semaphore.wait(10));
  EXPECT_EQ(refusals.load(), 3);
  EXPECT_EQ(AddressBook::authorizationStatus(), AuthorizationStatus::Denied);
  EXPECT_TRUE(book->copyArrayOfAllPeople().empty());
  EXPECT_EQ(book->personCount(), 0u);
}

// recordChange fills this log through its context pointer. One log per registration shows which
// registrations ran, on which thread, with which book, and how many people the book held at that
// moment.
struct ChangeLog {
  int calls = 0;
  bool onMain = false;
  size_t peopleSeen = 0;
  dev::AddressBook* book = nullptr;
};

// Matches the change-callback signature, with the context being the ChangeLog given at
// registration. The info dictionary is expected to be empty for these changes.
void recordChange(AddressBook& book, const ns::Dictionary& info, void* context) {
  auto* log = static_cast<ChangeLog*>(context);
  ++log->calls;
  log->onMain = ns::RunLoop::isMainThread();
  log->peopleSeen = book.personCount();
  log->book = &book;
  EXPECT_TRUE(info.empty());
}

// Removing a person from another thread must reach the single registration once, on the main
// thread. At that point the book already shows one person left. Removing the same id a second time
// returns false.
TEST_F(AddressBookTest, RemovingPersonCallsChangeCallbackOnMainThread) {
  FakeAddressBook::shared().setAuthorizationStatus(AuthorizationStatus::Authorized);
  dev::RecordID zhang = FakeAddressBook::shared().addPerson(person("三", "张", {"138 0013 8000", "010-6552-9988"}));
  FakeAddressBook::shared().addPerson(person(std::nullopt, "李", {"13912345678"}));
  auto book = AddressBook::create();
  ChangeLog log;
  book->registerExternalChangeCallback(recordChange, &log);
  book->registerExternalChangeCallback(recordChange, &log);  // still one registration
  EXPECT_EQ(FakeAddressBook::shared().registrationCount(), 1u);

  auto people = book->copyArrayOfAllPeople();
  ASSERT_EQ(people.size(), 2u);
  // People come back in insertion order, and each person's phones keep their order.
  EXPECT_EQ(people[0].phones.size(), 2u);
  EXPECT_EQ(people[0].phones[1].value, "010-6552-9988");
  EXPECT_FALSE(people[1].firstName.has_value());

  std::thread outside([&] { EXPECT_TRUE(FakeAddressBook::shared().removePerson(zhang)); });
  outside.join();
  ASSERT_TRUE(pumpUntil([&] { return log.calls > 0; }));
  EXPECT_EQ(log.calls, 1);
  EXPECT_TRUE(log.onMain);
  EXPECT_EQ(log.book, book.get());
  EXPECT_EQ(log.peopleSeen, 1u);
  EXPECT_FALSE(FakeAddressBook::shared().removePerson(zhang));
}

// Delivery is deferred to the main loop, and the registration is checked when the delivery runs. A
// pair unregistered between the notification and the loop run is skipped, while the other pair
// still runs.
TEST_F(AddressBookTest, CallbackUnregisteredBeforeDeliveryIsNotCalled) {
  auto book = AddressBook::create();
  ChangeLog kept, dropped;
  book->registerExternalChangeCallback(recordChange, &kept);
  book->registerExternalChangeCallback(recordChange, &dropped);
  FakeAddressBook::shared().notifyExternalChange();
  // The change is queued on the main loop; the second registration goes away before it runs.
  book->unregisterExternalChangeCallback(recordChange, &dropped);
  // Runs the main loop directly, bounded at 10 seconds, until the kept log has been called.
  ns::RunLoop::main().runUntil([&] { return kept.calls > 0; }, 10);
  EXPECT_EQ(kept.calls, 1);
  EXPECT_EQ(dropped.calls, 0);
}

}  // namespace
