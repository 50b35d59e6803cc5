// The operation log record: what webcgi sends the core daemon for every change a page makes
// (request 3485, one record; request 3509, the record and the channels the change was copied to),
// and what log searches return. coresim keeps the records it receives, so the layout lives here,
// beside the other records, and not with the code that fills it from a request (cgi_init_log_info
// in common/web_utils.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "record_decl.h"

constexpr int LOG_MAIN_OPERATION = 4;
constexpr int REQ_OPERATION_LOG = 3485;
constexpr int REQ_BATCH_OPERATION_LOG = 3509;

NVR_RECORD(LogRecord, 672,
    (int32_t,   main_type,     0), // 4 = operation
    (int32_t,   zero0,         4),
    (int64_t,   sub_type,      8),
    (int32_t,   zero1,        16),
    (int32_t,   pts,          20), // seconds since 1970, UTC
    (int32_t,   parameter,    24), // translation id of the log texts
    (int32_t,   remote,       28), // 1 = from the web
    (int32_t,   channel,      32),
    (char[46],  client_addr,  36),
    (char[64],  user_name,    82),
    (char[2],   zero2,       146),
    (int32_t,   size,        148),
    (char[512], detail,      152),
    (char[8],   zero3,       664));

// The batch form (request 3509).
NVR_RECORD(BatchLogRecord, 680,
    (LogRecord, record,   0),
    (uint64_t,  mask,   672)); // channels the change was copied to
