// The operation log of the simulated core daemon. Every operation log record that webcgi sends
// (request 3485, 672 bytes, and its batch form 3509, the record followed by a 64-bit channel mask)
// is kept in arrival order (OplogState), so that a later log search or export finds what the pages
// did; records that arrive without a time get the model's time. (The accounts family reads the
// sign-in and sign-off records among them for its sessions.)
#include <cstddef>
#include <deque>

#include "coresim.h"
#include "bounded_text.h"
#include "dump_json.h"
#include "oplog_record.h"

namespace {

struct OplogEntry {
    LogRecord record;
    uint64_t channel_mask; // 3509 only; 0 for a plain 3485 record
    int request_id;        // 3485 or 3509
};
constexpr size_t OPLOG_MAX_ENTRIES = 20000; // the oldest go first beyond this
struct OplogState {
    std::deque<OplogEntry> entries; // oldest first
};

json_object *oplog_entry_json(const OplogEntry &entry)
{
    using namespace dump;
    const LogRecord &r = entry.record;
    json_object *o = object({{"time", num(r.pts)}, {"mainType", num(r.main_type)}, {"subType", num(r.sub_type)},
                             {"parameter", num(r.parameter)}, {"channel", num(r.channel)},
                             {"user", text(field_text(r.user_name))}, {"client", text(field_text(r.client_addr))}});
    if (entry.request_id == REQ_BATCH_OPERATION_LOG)
        json_object_object_add(o, "copyMask", num(static_cast<int64_t>(entry.channel_mask)));
    return o;
}

void dump_oplog(const OplogState &state, const RecorderModel &, json_object *root)
{
    json_object_object_add(root, "oplog", dump::array(state.entries, oplog_entry_json));
}

CORESIM_MODEL_PART(OplogState, nullptr, dump_oplog);

// Adds an entry, stamped with the simulated time when it carries none. A payload shorter than a
// record is kept zero-padded, as the daemon reads fixed records.
void add_entry(RecorderModel &model, const CoreRequest &request, uint64_t channel_mask, int request_id)
{
    std::deque<OplogEntry> &list = model_part<OplogState>(model).entries;
    while (list.size() >= OPLOG_MAX_ENTRIES)
        list.pop_front();
    OplogEntry entry{request.arg<LogRecord>(), channel_mask, request_id};
    if (entry.record.pts == 0)
        entry.record.pts = static_cast<int32_t>(model.clock.now());
    list.push_back(entry);
}

void on_operation_log(RecorderModel &model, CoreRequest &request) { add_entry(model, request, 0, REQ_OPERATION_LOG); }

void on_operation_log_batch(RecorderModel &model, CoreRequest &request)
{
    add_entry(model, request, request.arg<uint64_t>(offsetof(BatchLogRecord, mask)), REQ_BATCH_OPERATION_LOG);
}

constexpr FamilyHandler k_oplog[] = {
    {Role::Observes, request(REQ_OPERATION_LOG), on_operation_log},
    {Role::Observes, request(REQ_BATCH_OPERATION_LOG), on_operation_log_batch},
};

} // namespace

CORESIM_FAMILY(oplog, k_oplog);
