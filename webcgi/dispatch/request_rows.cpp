// The registry of request rows (see request_row.h) and the catalogue that prints them.
#include "request_row.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <json-c/json.h>
#include <string>

namespace {

// Modules register in link order before main(); there are a dozen, and test programs add theirs.
constexpr int k_max_modules = 32;
// Registered modules in registration order; only the first g_module_count entries are live, and
// request_modules() views exactly those.
const RequestModule *g_modules[k_max_modules];
int g_module_count = 0;
// The row whose handler is running: DispatchWebReq sets it just before calling the handler and
// resets it to null right after, so it is null at any other time.
const RequestRow *g_current_row = nullptr;

const char *intake_name(Intake intake)
{
    switch (intake) {
    case Intake::None: return "none";
    case Intake::Number: return "number";
    case Intake::Text: return "text";
    case Intake::Json: return "json";
    case Intake::Upload: return "upload";
    case Intake::UploadTemp: return "upload-temp";
    case Intake::UploadRaw: return "upload-raw";
    case Intake::UploadStream: return "upload-stream";
    }
    // Reached only by a value outside the enumerators, since each one has its case, so the
    // catalogue shows "?" instead of failing; the other name functions below work the same way.
    return "?";
}

const char *answer_name(Answer answer)
{
    switch (answer) {
    case Answer::None: return "none";
    case Answer::Text: return "text";
    case Answer::Json: return "json";
    case Answer::Redirect: return "redirect";
    case Answer::File: return "file";
    }
    return "?";
}

const char *error_name(ErrorAnswer error)
{
    switch (error) {
    case ErrorAnswer::None: return "none";
    case ErrorAnswer::Text: return "text";
    case ErrorAnswer::Json: return "json";
    }
    return "?";
}

const char *right_name(Right right)
{
    switch (right) {
    case Right::Public: return "public";
    case Right::SignedIn: return "signed-in";
    case Right::LiveView: return "live-view";
    case Right::Playback: return "playback";
    case Right::Retrieve: return "retrieve";
    case Right::SmartAnalysis: return "smart-analysis";
    case Right::Event: return "event";
    case Right::Camera: return "camera";
    case Right::Storage: return "storage";
    case Right::Settings: return "settings";
    case Right::Status: return "status";
    case Right::Shutdown: return "shutdown";
    case Right::Admin: return "admin";
    }
    return "?";
}

const char *member_type_name(MemberType type)
{
    switch (type) {
    case MemberType::Int: return "int";
    case MemberType::Text: return "text";
    case MemberType::Array: return "array";
    case MemberType::Object: return "object";
    case MemberType::Double: return "double";
    }
    return "?";
}

// json_object_object_add takes over the reference to value, so each value built inline below is
// freed with the object that holds it.
void put(json_object *o, const char *key, json_object *value) { json_object_object_add(o, key, value); }

// One catalogue entry: the row's fields, its resolved wait limit and the module's extra answers,
// under the key names the catalogue's readers look up.
json_object *row_json(const RequestModule &module, const RequestRow &row)
{
    json_object *o = json_object_new_object();
    put(o, "code", json_object_new_string(row.code));
    put(o, "module", json_object_new_string(module.name));
    put(o, "handler", json_object_new_string(row.handler_name ? row.handler_name : ""));
    put(o, "description", json_object_new_string(row.description ? row.description : ""));
    put(o, "intake", json_object_new_string(intake_name(row.intake)));
    json_object *members = json_object_new_array();
    for (const MemberSpec &m : row.members) {
        json_object *member = json_object_new_object();
        put(member, "key", json_object_new_string(m.key));
        put(member, "type", json_object_new_string(member_type_name(m.type)));
        // Bounds mean something only for numeric members, so Text, Array and Object members print
        // none; a Double's bounds are whole numbers and print as ints.
        if (m.type == MemberType::Int || m.type == MemberType::Double) {
            put(member, "min", json_object_new_int(m.min));
            put(member, "max", json_object_new_int(m.max));
        }
        put(member, "required", json_object_new_boolean(m.required));
        json_object_array_add(members, member);
    }
    put(o, "members", members);
    put(o, "right", json_object_new_string(right_name(row.right)));
    put(o, "public", json_object_new_boolean(row.right == Right::Public));
    put(o, "answer", json_object_new_string(answer_name(row.answer)));
    put(o, "bad_body", json_object_new_string(error_name(row.bad_body)));
    // The resolved answer, not the optional: a row with bad_body Json and no absent_body prints
    // "json" here.
    put(o, "absentBody", json_object_new_string(error_name(row.absent_body_answer())));
    put(o, "refused", json_object_new_string(error_name(row.refused)));
    put(o, "noAnswer", json_object_new_string(error_name(row.no_answer)));
    put(o, "request", json_object_new_int(row.daemon.request));
    put(o, "response", json_object_new_int(row.daemon.response));
    put(o, "recordSize", json_object_new_int(row.daemon.record_size));
    // A row that only sends (response 0) awaits nothing and prints 0; one that awaits a response
    // prints what request_wait_ticks resolves, 1000 when nothing sets a limit.
    put(o, "waitTicks", json_object_new_int(row.daemon.response != 0 ? request_wait_ticks(row.daemon.request) : 0));
    // The responses besides the rows' own that the module's codes may receive.
    json_object *answers = json_object_new_array();
    // Module-wide, so every row of a module repeats the same list; one registered through
    // WEBCGI_MODULE has an empty one.
    for (const ModuleAnswer &a : module.answers) {
        json_object *answer = json_object_new_object();
        put(answer, "response", json_object_new_int(a.response_id));
        put(answer, "recordSize", json_object_new_int(a.record_size));
        json_object_array_add(answers, answer);
    }
    put(o, "moduleAnswers", answers);
    return o;
}

} // namespace

