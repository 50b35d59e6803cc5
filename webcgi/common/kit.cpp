// The handler kit (see kit.h).
#include "kit.h"

#include <cstring>

#include "platform/lib/vkfs_log.h"
#include "web_utils.h"

namespace {

// Every JsonRequest accessor looks up the member's spec through this function. A key the row does
// not declare, or any key when no row is running, has no spec and reads as absent or false instead
// of being parsed without checks.
const MemberSpec *spec_of(const JsonRequest &request, const char *key)
{
    return request.row != nullptr ? find_member(*request.row, key) : nullptr;
}

// A member as its spec reads it: Valid only with the declared type and range.
JsonMember read_member(json_object *object, const MemberSpec &spec)
{
    // A key whose value is JSON null counts as Absent, the same as a missing key, so a required
    // member sent as null is refused by kit_read_json.
    json_object *value = nullptr;
    if (!json_object_object_get_ex(object, spec.key, &value) || value == nullptr)
        return JsonMember::Absent;
    switch (spec.type) {
    case MemberType::Int: {
        int32_t number;
        // Only the verdict of json_value_int is used, with the spec's min and max applied, and the
        // parsed number is thrown away.
        return json_value_int(value, &number, spec.min, spec.max);
    }
    case MemberType::Text: {
        std::string_view text;
        return json_value_text(value, &text);
    }
    case MemberType::Array:
        return json_object_is_type(value, json_type_array) ? JsonMember::Valid : JsonMember::Invalid;
    case MemberType::Object:
        return json_object_is_type(value, json_type_object) ? JsonMember::Valid : JsonMember::Invalid;
    case MemberType::Double: {
        // A JSON integer is accepted for a Double member too, so 3 and 3.5 both pass this type
        // check, and json_object_get_double reads either one.
        if (!json_object_is_type(value, json_type_double) && !json_object_is_type(value, json_type_int))
            return JsonMember::Invalid;
        // INT32_MAX as the upper bound: no upper bound.
        const double number = json_object_get_double(value);
        // The lower bound always applies. For example, with min 0 and max INT32_MAX the value 1e12
        // is Valid, but with min 0 and max 100 the value 100.5 is Invalid.
        return number >= spec.min && (spec.max == INT32_MAX || number <= spec.max) ? JsonMember::Valid
                                                                                     : JsonMember::Invalid;
    }
    }
    // This is reached only for a type value outside the listed enumerators, and such a member
    // reads as Invalid.
    return JsonMember::Invalid;
}

// ErrorAnswer::None writes nothing, so a row can leave an error answer unset. Text and Json choose
// the content type of the error sent to the web server.
void write_error(ErrorAnswer error)
{
    switch (error) {
    case ErrorAnswer::None:
        break;
    case ErrorAnswer::Text:
        cgi_error_to_webserver(CGI_TEXT);
        break;
    case ErrorAnswer::Json:
        cgi_error_to_webserver(CGI_JSON);
        break;
    }
}

LogRecord log_record_of(const OplogEntry &entry)
{
    LogRecord record;
    cgi_init_log_info(&record);
    record.main_type = entry.main_type;
    record.sub_type = entry.sub_type;
    record.parameter = entry.parameter;
    record.channel = entry.channel;
    // The detail area is packed only when a detail pointer is given; otherwise detail_code and
    // detail_size are ignored.
    if (entry.detail != nullptr)
        vkfs_log_pack_detail(&record, entry.detail_code, entry.detail, entry.detail_size);
    return record;
}

} // namespace

// ---- JSON requests ---------------------------------------------------------------------------------

bool JsonRequest::has(const char *key) const
{
    const MemberSpec *spec = spec_of(*this, key);
    // A member that is present but out of the row's range, or of the wrong type, makes has()
    // return false.
    return spec != nullptr && read_member(object.get(), *spec) == JsonMember::Valid;
}

bool JsonRequest::get(const char *key, int *out) const
{
    const MemberSpec *spec = spec_of(*this, key);
    // Only members declared as Int are read; a key declared with another type returns false
    // without touching the object.
    return spec != nullptr && spec->type == MemberType::Int &&
           json_member_int(object.get(), key, out, spec->min, spec->max);
}

