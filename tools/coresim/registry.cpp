// The handler registry of recorder mode (see registry.h).
#include "registry.h"

#include <json-c/json.h>

#include "vksocket/vksocket.h"

namespace {

// Registrations beyond 32 families are dropped without notice.
constexpr int k_max_families = 32;
const CoreFamily *g_families[k_max_families];
int g_family_count = 0;

int member_int(json_object *object, const char *key)
{
    // A missing key reads as 0, which CatalogueRow takes as "sends no request" or "sent without
    // waiting".
    json_object *value = nullptr;
    return json_object_object_get_ex(object, key, &value) ? json_object_get_int(value) : 0;
}

const CatalogueRow *row_of_code(const std::vector<CatalogueRow> &rows, const char *code)
{
    // The first row whose code text is equal wins.
    for (const CatalogueRow &row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The row that awaits an answer to `request_id`, or null. Rows that send one request agree on
// its response (a module has one answer builder per response id).
const CatalogueRow *row_awaiting(const std::vector<CatalogueRow> &rows, int request_id)
{
    // The first row that sends this id and waits supplies the response id and record size.
    for (const CatalogueRow &row : rows)
        if (row.request == request_id && row.response != 0)
            return &row;
    return nullptr;
}

std::string key_text(const RequestKey &key)
{
    return key.code != nullptr ? std::string(key.code) : "request " + std::to_string(key.id);
}

} // namespace

void coresim_register_family(const CoreFamily *family)
{
    if (family != nullptr && g_family_count < k_max_families)
        g_families[g_family_count++] = family;
}

std::span<const CoreFamily *const> coresim_families() { return {g_families, static_cast<size_t>(g_family_count)}; }

bool parse_catalogue(const std::string &text, std::vector<CatalogueRow> &rows)
{
    // Empty text yields null, which the type check rejects.
    json_object *array = text.empty() ? nullptr : json_tokener_parse(text.c_str());
    if (!json_object_is_type(array, json_type_array)) {
        json_object_put(array);
        return false;
    }
    // Rows are replaced only after the text parsed as an array, so a failed parse leaves the old
    // rows.
    rows.clear();
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        json_object *item = json_object_array_get_idx(array, i);
        json_object *code = nullptr;
        // Items without a "code" member are skipped.
        if (!json_object_object_get_ex(item, "code", &code))
            continue;
        rows.push_back(CatalogueRow{json_object_get_string(code), member_int(item, "request"),
                                    member_int(item, "response"), member_int(item, "recordSize")});
    }
    json_object_put(array);
    return true;
}

std::vector<std::string> resolve_families(std::span<const CoreFamily *const> families,
                                          const std::vector<CatalogueRow> &rows, Registry &registry)
{
    std::vector<std::string> faults;
    for (const CoreFamily *family : families)
        for (const FamilyHandler &entry : family->handlers) {
            const std::string who = std::string(family->name) + " " + key_text(entry.key);
            int id = entry.key.id;
            // A key given by code is resolved to its row's request id; a key given by id is used
            // as it stands.
            if (entry.key.code != nullptr) {
                const CatalogueRow *row = row_of_code(rows, entry.key.code);
                if (row == nullptr || row->request == 0) {
                    faults.push_back(who + ": " + (row ? "the row sends no daemon request" : "no request row"));
                    continue;
                }
                if (entry.role == Role::Answers && row->response == 0) {
                    faults.push_back(who + ": the row sends request " + std::to_string(row->request) +
                                     " without waiting; observe it instead");
                    continue;
                }
                id = row->request;
            }
            // operator[] creates the entry, so an id with only observers is in the registry with a
            // null answer.
            RequestHandlers &handlers = registry[id];
            if (entry.role == Role::Observes) {
                handlers.observers.push_back(entry.handler);
                continue;
            }
            // The first family to answer an id keeps it; each later one is reported as a fault and
            // ignored.
            if (handlers.answer != nullptr) {
                faults.push_back("two handlers answer request " + std::to_string(id) + ": " + handlers.answered_by +
                                 " and " + who);
                continue;
            }
            handlers.answer = entry.handler;
            handlers.answered_by = who;
            const CatalogueRow *awaiting = row_awaiting(rows, id);
            // With no awaiting row, the response id is the request id plus VKSOCK_RESPONSE_OFFSET
            // and record_size stays 0.
            handlers.response_id = awaiting ? awaiting->response : id + VKSOCK_RESPONSE_OFFSET;
            handlers.record_size = awaiting ? awaiting->record_size : 0;
        }
    return faults;
}

std::vector<std::string> unanswered_codes(const Registry &registry, const std::vector<CatalogueRow> &rows)
{
    std::vector<std::string> codes;
    for (const CatalogueRow &row : rows) {
        // Rows that send nothing or send without waiting need no answer.
        if (row.request == 0 || row.response == 0)
            continue;
        auto found = registry.find(row.request);
        // An id with observers but no answer still counts as unanswered.
        if (found == registry.end() || found->second.answer == nullptr)
            codes.push_back(row.code);
    }
    return codes;
}

void dispatch_request(const Registry &registry, RecorderModel &model, CoreRequest &request)
{
    auto found = registry.find(request.request_id);
    // An unknown id does nothing, and request.response_id stays as the caller set it.
    if (found == registry.end())
        return;
    const RequestHandlers &handlers = found->second;
    // The response id is set before the answer runs, so the handler can read it.
    request.response_id = handlers.response_id;
    if (handlers.answer != nullptr)
        handlers.answer(model, request);
    for (CoreHandler observer : handlers.observers) {
        // Each observer gets its own request with the same ids and payload and an empty last
        // member; whatever it writes there is dropped when the loop moves on.
        CoreRequest notice{request.request_id, request.response_id, request.payload, {}};
        observer(model, notice);
    }
}
