// The user record: one recorder account per slot (ids 0-99) in the config database, with its
// password digest, type, the twenty local/remote rights, the two permission summaries and the
// four per-channel strings with their bit masks. The login (login.cpp), the account pages
// (users.cpp) and the sandbox seed read and write it through the functions declared here; the
// OEM build keeps records of the same layout in "/mnt/nand2/oem.db".
//
// A free slot is a record whose enable field is 0 (a deleted account is written back as an
// all-zero record carrying only its id), or no record at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vkdb/vkdb.h"
#include "record_decl.h"

constexpr int USER_MAX_COUNT = 100;      // slots 0-99
constexpr int USER_CHANNEL_STRING = 64;  // characters of a channel string
constexpr int USER_MASK_CHANNELS = 32;   // channels a channel mask represents
constexpr int USER_RIGHT_COUNT = 10;     // rights of each side (local, remote)
constexpr int USER_TYPE_MAX = 3;         // types 0-3
constexpr int USER_TYPE_NO_WEB = 3;      // never admitted to the web interface

NVR_RECORD(UserRecord, 528,
    (int32_t,  id,                    0, "id"),
    (int32_t,  enable,                4, "enable"),
    (char[64], name,                  8, "name"),
    (char[33], password,             72, "password"), // MD5 digest as 32 hexadecimal characters
    (char[3],  pad0,                105),
    (int32_t,  type,                108, "type"),
    (char[4],  reserved0,           112),
    (char[65], localliveview,       116, "localliveview"),
    (char[65], localplayback,       181, "localplayback"),
    (char[65], remoteliveview,      246, "remoteliveview"),
    (char[65], remoteplayback,      311, "remoteplayback"),
    (char[48], reserved1,           376),
    (int32_t,  localLiveView,       424, "localLiveView"),
    (int32_t,  localPlayback,       428, "localPlayback"),
    (int32_t,  localRetrieve,       432, "localRetrieve"),
    (int32_t,  localSmartAnalysis,  436, "localSmartAnalysis"),
    (int32_t,  localEvent,          440, "localEvent"),
    (int32_t,  localCamera,         444, "localCamera"),
    (int32_t,  localStorage,        448, "localStorage"),
    (int32_t,  localSettings,       452, "localSettings"),
    (int32_t,  localStatus,         456, "localStatus"),
    (int32_t,  localShutdown,       460, "localShutdown"),
    (int32_t,  remoteLiveView,      464, "remoteLiveView"),
    (int32_t,  remotePlayback,      468, "remotePlayback"),
    (int32_t,  remoteRetrieve,      472, "remoteRetrieve"),
    (int32_t,  remoteSmartAnalysis, 476, "remoteSmartAnalysis"),
    (int32_t,  remoteEvent,         480, "remoteEvent"),
    (int32_t,  remoteCamera,        484, "remoteCamera"),
    (int32_t,  remoteStorage,       488, "remoteStorage"),
    (int32_t,  remoteSettings,      492, "remoteSettings"),
    (int32_t,  remoteStatus,        496, "remoteStatus"),
    (int32_t,  remoteShutdown,      500, "remoteShutdown"),
    (int32_t,  permission,          504, "permission"),
    (int32_t,  remotePermission,    508, "remotePermission"),
    (uint32_t, localMask,           512),
    (uint32_t, localPlaybackMask,   516),
    (uint32_t, remoteMask,          520),
    (uint32_t, remotePlaybackMask,  524));

inline constexpr VkdbKind k_user_kind{"user", sizeof(UserRecord), offsetof(UserRecord, id)};

// read_user(db, record, id), write_user(db, record), read_users(db, array, count).
VKDB_RECORD_FUNCTIONS(user, UserRecord, k_user_kind, USER_MAX_COUNT)

// The records of the OEM account database, in id order.
inline int read_users_oem(UserRecord *array, int *count)
{
    return vkdb_read_all(VKDB_OEM, k_user_kind, array, USER_MAX_COUNT, count);
}

// The account in use whose name is exactly `name`, into `record`: 0, or -1 with `record` left as
// it was. Free slots and empty names never match, so a cleared slot cannot be signed into.
int read_user_by_name(const char *db, UserRecord *record, const char *name);
// Number of accounts in use.
int read_user_count(const char *db);
// Stores `record` in the lowest free slot and sets its id: 0, or -1 when every slot is taken.
int add_user(const char *db, UserRecord *record);

// Channel mask of a channel string: bit i for character i == '1', channels 0-31 only.
inline uint32_t user_channel_mask(const char *channels, size_t size)
{
    uint32_t mask = 0;
    for (size_t i = 0; i < size && i < (size_t)USER_MASK_CHANNELS && channels[i] != '\0'; ++i)
        if (channels[i] == '1')
            mask |= 1u << i;
    return mask;
}