// A null module and any module past the 32nd are dropped without an error, and nothing checks for
// a module registered twice.
void request_module_register(const RequestModule *module)
{
    if (module != nullptr && g_module_count < k_max_modules)
        g_modules[g_module_count++] = module;
}

// Removes the first entry for this module and shifts the later ones down one place, keeping
// registration order; an unknown module changes nothing.
void request_module_unregister(const RequestModule *module)
{
    for (int i = 0; i < g_module_count; ++i)
        if (g_modules[i] == module) {
            std::memmove(&g_modules[i], &g_modules[i + 1], sizeof g_modules[0] * static_cast<size_t>(g_module_count - i - 1));
            --g_module_count;
            return;
        }
}

std::span<const RequestModule *const> request_modules() { return {g_modules, static_cast<size_t>(g_module_count)}; }

// Scans modules in registration order and returns the first row with the code, so a later row with
// the same code is never found; print_request_catalogue relies on that to spot duplicates.
const RequestRow *find_request_row(const char *code)
{
    if (code == nullptr)
        return nullptr;
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows)
            if (std::strcmp(row.code, code) == 0)
                return &row;
    return nullptr;
}

// Matches by address: only a pointer into a registered module's rows finds its module; a copy of a
// row gives null.
const RequestModule *find_request_module(const RequestRow *row)
{
    for (const RequestModule *module : request_modules())
        if (row >= module->rows.data() && row < module->rows.data() + module->rows.size())
            return module;
    return nullptr;
}

const RequestRow *current_request_row() { return g_current_row; }
void set_current_request_row(const RequestRow *row) { g_current_row = row; }

namespace {
// Wait limits of daemon requests whose request codes are not built yet; each moves into the row
// of its code when the code lands.
struct PendingWait {
    int request_id;
    int ticks;
};
// Consulted by request_wait_ticks only when no registered row gives the id a positive wait.
constexpr PendingWait k_pending_waits[] = {
    {1153, 3000}, {1171, 3000}, {1701, 6000}, {1713, 6000}, {1716, 6000}, {3200, 6000},
    {3201, 6000}, {3202, 6000}, {3203, 6000}, {3204, 6000}, {3205, 6000}, {3223, 3000},
    {3227, 6000}, {3230, 15000}, {3259, 3000}, {3263, 3000}, {3350, 15000}, {3360, 3000},
    {3365, 3000}, {3379, 6000}, {3409, 6000}, {3440, 6000}, {3494, 15000},
    {3495, 15000}, {3528, 6000}, {3535, 3000}, {3700, 1500}, {3702, 1500},
};
} // namespace

