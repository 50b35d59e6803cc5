// The operation log and the signed-in sessions of the simulated core daemon. Every operation log
// record that webcgi sends (request 3485, 672 bytes, and its batch form 3509, the record followed
// by a 64-bit channel mask) is kept in arrival order (OplogArea), so that a later log search or
// export finds what the pages did; records that arrive without a time get the model's time. The
// same records tell who signed in and off: a second observer keeps the sessions (UserArea).
#include <algorithm>
#include <cstring>
#include <string>

#include "coresim.h"
#include "bounded_text.h"

namespace {

// Sub types of the sign-in and sign-off records (main type 4).
constexpr int64_t LOG_SUB_LOGIN = 201;
constexpr int64_t LOG_SUB_LOGOUT = 202;

// A payload shorter than a record is kept zero-padded, as the daemon reads fixed records.
LogRecord record_of(const CoreRequest &request) { return request.arg<LogRecord>(); }

void on_operation_log(RecorderModel &model, CoreRequest &request)
{
    add_oplog_entry(model, record_of(request), 0, REQ_OPERATION_LOG);
}

void on_operation_log_batch(RecorderModel &model, CoreRequest &request)
{
    add_oplog_entry(model, record_of(request), request.arg<uint64_t>(offsetof(BatchLogRecord, mask)),
                    REQ_BATCH_OPERATION_LOG);
}

void on_sign_in_or_off(RecorderModel &model, CoreRequest &request)
{
    const LogRecord record = record_of(request);
    if (record.main_type != LOG_MAIN_OPERATION)
        return;
    const std::string user(field_text(record.user_name));
    const std::string client(field_text(record.client_addr));
    std::vector<Session> &sessions = model.users.sessions;
    if (record.sub_type == LOG_SUB_LOGIN) {
        sessions.push_back(Session{user, client, model.clock.now()});
    } else if (record.sub_type == LOG_SUB_LOGOUT) {
        // The newest session of that user from that client ends.
        auto it = std::find_if(sessions.rbegin(), sessions.rend(),
                               [&](const Session &s) { return s.user == user && s.client == client; });
        if (it != sessions.rend())
            sessions.erase(std::next(it).base());
    }
}

constexpr FamilyHandler k_oplog[] = {
    {Role::Observes, request(REQ_OPERATION_LOG), on_operation_log},
    {Role::Observes, request(REQ_OPERATION_LOG), on_sign_in_or_off},
    {Role::Observes, request(REQ_BATCH_OPERATION_LOG), on_operation_log_batch},
};

} // namespace

CORESIM_FAMILY(oplog, k_oplog);
