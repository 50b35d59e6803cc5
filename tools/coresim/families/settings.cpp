// The settings-changed notice (1702): a page names the group of settings it changed ("network",
// "more", "hostname", "pppoe", "ddns", "mail", "snmp" ...) in a 32-byte NUL-padded text, and the
// daemon reloads that group from the database. The model notes when each group was last reloaded
// (NetworkArea::reloaded); what a group reloads into the model comes with the family that owns
// its records.
#include <string>

#include "coresim.h"
#include "bounded_text.h"

namespace {

constexpr int REQ_SETTINGS_CHANGED = 1702;
constexpr size_t SETTINGS_GROUP_SIZE = 32;

void on_settings_changed(RecorderModel &model, CoreRequest &request)
{
    const std::string group(field_text(request.payload.data(), std::min(request.payload.size(), SETTINGS_GROUP_SIZE)));
    if (group.empty())
        return;
    model.network.reloaded[group] = model.clock.now();
}

constexpr FamilyHandler k_settings[] = {
    {Role::Observes, request(REQ_SETTINGS_CHANGED), on_settings_changed},
};

} // namespace

CORESIM_FAMILY(settings, k_settings);
