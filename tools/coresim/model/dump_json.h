// The few builders that --dump is written with (model/dump.cpp, and the dumps of the families'
// own model parts), so that every part of the dump reads the same way:
//
//   object({{"channel", num(3)}, {"address", text(ip)}, {"online", flag(up)},
//           {"cameras", array(list, [](const Camera &c) { return text(c.ip); })}})
#pragma once
#include <cstdint>
#include <initializer_list>
#include <json-c/json.h>
#include <string_view>
#include <utility>

namespace dump_json {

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
template <typename List, typename Item> json_object *array(const List &list, Item &&item)
{
    json_object *a = json_object_new_array();
    for (const auto &element : list)
        json_object_array_add(a, item(element));
    return a;
}

} // namespace dump_json
