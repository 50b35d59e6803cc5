// Web resource table: 512 slots filled by the module constructors before main() (see
// dispatchreq.h). A linear scan per request is enough: each process serves one request.
#include "dispatchreq.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "request_row.h"
#include "session.h"
#include "web_utils.h"

namespace {
struct WebResTable {
    WebReqEntry slots[MAX_WEBREQ_COUNT];
    unsigned char used[MAX_WEBREQ_COUNT];
    int count;
};
WebResTable g_webres; // static storage: zero before any constructor runs

// A code as one comparable value: its characters up to the first NUL, zero-padded.
using CodeKey = std::array<char, sizeof(WebReqEntry::code)>;
CodeKey code_key(const char *code)
{
    CodeKey key{};
    for (size_t i = 0; i < key.size() && code[i] != '\0'; ++i)
        key[i] = code[i];
    return key;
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
        ++g_webres.count;
        ++next;
    }
    return 0;
}

namespace {
void free_slot(int slot)
{
    std::memset(&g_webres.slots[slot], 0, sizeof(WebReqEntry));
    g_webres.used[slot] = 0;
    --g_webres.count;
}
} // namespace

int WebResUnregister(const WebReqEntry *entries, int count)
{
    if (entries == nullptr || count <= 0)
        return -1;
    // Every process empties the table at exit, so this must not cost codes x codes: the codes to
    // free are sorted once and each used slot is looked up among them.
    std::vector<CodeKey> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(code_key(entries[i].code));
    std::sort(keys.begin(), keys.end());
    for (int slot = 0; slot < MAX_WEBREQ_COUNT; ++slot)
        if (g_webres.used[slot] && std::binary_search(keys.begin(), keys.end(), code_key(g_webres.slots[slot].code)))
            free_slot(slot);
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
                // caller may run the code at all.
                const RequestRow *row = find_request_row(code);
                if (!session_guard_check(row))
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
