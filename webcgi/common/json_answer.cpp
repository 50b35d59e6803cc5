// The one serialisation of JSON answers (see json_answer.h).
#include "json_answer.h"

#include <json-c/printbuf.h>
#include <string>

#include "json_stream.h"
#include "web_utils.h"

const char *json_text(json_object *object) { return json_object_to_json_string(object); }

namespace {
int print_prerendered(json_object *placeholder, printbuf *out, int, int)
{
    const auto *text = static_cast<const std::string *>(json_object_get_userdata(placeholder));
    return printbuf_memappend(out, text->data(), static_cast<int>(text->size())) < 0 ? -1 : 0;
}
void delete_prerendered(json_object *, void *text) { delete static_cast<std::string *>(text); }
} // namespace

json_object *json_prerendered(json_object *value)
{
    // The same form json_text gives (the spaced form prints alike at any depth).
    std::string text;
    JsonStream(&text).value(value);
    json_object_put(value);
    return json_prerendered_text(std::move(text));
}

// The placeholder is a boolean carrying its text as user data, which is how JsonStream knows it;
// json-c prints it through print_prerendered.
json_object *json_prerendered_text(std::string text)
{
    json_object *placeholder = json_object_new_boolean(0);
    json_object_set_serializer(placeholder, print_prerendered, new std::string(std::move(text)), delete_prerendered);
    return placeholder;
}

// Printed by JsonStream, which writes json-c's form at a fraction of json-c's instructions.
int json_answer(json_object *object)
{
    JsonStream().value(object);
    return 0;
}

JsonPtr json_parse_request(const char *text)
{
    if (text == nullptr)
        return nullptr;
    json_object *o = json_tokener_parse(text);
    return JsonPtr(o);
}

JsonPtr json_parse_object(const char *text)
{
    JsonPtr o = json_parse_request(text);
    if (!o || !json_object_is_type(o.get(), json_type_object))
        return nullptr;
    return o;
}