// The first row sending request_id with a positive wait_ticks decides, and rows left at 0 never
// hide another row's limit; then the pending table: 3230, with no row, gives 15000 ticks, 600 s.
int request_wait_ticks(int request_id)
{
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows)
            if (row.daemon.request == request_id && row.daemon.wait_ticks > 0)
                return row.daemon.wait_ticks;
    for (const PendingWait &w : k_pending_waits)
        if (w.request_id == request_id)
            return w.ticks;
    return IPC_DEFAULT_WAIT_TICKS;
}

// Linear strcmp over the row's members; the first spec with the key wins, and key must not be
// null.
const MemberSpec *find_member(const RequestRow &row, const char *key)
{
    for (const MemberSpec &m : row.members)
        if (std::strcmp(m.key, key) == 0)
            return &m;
    return nullptr;
}

namespace {
// The number of a code like "/6100"; -1 for the others ("/json").
long code_number(const char *code)
{
    // The digit check keeps strtol from taking a sign or a leading space; the end check rejects
    // trailing text, so "/61a" gives -1 and "/6100" gives 6100.
    if (code[0] != '/' || code[1] < '0' || code[1] > '9')
        return -1;
    char *end = nullptr;
    long number = std::strtol(code + 1, &end, 10);
    return *end == '\0' ? number : -1;
}
} // namespace

// Runs follow the rows' order within each module, not sorted codes: the alarm module's
// /6020-/6029, /6032-/6034 and /6060-/6064 give three lines.
std::string request_rights_table()
{
    std::string table = "| codes | module | right |\n|---|---|---|\n";
    for (const RequestModule *module : request_modules()) {
        const auto rows = module->rows;
        for (size_t first = 0; first < rows.size();) {
            // A run of consecutive codes of the module that need the same right.
            size_t last = first;
            // The next row joins with the first row's right and the next number; requiring the
            // current code to have a number keeps "/json" (-1) from joining a following "/0" (0).
            while (last + 1 < rows.size() && rows[last + 1].right == rows[first].right &&
                   code_number(rows[last].code) >= 0 && code_number(rows[last + 1].code) == code_number(rows[last].code) + 1)
                ++last;
            std::string codes = rows[first].code;
            if (last > first)
                codes += std::string("-") + rows[last].code;
            table += "| " + codes + " | " + module->name + " | " + right_name(rows[first].right) + " |\n";
            first = last + 1;
        }
    }
    return table;
}

// The first pass counts rows and stops at the first duplicate before anything reaches standard
// output; the second builds and prints the array.
int print_request_catalogue()
{
    // Codes are unique across modules: checked here, where the whole table is at hand, since a
    // module's own table is checked when it compiles.
    int rows = 0;
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows) {
            ++rows;
            // A different first row means an earlier row holds the same code, in another module,
            // since each module's own codes are checked when it compiles.
            const RequestRow *first = find_request_row(row.code);
            if (first != &row) {
                std::fprintf(stderr, "webcgi: request code %s is registered by %s and by %s\n", row.code,
                             find_request_module(first)->name, module->name);
                return 1;
            }
        }
    json_object *catalogue = json_object_new_array_ext(rows);
    for (const RequestModule *module : request_modules())
        for (const RequestRow &row : module->rows)
            json_object_array_add(catalogue, row_json(*module, row));
    // NOSLASHESCAPE keeps codes as "/6100" rather than "\/6100".
    std::fputs(json_object_to_json_string_ext(catalogue, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE),
               stdout);
    std::fputc('\n', stdout);
    // The array owns every entry, so this one put frees the whole tree after printing.
    json_object_put(catalogue);
    return 0;
}