bool JsonRequest::get(const char *key, int64_t *out) const
{
    const MemberSpec *spec = spec_of(*this, key);
    int64_t value = 0;
    // The 64-bit value is checked against the spec's min and max after it is read, and *out is
    // written only when every check passes.
    if (spec == nullptr || spec->type != MemberType::Int || json_read_int64(object.get(), key, &value) != JsonMember::Valid ||
        value < spec->min || value > spec->max)
        return false;
    *out = value;
    return true;
}

int JsonRequest::int_of(const char *key) const { return int_or(key, 0); }

int JsonRequest::int_or(const char *key, int fallback) const
{
    // When the key is undeclared or not an Int, get() returns before writing, so the fallback
    // comes back unchanged. The result of get() is ignored here.
    int value = fallback;
    get(key, &value);
    return value;
}

std::string_view JsonRequest::text(const char *key) const
{
    const MemberSpec *spec = spec_of(*this, key);
    // An undeclared key, or one declared with a type other than Text, gives an empty view without
    // reading the object.
    return spec != nullptr && spec->type == MemberType::Text ? json_member_text(object.get(), key) : std::string_view("");
}

json_object *JsonRequest::array(const char *key) const
{
    const MemberSpec *spec = spec_of(*this, key);
    return spec != nullptr && spec->type == MemberType::Array ? json_member_array(object.get(), key) : nullptr;
}

json_object *JsonRequest::object_member(const char *key) const
{
    const MemberSpec *spec = spec_of(*this, key);
    return spec != nullptr && spec->type == MemberType::Object ? json_member_object(object.get(), key) : nullptr;
}

bool kit_read_json(const char *request, JsonRequest &out)
{
    // The row is taken before parsing so that the error answers below come from the running code's
    // row. Without a row, false is returned and no error answer is written.
    out.row = current_request_row();
    out.object = json_parse_object(request);
    if (!out.object) {
        if (out.row != nullptr)
            write_error(request == nullptr || *request == '\0' ? out.row->absent_body_answer() : out.row->bad_body);
        return false;
    }
    // Without a row no member is checked, so any JSON object is accepted.
    if (out.row != nullptr)
        for (const MemberSpec &spec : out.row->members)
            if (spec.required && read_member(out.object.get(), spec) != JsonMember::Valid) {
                kit_refuse();
                return false;
            }
    return true;
}

// ---- answers ---------------------------------------------------------------------------------------

void kit_answer_text(const char *text) { cgi_writeback_webserver(CGI_TEXT, text); }
void kit_answer_ok() { kit_answer_text("OK"); }
void kit_answer_json(json_object *object) { json_answer(object); }

void kit_refuse()
{
    // When no row is running, nothing is written.
    if (const RequestRow *row = current_request_row())
        write_error(row->refused);
}

void kit_answer_no_daemon()
{
    if (const RequestRow *row = current_request_row())
        write_error(row->no_answer);
}

// ---- records as JSON -------------------------------------------------------------------------------

void record_to_json(std::span<const RecordField> fields, const void *record, json_object *object)
{
    // Each field is read at its byte offset with memcpy, so a member of a packed record that is
    // not aligned is still read correctly.
    const char *base = static_cast<const char *>(record);
    for (const RecordField &f : fields) {
        switch (f.type) {
        case FieldType::I32: {
            int32_t v;
            std::memcpy(&v, base + f.offset, sizeof v);
            json_object_object_add(object, f.key, json_object_new_int(v));
            break;
        }
        case FieldType::I64: {
            int64_t v;
            std::memcpy(&v, base + f.offset, sizeof v);
            json_object_object_add(object, f.key, json_object_new_int64(v));
            break;
        }
        case FieldType::U8:
            // The byte is cast to uint8_t, so a stored 200 is written as 200 and not as a negative
            // char value.
            json_object_object_add(object, f.key, json_object_new_int(static_cast<uint8_t>(base[f.offset])));
            break;
        case FieldType::Text:
            json_put_text(object, f.key, field_text(base + f.offset, f.size));
            break;
        case FieldType::Double: {
            double v;
            std::memcpy(&v, base + f.offset, sizeof v);
            json_object_object_add(object, f.key, json_object_new_double(v));
            break;
        }
        }
    }
}

