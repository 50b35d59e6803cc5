// Web resource table: 512 slots filled by the module constructors before main() (see
// dispatchreq.h). A linear scan per request is enough: each process serves one request.
#include "dispatchreq.h"

#include <cstdint>
#include <cstring>

#include "request_row.h"
#include "session.h"
#include "web_utils.h"

namespace {
// Every process empties the table again at exit, module by module, so freeing a module's codes
// must not cost codes x slots: the used slots are also chained by a hash of their code, and
// unregistering a code walks only its own chain.
constexpr int k_buckets = 1024; // a power of two, twice the slots
struct WebResTable {
    WebReqEntry slots[MAX_WEBREQ_COUNT];
    unsigned char used[MAX_WEBREQ_COUNT];
    int count;
    short bucket_head[k_buckets];         // first slot + 1 of the bucket's chain (0: empty)
    short next_in_bucket[MAX_WEBREQ_COUNT]; // next slot + 1 of the same chain (0: none)
};
WebResTable g_webres; // static storage: zero before any constructor runs

// A code as one value: its characters up to the first NUL, zero-padded; equal keys, equal codes.
uint64_t code_key(const char *code)
{
    char bytes[sizeof(uint64_t)] = {};
    for (size_t i = 0; i < sizeof bytes && i < sizeof(WebReqEntry::code) && code[i] != '\0'; ++i)
        bytes[i] = code[i];
    uint64_t key;
    std::memcpy(&key, bytes, sizeof key);
    return key;
}
static_assert(sizeof(WebReqEntry::code) <= sizeof(uint64_t));

short &bucket_of(uint64_t key)
{
    return g_webres.bucket_head[((key * 0x9E3779B97F4A7C15ull) >> 32) & (k_buckets - 1)];
}
} // namespace

int WebResRegister(const WebReqEntry *entries, int count)
{
    if (entries == nullptr || count <= 0)
        return -1;
    if (count >= MAX_WEBREQ_COUNT - g_webres.count) { // used + count >= 512, without overflow
        cgi_log("dispatchreq.c", 62, "", "[ulvar debug] WEBREQ exceeded maximum value(MAX_WEBREQ_COUNT)");
        return -1;
    }
    int next = 0;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT && next < count; ++slot) {
        if (g_webres.used[slot])
            continue;
        WebReqEntry &e = g_webres.slots[slot];
        std::memcpy(e.code, entries[next].code, sizeof e.code);
        e.code[sizeof e.code - 1] = '\0';
        e.handler = entries[next].handler;
        g_webres.used[slot] = 1;
        short &head = bucket_of(code_key(e.code));
        g_webres.next_in_bucket[slot] = head;
        head = static_cast<short>(slot + 1);
        ++g_webres.count;
        ++next;
    }
    return 0;
}

int WebResUnregister(const WebReqEntry *entries, int count)
{
    if (entries == nullptr || count <= 0)
        return -1;
    // Every used slot whose code equals one of the given codes is freed: each code's chain is
    // walked and its slots of that code are unlinked and cleared.
    for (int i = 0; i < count; ++i) {
        const uint64_t key = code_key(entries[i].code);
        for (short *link = &bucket_of(key); *link != 0;) {
            const int slot = *link - 1;
            if (code_key(g_webres.slots[slot].code) != key) {
                link = &g_webres.next_in_bucket[slot];
                continue;
            }
            *link = g_webres.next_in_bucket[slot];
            g_webres.next_in_bucket[slot] = 0;
            std::memset(&g_webres.slots[slot], 0, sizeof(WebReqEntry));
            g_webres.used[slot] = 0;
            --g_webres.count;
        }
    }
    return 0;
}

void DispatchWebReq(const char *code, const char *request)
{
    if (code == nullptr)
        return;
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; ++slot) {
        const WebReqEntry &e = g_webres.slots[slot];
        if (g_webres.used[slot] && std::strcmp(e.code, code) == 0) {
            if (e.handler) {
                // The handler's row, for the kit and the daemon exchange (a handler registered
                // without rows runs without one). The row's right decides first whether the
                // caller may run the code at all, on the channels it names.
                const RequestRow *row = find_request_row(code);
                if (!session_guard_check(row, request))
                    return;
                set_current_request_row(row);
                e.handler(request);
                set_current_request_row(nullptr);
            }
            return;
        }
    }
}

int WebResUsedCount() { return g_webres.count; }
