// The operation log the simulated core daemon keeps (families/oplog.cpp): every record webcgi sent,
// in arrival order, for the families that search or export it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "oplog_record.h"

struct OplogEntry {
    LogRecord record;
    uint64_t channel_mask; // 3509 only; 0 for a plain 3485 record
    int request_id;        // 3485 or 3509
};
constexpr size_t OPLOG_MAX_ENTRIES = 20000; // the oldest go first beyond this
struct OplogState {
    std::deque<OplogEntry> entries; // oldest first
};
