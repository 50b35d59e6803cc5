// The session record: what the recorder remembers of one signed-in browser, one file per session
// on the RAM disk ("/dev/shm/webcgi_sessions/<identifier>", written whole by webcgi/common/
// session.cpp). The file's modification time is the session's last use; the record holds the
// rest: who signed in, with which type, rights and channels, from where and when.
#pragma once
#include <cstddef>
#include <cstdint>

#include "record_decl.h"

constexpr int SESSION_ID_DIGITS = 32;
constexpr int SESSION_RIGHT_COUNT = 10; // the remote rights of the user record, in its order

enum SessionKind : int32_t {
    SESSION_SIGN_IN = 0,   // "/1000": an account signed in with its password
    SESSION_MAIL_LINK = 1, // "/1018": the temporary viewer of an alarm e-mail link
};

NVR_RECORD(SessionRecord, 232,
    (char[33],                     id,                     0), // SESSION_ID_DIGITS digits, the file's name
    (char[3],                      pad0,                  33),
    (int32_t,                      kind,                  36), // SessionKind
    (int32_t,                      account_id,            40), // user record id; -1: mail-link viewer
    (char[64],                     user_name,             44),
    (int32_t,                      type,                 108), // user type 0-2 (0: administrator)
    // remoteLiveView, remotePlayback, remoteRetrieve, remoteSmartAnalysis, remoteEvent,
    // remoteCamera, remoteStorage, remoteSettings, remoteStatus, remoteShutdown: 1 = allowed
    (int32_t[SESSION_RIGHT_COUNT], rights,               112),
    // the account's four channel masks (bit i: channel i + 1)
    (uint32_t,                     local_mask,           152),
    (uint32_t,                     local_playback_mask,  156),
    (uint32_t,                     remote_mask,          160),
    (uint32_t,                     remote_playback_mask, 164),
    (char[46],                     remote_addr,          168), // client address at sign-in
    (char[2],                      pad1,                 214),
    (int64_t,                      created,              216), // seconds since 1970
    // 0: only the idle limit ends the session; else its last second (mail link)
    (int64_t,                      expires,              224));
