// Short builders of the --dump JSON (model_json and the families' dumps of their parts): objects
// with their keys in the order given, numbers, texts, flags and arrays.
//
//   json_object_object_add(out.camera_events, "snapshot",
//       dump::object({{"running", dump::flag(state.running)}, {"interval", dump::num(state.interval)}}));
#pragma once
#include <cstdint>
#include <initializer_list>
#include <json-c/json.h>
#include <string_view>
#include <utility>

namespace dump {

using Member = std::pair<const char *, json_object *>;

inline json_object *object(std::initializer_list<Member> members)
{
    json_object *o = json_object_new_object();
    for (const auto &[key, value] : members)
        json_object_object_add(o, key, value);
    return o;
}
inline json_object *num(int64_t value) { return json_object_new_int64(value); }
inline json_object *text(std::string_view value)
{
    return json_object_new_string_len(value.data(), static_cast<int>(value.size()));
}
inline json_object *flag(bool value) { return json_object_new_boolean(value); }
// An array of item(element) for every element of the list.
template <typename List, typename Item> json_object *array(const List &list, Item &&item)
{
    json_object *a = json_object_new_array();
    for (const auto &element : list)
        json_object_array_add(a, item(element));
    return a;
}

} // namespace dump
