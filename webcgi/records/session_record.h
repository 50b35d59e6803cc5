// The session record: what the recorder remembers of one signed-in browser: who signed in, with
// which type, rights and channels, from where and when. The sessions live in one table on the
// RAM disk ("/dev/shm/webcgi_session_table", kept by webcgi/common/session.cpp): SESSION_LIMIT
// slots, each a record and its last use.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SESSION_ID_DIGITS = 32;
constexpr int SESSION_RIGHT_COUNT = 10; // the remote rights of the user record, in its order
constexpr int SESSION_LIMIT = 128;      // slots of the session table: live sessions at most

enum SessionKind : int32_t {
    SESSION_SIGN_IN = 0,   // "/1000": an account signed in with its password
    SESSION_MAIL_LINK = 1, // "/1018": the temporary viewer of an alarm e-mail link
};

#pragma pack(push, 1)
struct SessionRecord {
    char id[33];             // SESSION_ID_DIGITS decimal digits; empty in a free slot
    char pad0[3];
    int32_t kind;            // SessionKind
    int32_t account_id;      // user record id; -1 for the mail-link viewer
    char user_name[64];
    int32_t type;            // user type 0-2 (0: administrator)
    // remoteLiveView, remotePlayback, remoteRetrieve, remoteSmartAnalysis, remoteEvent,
    // remoteCamera, remoteStorage, remoteSettings, remoteStatus, remoteShutdown: 1 = allowed
    int32_t rights[SESSION_RIGHT_COUNT];
    uint32_t local_mask;     // the account's four channel masks (bit i: channel i + 1)
    uint32_t local_playback_mask;
    uint32_t remote_mask;
    uint32_t remote_playback_mask;
    char remote_addr[46];    // client address at sign-in
    char pad1[2];
    int64_t created;         // seconds since 1970
    int64_t expires;         // 0: only the idle limit ends it; else its last second (mail link)
};
// One slot of the session table; a free slot is all zeros (its id empty).
struct SessionSlot {
    SessionRecord record;
    int64_t last_use;        // seconds since 1970 of the session's last request
};
#pragma pack(pop)
static_assert(sizeof(SessionRecord) == 232);
static_assert(sizeof(SessionSlot) == 240);
static_assert(offsetof(SessionSlot, last_use) == 232);
static_assert(offsetof(SessionRecord, id) == 0);
static_assert(offsetof(SessionRecord, kind) == 36);
static_assert(offsetof(SessionRecord, account_id) == 40);
static_assert(offsetof(SessionRecord, user_name) == 44);
static_assert(offsetof(SessionRecord, type) == 108);
static_assert(offsetof(SessionRecord, rights) == 112);
static_assert(offsetof(SessionRecord, local_mask) == 152);
static_assert(offsetof(SessionRecord, remote_playback_mask) == 164);
static_assert(offsetof(SessionRecord, remote_addr) == 168);
static_assert(offsetof(SessionRecord, created) == 216);
static_assert(offsetof(SessionRecord, expires) == 224);