// A field that is missing, of the wrong type or out of range is skipped by `continue`. Its bytes
// in the record stay as they were and it is not counted. Example: for fields id (I32), name (Text)
// and level (U8) with the request {"id":3,"level":300}, only id is stored, level fails the 0-255
// range, and the result is 1.
int record_from_json(std::span<const RecordField> fields, json_object *request, void *record)
{
    char *base = static_cast<char *>(record);
    int taken = 0;
    for (const RecordField &f : fields) {
        switch (f.type) {
        case FieldType::I32: {
            int32_t v;
            if (json_read_int(request, f.key, &v) != JsonMember::Valid)
                continue;
            std::memcpy(base + f.offset, &v, sizeof v);
            break;
        }
        case FieldType::I64: {
            int64_t v;
            if (json_read_int64(request, f.key, &v) != JsonMember::Valid)
                continue;
            std::memcpy(base + f.offset, &v, sizeof v);
            break;
        }
        case FieldType::U8: {
            int32_t v;
            if (json_read_int(request, f.key, &v, 0, UINT8_MAX) != JsonMember::Valid)
                continue;
            base[f.offset] = static_cast<char>(v);
            break;
        }
        case FieldType::Text: {
            std::string_view text;
            if (json_read_text(request, f.key, &text) != JsonMember::Valid)
                continue;
            // The whole field is zero-filled before the copy, so a shorter new text leaves no
            // bytes of the old one behind.
            std::memset(base + f.offset, 0, f.size);
            copy_text(base + f.offset, f.size, text);
            break;
        }
        case FieldType::Double: {
            json_object *value = nullptr;
            if (!json_object_object_get_ex(request, f.key, &value) ||
                !(json_object_is_type(value, json_type_double) || json_object_is_type(value, json_type_int)))
                continue;
            const double v = json_object_get_double(value);
            std::memcpy(base + f.offset, &v, sizeof v);
            break;
        }
        }
        // Only the `break` paths reach this line; every `continue` above skips the count.
        ++taken;
    }
    return taken;
}

const RecordField *find_field(std::span<const RecordField> fields, std::string_view key)
{
    // When keys repeat in the list, the first match in list order is returned.
    for (const RecordField &f : fields)
        if (key == f.key)
            return &f;
    return nullptr;
}

// ---- notices and the operation log ----------------------------------------------------------------

void kit_log(const OplogEntry &entry)
{
    const LogRecord record = log_record_of(entry);
    cgi_send_log(&record);
}

void kit_batch_log(const OplogEntry &entry, uint64_t channel_mask)
{
    BatchLogRecord batch;
    // The batch is zero-filled before the record and mask are set, so every byte sent with the
    // notice has a defined value.
    std::memset(&batch, 0, sizeof batch);
    batch.record = log_record_of(entry);
    batch.mask = channel_mask;
    cgi_send_notice(REQ_BATCH_OPERATION_LOG, &batch, sizeof batch);
}

// ---- daemon exchange -------------------------------------------------------------------------------

int kit_ipc_callback(void *, const uint32_t *header, const void *payload)
{
    const RequestRow *row = current_request_row();
    // Without a header or a running row, the response is not delivered and 0 is returned.
    if (header == nullptr || row == nullptr)
        return 0;
    // The fourth header word is read as the response id.
    const int response_id = static_cast<int>(header[3]);
    // The row's own response and builder are tried first. After that, the first entry in the
    // module's answer table with the same id is used. A response that matches neither returns 0.
    if (row->daemon.response == response_id && row->builder != nullptr)
        return ipc_deliver_answer(row->daemon.record_size, row->builder, header, payload);
    if (const RequestModule *module = find_request_module(row))
        for (const ModuleAnswer &answer : module->answers)
            if (answer.response_id == response_id)
                return ipc_deliver_answer(answer.record_size, answer.builder, header, payload);
    return 0;
}

bool kit_exchange_request(int request_id, const void *payload, int size)
{
    cgi_start_ipc(kit_ipc_callback, request_id, size, payload, 0);
    // g_callback_done is read after cgi_start_ipc returns, and it alone decides whether the
    // exchange counts as answered.
    const bool answered = g_callback_done != 0;
    if (!answered)
        kit_answer_no_daemon();
    // The channel is stopped on both paths, after the no-answer error has been written.
    cgi_stop_ipc();
    return answered;
}

bool kit_exchange(const void *payload, int size)
{
    const RequestRow *row = current_request_row();
    // A row with no daemon request (id 0) returns false without writing any answer, so the caller
    // has to answer itself.
    if (row == nullptr || row->daemon.request == 0)
        return false;
    return kit_exchange_request(row->daemon.request, payload, size);
}
