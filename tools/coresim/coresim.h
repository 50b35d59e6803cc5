// coresim: the core daemon as a program of ours. It listens on the sandbox's "/var/run/vksocket"
// and, in recorder mode, serves every request with the handler families over one recorder model
// (model/model.h). A family is one file in families/ with a table of what it handles:
//
//   constexpr FamilyHandler k_storage[] = {
//       {Role::Answers, row("/6100"), on_disk_list},              // the request the row awaits
//       {Role::Answers, request(REQ_HOT_SPARE_CLEAR), on_hot_spare}, // a request no row names
//       {Role::Observes, request(REQ_MOTION_CHANGED), on_motion_changed},
//   };
//   CORESIM_FAMILY(storage, k_storage);
//
// A handler keyed by row("/6100") serves the daemon request of that code's request row; the row
// also gives the response id and the record size webcgi awaits (coresim reads `webcgi
// --catalogue` of the webcgi beside it, or the one --webcgi names, at start). A request id may
// have one answering handler: a second one stops coresim at start, and so does a code without a
// row or whose row sends no daemon request. A notice may have any number of observers; they run
// in registration order after the answering handler, if any.
//
// A request with neither is accepted and not answered. `--replay FILE` replaces every family by
// the script, one answer per line: "<request id> <response id> <payload> [options]" (several
// lines for one request id are all sent, in order, each time it arrives), "<request id> none" to
// accept it without answering, '#' to the end of a line a comment. A payload is "-" (none) or
// parts joined by '+', each hex bytes with an optional repeat count: "01000000+ff*1048576" is the
// word 1 followed by 1 MiB of 0xff (64 MiB at most). The options make a daemon that misbehaves
// on the wire:
//   magic=HEX     header word 0 as sent (a wrong magic)
//   length=N      header word 5 as sent, whatever the payload's size (a length that lies)
//   cut=N         only the first N bytes of the message (its 32-byte header, then the payload)
//                 go out; then the daemon stalls: nothing more is sent on that connection, which
//                 stays open until the client closes it (what the client sends is still read)
//   drip=US       the message goes out one byte every US microseconds (40 is one poll tick of
//                 webcgi at NVR_TIME_SCALE=1000)
//   forever       once sent, the message is sent again, until the client closes the connection
//                 (with another response id: a flood of other messages)
// "9100 14100 01000000*2 cut=36" stops in the middle of the payload, after one whole record;
// "9100 14100 00*1048576 drip=40" drips a message that takes 42 s to come whole.
// Nothing waits on one client: the messages a client does not take yet wait for it, and one that
// stops in the middle of its own message holds up no one else.
// `--log FILE` appends each message received as "<request id> <payload hex or ->".
// `--dump` prints the model of the coresim serving the root (or, when none runs, the model as
// seeded from the root's database) as JSON.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "model.h"

struct CoreRequest {
    int request_id;
    int response_id; // what webcgi awaits: the row's response id, else request id + 5000
    std::string payload;
    std::vector<std::pair<int, std::string>> replies; // (response id, payload) sent in order

    void reply(int id, const void *data, size_t size)
    {
        replies.emplace_back(id, std::string(static_cast<const char *>(data), size));
    }
    void answer(const void *data, size_t size) { reply(response_id, data, size); }
    template <typename T> void answer_record(const T &record) { answer(&record, sizeof(T)); }
    // Reads a T from the payload at `offset`; zero where the payload is shorter.
    template <typename T> T arg(size_t offset = 0) const
    {
        T v{};
        if (offset < payload.size())
            std::memcpy(&v, payload.data() + offset, std::min(sizeof(T), payload.size() - offset));
        return v;
    }
};

typedef void (*CoreHandler)(RecorderModel &model, CoreRequest &request);

// A daemon request named by a request row's code, or by its id where no row names it.
struct RequestKey {
    const char *code;
    int id;
};
constexpr RequestKey row(const char *code) { return {code, 0}; }
constexpr RequestKey request(int id) { return {nullptr, id}; }

enum class Role { Answers, Observes };

struct FamilyHandler {
    Role role;
    RequestKey key;
    CoreHandler handler;
};

struct CoreFamily {
    const char *name;
    std::span<const FamilyHandler> handlers;
};
void coresim_register_family(const CoreFamily *family);
std::span<const CoreFamily *const> coresim_families();

#define CORESIM_FAMILY(NAME, TABLE)                                                                  \
    static const CoreFamily NAME##_family{#NAME, TABLE};                                             \
    __attribute__((constructor)) static void NAME##_family_register() { coresim_register_family(&NAME##_family); }

// The sandbox root coresim serves (for families that keep files there).
const std::string &coresim_root();
