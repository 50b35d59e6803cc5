// The request rows as the test programs read them (see catalogue.h).
#include "catalogue.h"

#include <algorithm>
#include <json-c/json.h>
#include <memory>
#include <stdexcept>

#include "child_run.h"
#include "sandbox_kit.h"

namespace {

// A key that is missing gives an empty text; json-c hands back a member that is not a string as
// its JSON text, so a number 7 reads as "7".
std::string json_text(json_object *o, const char *key)
{
    json_object *v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? json_object_get_string(v) : "";
}

// The fallback is used only when the key is absent; a present member of another type goes through
// json-c's own int64 conversion instead.
long long json_number(json_object *o, const char *key, long long fallback)
{
    json_object *v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? json_object_get_int64(v) : fallback;
}

json_object *json_member(json_object *o, const char *key)
{
    json_object *v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

// A null array counts as empty, so a row without "members" or "moduleAnswers" simply gets no
// entries.
size_t length_of(json_object *array) { return array != nullptr ? json_object_array_length(array) : 0; }

} // namespace

std::vector<CatalogueRow> read_catalogue()
{
    // Only PATH is set explicitly for the child. A non-zero exit ends the whole read with the
    // child's standard error in the message.
    const ChildResult printed =
        run_child({.program = bin_path("webcgi"), .args = {"--catalogue"}, .env = {"PATH=/usr/bin:/bin"}});
    if (printed.status != 0)
        throw std::runtime_error("webcgi --catalogue failed: " + printed.err);
    // json_object_put frees the parsed tree on every way out, throws included; the rows hold
    // std::string copies, so none of them points into the tree.
    std::unique_ptr<json_object, decltype(&json_object_put)> all(json_tokener_parse(printed.out.c_str()), json_object_put);
    if (!all || !json_object_is_type(all.get(), json_type_array))
        throw std::runtime_error("webcgi --catalogue printed no JSON array");
    std::vector<CatalogueRow> rows;
    for (size_t i = 0; i < length_of(all.get()); ++i) {
        json_object *o = json_object_array_get_idx(all.get(), i);
        // Aggregate order must follow CatalogueRow's field order; the JSON keys mix snake_case
        // ("bad_body") with camelCase ("absentBody", "noAnswer").
        CatalogueRow row{json_text(o, "code"),
                         json_text(o, "module"),
                         json_text(o, "intake"),
                         json_text(o, "right"),
                         json_text(o, "answer"),
                         json_text(o, "bad_body"),
                         json_text(o, "absentBody"),
                         json_text(o, "refused"),
                         json_text(o, "noAnswer"),
                         static_cast<int>(json_number(o, "request", 0)),
                         static_cast<int>(json_number(o, "response", 0)),
                         static_cast<int>(json_number(o, "recordSize", 0)),
                         static_cast<int>(json_number(o, "waitTicks", 0)),
                         {},
                         {}};
        json_object *members = json_member(o, "members");
        for (size_t m = 0; m < length_of(members); ++m) {
            json_object *member = json_object_array_get_idx(members, m);
            // A member is required only when "required" is present and json-c reads it as true.
            json_object *required = json_member(member, "required");
            row.members.push_back({json_text(member, "key"), json_text(member, "type"), json_number(member, "min", INT32_MIN),
                                   json_number(member, "max", INT32_MAX), required != nullptr && json_object_get_boolean(required)});
        }
        json_object *answers = json_member(o, "moduleAnswers");
        for (size_t a = 0; a < length_of(answers); ++a) {
            json_object *answer = json_object_array_get_idx(answers, a);
            row.module_answers.push_back({static_cast<int>(json_number(answer, "response", 0)),
                                          static_cast<int>(json_number(answer, "recordSize", 0))});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The range is applied to 1: with min 5 and max 9 the value is "5", with min -3 and max 0 it is
// "0", and with the default range it is "1". A "double" gets ".5" added, giving "1.5". A type not
// listed falls through to an empty object.
std::string valid_value(const CatalogueMember &m)
{
    if (m.type == "int")
        return std::to_string(std::clamp<long long>(1, m.min, m.max));
    if (m.type == "double")
        return std::to_string(std::clamp<long long>(1, m.min, m.max)) + ".5";
    if (m.type == "text")
        return "\"a\"";
    if (m.type == "array")
        return "[1]";
    return "{}";
}

// Only required members are written, in catalogue order, and `extra` is appended as raw JSON. For
// required a (int) and b (text), without "b" and extra "\"c\": 2", the body is {"a": 1, "c": 2}.
std::string body_of(const CatalogueRow &row, const std::string &without, const std::string &extra)
{
    std::string body;
    for (const CatalogueMember &m : row.members)
        if (m.required && m.key != without)
            body += (body.empty() ? "" : ", ") + ("\"" + m.key + "\": " + valid_value(m));
    if (!extra.empty())
        body += (body.empty() ? "" : ", ") + extra;
    return "{" + body + "}";
}
