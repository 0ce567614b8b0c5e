// dev::AddressBook and dev::FakeAddressBook: the device's contacts as the application reads
// them, and the test API that plays the device and its user.
//
// AddressBook is the application's handle on the contacts (made with create()): the permission
// status, the access request, all people with their names and labelled phone numbers, and the
// external-change callback. FakeAddressBook::shared() holds what the device holds: the people,
// the permission status and how the user answers the permission prompt; tests change it, and
// every change to the people is announced to the registered callbacks as an outside change.
//
// Threads: every method may be called from any thread. The access request is answered on the
// address book's own queue, never on the caller's thread, so a caller may block on a semaphore
// until it arrives. A change callback runs on the run loop of the thread that registered it
// (the main thread, in the application) and only while it is still registered and its handle
// alive. Failure: without permission the handle reads no people and counts zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace dev {

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

using RecordID = int32_t;
inline constexpr RecordID kInvalidRecordID = -1;

// Phone labels, as the device stores them.
inline constexpr const char* kPersonPhoneMobileLabel = "mobile";
inline constexpr const char* kPersonPhoneMainLabel = "main";
inline constexpr const char* kPersonHomeLabel = "home";
inline constexpr const char* kPersonWorkLabel = "work";
inline constexpr const char* kPersonOtherLabel = "other";

struct LabeledValue {
  std::string label;
  std::string value;
  friend bool operator==(const LabeledValue&, const LabeledValue&) = default;
};

// One person of the address book. Names the person does not have are nullopt.
struct Person {
  RecordID recordID = kInvalidRecordID;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::vector<LabeledValue> phones;
  friend bool operator==(const Person&, const Person&) = default;
};

class AddressBook : public std::enable_shared_from_this<AddressBook> {
 public:
  using AccessCompletion = std::function<void(bool granted, const ns::ErrorPtr& error)>;
  // Called with the handle that registered it, an information dictionary (empty) and the
  // context given at registration. Registrations are told apart by callback and context.
  using ExternalChangeCallback = void (*)(AddressBook& addressBook, const ns::Dictionary& info, void* context);

  static AuthorizationStatus authorizationStatus();
  // A new handle on the device's contacts.
  static std::shared_ptr<AddressBook> create();

  // Asks the user for access when the status is not determined; answers at once (on the address
  // book's queue) when it is. The completion runs exactly once.
  void requestAccess(AccessCompletion completion);

  // The people in the device's order; empty without permission.
  std::vector<Person> copyArrayOfAllPeople() const;
  size_t personCount() const;
  std::optional<Person> personWithRecordID(RecordID id) const;

  // Registers on the calling thread's run loop. Registering the same callback and context again
  // keeps one registration.
  void registerExternalChangeCallback(ExternalChangeCallback callback, void* context);
  void unregisterExternalChangeCallback(ExternalChangeCallback callback, void* context);

  AddressBook() = default;

 private:
  friend class FakeAddressBook;
  void announceChange();

  struct Registration;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Registration>> registrations_;
};

// The device side of the address book, driven by tests.
class FakeAddressBook {
 public:
  static FakeAddressBook& shared();
  // No people, status not determined, the user grants at once; handles made before keep working
  // against the fresh state, without registrations.
  static void resetForTesting();

  AuthorizationStatus authorizationStatus() const;
  void setAuthorizationStatus(AuthorizationStatus status);

  // How the user answers the permission prompt: granted or refused, after delay seconds of clock
  // time. nullopt leaves the prompt up until answerPrompt().
  void setUserAnswer(std::optional<bool> granted, double delay = 0);
  // The user answers the prompt now: the status becomes authorized or denied and every waiting
  // request is answered. Does nothing when no prompt is up.
  void answerPrompt(bool granted);
  // Requests waiting for the user, and how many prompts were shown so far.
  size_t pendingRequestCount() const;
  size_t promptCount() const;

  // Changes to the people; each is announced as an outside change. addPerson gives the person a
  // new record id (the id passed in is ignored).
  RecordID addPerson(Person person);
  bool removePerson(RecordID id);
  void setPeople(std::vector<Person> people);
  // Announces an outside change without changing anything.
  void notifyExternalChange();
  // Registrations alive on all handles.
  size_t registrationCount() const;

  std::vector<Person> people() const;

 private:
  friend class AddressBook;
  FakeAddressBook() = default;
  void reset();
  void track(const std::shared_ptr<AddressBook>& book);
  void requestAccess(AddressBook::AccessCompletion completion);
  void announce();

  mutable std::mutex mutex_;
  AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
  std::optional<bool> userAnswer_ = true;
  double answerDelay_ = 0;
  bool promptUp_ = false;
  uint64_t promptGeneration_ = 0;
  size_t prompts_ = 0;
  std::vector<AddressBook::AccessCompletion> pending_;
  std::vector<Person> people_;
  RecordID nextID_ = 1;
  std::vector<std::weak_ptr<AddressBook>> books_;
};

}  // namespace dev
