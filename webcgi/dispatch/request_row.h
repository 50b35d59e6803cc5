// Request rows: one row per request code, the one place that says everything the program and
// its tools know about the code. A module lists its rows in its MODULE.cpp and registers them
// with WEBCGI_MODULE; from the rows
//   - dispatch finds the handler (through the web resource table of dispatchreq.h),
//   - the intake picks the upload form of a multipart request,
//   - the daemon exchange takes the wait limit, the awaited response, its record size and the
//     answer builder, and the kit (common/kit.h) the members a JSON request takes and the
//     answers of a refused request and of a silent daemon,
//   - `webcgi --catalogue` prints every row as JSON, which coresim, the test driver and the
//     hostile-input sweep read.
//
//   constexpr MemberSpec k_disk_settings_members[] = {
//       {"portId", MemberType::Int, 0, 35, Required}, {"property", MemberType::Int, 0, 1, Required},
//       {"group", MemberType::Int}};
//   constexpr RequestRow k_storage_rows[] = {
//       {.code = "/6100", HANDLER(on_get_disk_info), .right = Right::Storage, .answer = Answer::Json,
//        .no_answer = ErrorAnswer::Json, .daemon = {3433, 8433, sizeof(DaemonDiskRecord)},
//        .builder = on_get_storage_info_cb, .description = "disk list"},
//       ...};
//   WEBCGI_MODULE(storage, k_storage_rows, k_storage_answers)
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dispatchreq.h"

// What the request text is.
enum class Intake : uint8_t {
    None,         // not read
    Number,       // one decimal number (a channel, a port), read with the atoi rule
    Text,         // a free text
    Json,         // a JSON document; `members` lists what the kit reads of it
    Upload,       // multipart: the "file" part moved to /tmp/<its name>; text "<path>[ & <param>]"
    UploadTemp,   // multipart: text "<temporary file> & <query>", the file left where it is
    UploadRaw,    // multipart: text "temp & <query>"
    UploadStream, // multipart body not parsed: the handler reads standard input itself
};

// What a served request answers.
enum class Answer : uint8_t { None, Text, Json, Redirect, File };

// The generic error answers: nothing, the text "CGI ERROR", or the JSON {status:"CGI ERROR"}.
enum class ErrorAnswer : uint8_t { None, Text, Json };

// The right a code needs. Public codes run without a session; the others need a signed-in user
// holding the right (the remote rights of the user record); Admin needs user type 0.
enum class Right : uint8_t {
    Public,
    SignedIn,
    LiveView,
    Playback,
    Retrieve,
    SmartAnalysis,
    Event,
    Camera,
    Storage,
    Settings,
    Status,
    Shutdown,
    Admin,
};

enum class MemberType : uint8_t { Int, Text, Array, Object, Double };
constexpr bool Required = true;

// One member of a JSON request as the kit reads it: an Int within [min, max], a Text, an Array,
// an Object, or a Double (a JSON number, integer or with a fraction) within [min, max], where a max
// of INT32_MAX sets no upper bound. A required member that is missing or invalid refuses the request.
struct MemberSpec {
    const char *key;
    MemberType type;
    int32_t min = INT32_MIN;
    int32_t max = INT32_MAX;
    bool required = false;
};

// The one daemon exchange a code waits for (request 0: none). A wait of 0 ticks is the default.
struct DaemonExchange {
    int request = 0;
    int response = 0;
    int record_size = 0; // bytes of one record of the response
    int wait_ticks = 0;  // 40 ms ticks
};

// A daemon answer as a builder sees it: the payload (at least one record: a shorter one comes
// zero-padded), its length as received, and the number of whole records in it.
struct DaemonAnswer {
    const void *payload;
    uint32_t length;
    int count;
};
// Writes the HTTP answer from a daemon answer; true when it answered (the exchange then sets
// g_callback_done), false to leave the process without an answer from it.
typedef bool (*AnswerBuilder)(const DaemonAnswer &answer);

struct RequestRow {
    const char *code;
    WebReqHandler handler;
    const char *handler_name;
    Intake intake = Intake::None;
    std::span<const MemberSpec> members = {};
    Right right = Right::SignedIn;
    Answer answer = Answer::None;
    ErrorAnswer bad_body = ErrorAnswer::None;  // a JSON body that is absent or does not parse
    std::optional<ErrorAnswer> absent_body;    // an absent (empty) body, where it differs from bad_body
    ErrorAnswer refused = ErrorAnswer::None;   // members the checks refuse
    ErrorAnswer no_answer = ErrorAnswer::None; // the daemon did not answer in time
    DaemonExchange daemon = {};
    AnswerBuilder builder = nullptr;           // builds the answer of daemon.response
    const char *description = "";

    constexpr ErrorAnswer absent_body_answer() const { return absent_body.value_or(bad_body); }
};
#define HANDLER(FUNCTION) .handler = FUNCTION, .handler_name = #FUNCTION

