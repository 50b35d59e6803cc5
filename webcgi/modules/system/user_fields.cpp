// Account fields as JSON (user_fields.h): the kit reads and writes them; what stays here is the
// choice of fields by role and the channel masks.
#include "user_fields.h"

#include <cstring>

namespace {
std::span<const RecordField> one_field(size_t index) { return {&k_user_record_fields[index], 1}; }
} // namespace

void user_to_json(const UserRecord &user, json_object *object, UserRoles gives)
{
    for (size_t i = 0; i < k_user_field_count; ++i)
        if (gives(k_user_fields[i].role))
            record_to_json(one_field(i), &user, object);
}

void user_from_json(json_object *request, UserRecord &user, UserRoles takes)
{
    for (size_t i = 0; i < k_user_field_count; ++i)
        if (takes(k_user_fields[i].role))
            record_from_json(one_field(i), request, &user);
}

void set_user_masks(UserRecord &user)
{
    char *base = reinterpret_cast<char *>(&user);
    for (const UserField &f : k_user_fields) {
        if (f.role != UserFieldRole::Channels)
            continue;
        const uint32_t mask = user_channel_mask(base + f.field.offset, f.field.size);
        std::memcpy(base + f.mask_offset, &mask, sizeof mask);
    }
}
