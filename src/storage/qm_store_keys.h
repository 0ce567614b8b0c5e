// The keys under which the application keeps its small persistent state in QMDatabaseOperator,
// all written forever. Each is the literal the stored data has always used: renaming one loses
// what devices already hold.
#pragma once

inline constexpr char kFetchToken[] = "QMFetch_token";
inline constexpr char kUserID[] = "QMUser_ID";
inline constexpr char kCurrentLocation[] = "currentLocation";
inline constexpr char kCurrentCity[] = "currentCity";
inline constexpr char kGUID[] = "QMGUID";
inline constexpr char kHomePageCache[] = "kHomePageCache";
inline constexpr char kHomePageBeginIDCache[] = "kHomePageBeginIDCache";
inline constexpr char kHomePageLockNumCache[] = "kHomePageLockNumCache";
inline constexpr char kFriendSecretsCacheKey[] = "kFriendSecretsCacheKey";
inline constexpr char kFriendSecretsBeginIDKey[] = "kFriendSecretsBeginIDKey";
inline constexpr char kFriendSecretsLockedNumKey[] = "kFriendSecretsLockedNumKey";
inline constexpr char kGuideListCacheKey[] = "kGuideListCacheKey";
inline constexpr char kNotificationCache[] = "kNotificationCache";
inline constexpr char kPreviosGuideType[] = "kPreviosGuideType";
inline constexpr char kDetailPreviousGuideType[] = "kDetailPreviousGuideType";
inline constexpr char kAtTATipKey[] = "kAtTATipKey";
inline constexpr char kContactsUploadDictKey[] = "kContactsUploadDictKey";
inline constexpr char kLocalAddressBook[] = "kLocalAddressBook";