// A response other than the rows' own that a module's codes may receive (say a second response
// id for the same request), with the size of its records.
struct ModuleAnswer {
    int response_id;
    int record_size;
    AnswerBuilder builder;
};

constexpr int IPC_DEFAULT_WAIT_TICKS = 1000;

// The registry of every module's rows.
struct RequestModule {
    const char *name;
    std::span<const RequestRow> rows;
    std::span<const ModuleAnswer> answers;
};
void request_module_register(const RequestModule *module);
void request_module_unregister(const RequestModule *module);
// The row of a code, or null; and the module it belongs to.
const RequestRow *find_request_row(const char *code);
const RequestModule *find_request_module(const RequestRow *row);
// The row whose handler is running (set by DispatchWebReq), or null.
const RequestRow *current_request_row();
void set_current_request_row(const RequestRow *row);
// Every registered module, in registration order.
std::span<const RequestModule *const> request_modules();
// Wait limit of a daemon request id in 40 ms ticks: the row that sends it, else the default.
int request_wait_ticks(int request_id);
// The member spec of `key` in the row, or null.
const MemberSpec *find_member(const RequestRow &row, const char *key);

// Prints every row as a JSON array on standard output ("webcgi --catalogue"); returns the exit
// status: 0, or 1 when two rows share a code (then nothing is printed but the error).
int print_request_catalogue();
// The rights of the codes as a Markdown table, runs of consecutive codes of a module with the same
// right on one line ("webcgi --rights"; the README's table is this text).
std::string request_rights_table();

// ---- compile-time helpers for WEBCGI_MODULE -------------------------------------------------------

constexpr bool same_code_text(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return false;
        if (*a == '\0')
            return true;
    }
}
constexpr size_t code_length(const char *code)
{
    size_t n = 0;
    while (code[n] != '\0')
        ++n;
    return n;
}
// Codes within one module are unique and fit the web resource table's 7 characters.
template <size_t N> constexpr bool rows_are_valid(const RequestRow (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].code == nullptr || code_length(rows[i].code) > 7)
            return false;
        for (size_t j = i + 1; j < N; ++j)
            if (same_code_text(rows[i].code, rows[j].code))
                return false;
    }
    return true;
}
template <size_t N> constexpr std::array<WebReqEntry, N> web_entries_of(const RequestRow (&rows)[N])
{
    std::array<WebReqEntry, N> entries{};
    for (size_t i = 0; i < N; ++i) {
        for (size_t c = 0; c < code_length(rows[i].code); ++c)
            entries[i].code[c] = rows[i].code[c];
        entries[i].handler = rows[i].handler;
    }
    return entries;
}

// Registers a module's rows (and its extra answers) before main() and removes them at exit:
// NAME_register()/NAME_unregister() and the constructor and destructor that call them.
#define WEBCGI_MODULE_WITH_ANSWERS(NAME, ROWS, ANSWERS)                                                  \
    static_assert(rows_are_valid(ROWS), "a code of " #NAME " is empty, too long or listed twice");      \
    static constexpr auto NAME##_web_entries = web_entries_of(ROWS);                                     \
    static const RequestModule NAME##_module{#NAME, ROWS, ANSWERS};                                      \
    int NAME##_register()                                                                                \
    {                                                                                                    \
        request_module_register(&NAME##_module);                                                         \
        return WebResRegister(NAME##_web_entries.data(), (int)NAME##_web_entries.size());                \
    }                                                                                                    \
    int NAME##_unregister()                                                                              \
    {                                                                                                    \
        request_module_unregister(&NAME##_module);                                                       \
        return WebResUnregister(NAME##_web_entries.data(), (int)NAME##_web_entries.size());              \
    }                                                                                                    \
    __attribute__((constructor)) static void NAME##_constructor() { NAME##_register(); }                 \
    __attribute__((destructor)) static void NAME##_destructor() { NAME##_unregister(); }
#define WEBCGI_MODULE(NAME, ROWS) WEBCGI_MODULE_WITH_ANSWERS(NAME, ROWS, std::span<const ModuleAnswer>{})
// A module whose codes are still to come: it keeps its place in the registration order.
#define WEBCGI_EMPTY_MODULE(NAME)                                                                        \
    static const RequestModule NAME##_module{#NAME, {}, {}};                                             \
    int NAME##_register()                                                                                \
    {                                                                                                    \
        request_module_register(&NAME##_module);                                                         \
        return 0;                                                                                        \
    }                                                                                                    \
    int NAME##_unregister()                                                                              \
    {                                                                                                    \
        request_module_unregister(&NAME##_module);                                                       \
        return 0;                                                                                        \
    }                                                                                                    \
    __attribute__((constructor)) static void NAME##_constructor() { NAME##_register(); }                 \
    __attribute__((destructor)) static void NAME##_destructor() { NAME##_unregister(); }
