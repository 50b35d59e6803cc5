// The operation log record: what webcgi sends the core daemon for every change a page makes
// (request 3485, one record; request 3509, the record and the channels the change was copied to),
// and what log searches return. coresim keeps the records it receives, so the layout lives here,
// beside the other records, and not with the code that fills it from a request (cgi_init_log_info
// in common/web_utils.h).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int LOG_MAIN_OPERATION = 4;
constexpr int REQ_OPERATION_LOG = 3485;
constexpr int REQ_BATCH_OPERATION_LOG = 3509;

// Operation sub types and parameters that several modules write, or that webcgi writes and
// coresim reads. A sub type or parameter of one module only is named in that module's
// *_records.h, beside its records.
constexpr int LOG_SUB_LOGIN = 201;    // signed in
constexpr int LOG_SUB_LOGOUT = 202;   // signed off
constexpr int LOG_SUB_SETTINGS = 204; // a setting changed (the parameter says which)
constexpr int LOG_PARAM_GENERAL = 900;        // the parameter of entries whose sub type says it all
constexpr int LOG_PARAM_EVENT_SETTINGS = 909; // an event's settings (motion), or copied to channels

#pragma pack(push, 1)
struct LogRecord {
    int32_t main_type;     // 4 = operation
    int32_t zero0;
    int64_t sub_type;
    int32_t zero1;
    int32_t pts;           // seconds since 1970, UTC
    int32_t parameter;     // translation id of the log texts
    int32_t remote;        // 1 = from the web
    int32_t channel;
    char client_addr[46];
    char user_name[64];
    char zero2[2];
    int32_t size;
    char detail[512];
    char zero3[8];
};

// The batch form (request 3509).
struct BatchLogRecord {
    LogRecord record;
    uint64_t mask; // channels the change was copied to
};
#pragma pack(pop)
static_assert(sizeof(LogRecord) == 672);
static_assert(offsetof(LogRecord, main_type) == 0);
static_assert(offsetof(LogRecord, sub_type) == 8);
static_assert(offsetof(LogRecord, pts) == 20);
static_assert(offsetof(LogRecord, parameter) == 24);
static_assert(offsetof(LogRecord, remote) == 28);
static_assert(offsetof(LogRecord, channel) == 32);
static_assert(offsetof(LogRecord, client_addr) == 36);
static_assert(offsetof(LogRecord, user_name) == 82);
static_assert(offsetof(LogRecord, size) == 148);
static_assert(offsetof(LogRecord, detail) == 152);
static_assert(offsetof(LogRecord, zero3) == 664);

static_assert(sizeof(BatchLogRecord) == 680);
static_assert(offsetof(BatchLogRecord, mask) == 672);
