// The config-database stores of the shared event records (see event_records.h): schedules,
// PTZ action lists, white-LED entries, HTTP-notification parameters and alarm audio files, each
// a row of its VkdbKind. A read-change-write or a copy to several channels is one transaction.
#include "event_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bounded_text.h"

namespace {

// Builds the kind on each call from the caller's name, with the StoredSchedule row size, so every
// schedule kind shares one row layout.
VkdbKind schedule_kind(const char *kind) { return VkdbKind{kind, sizeof(StoredSchedule), 0}; }

// A null or empty kind name makes every schedule function return -1 before vkdb is called.
bool safe_kind(const char *kind) { return kind != nullptr && kind[0] != '\0'; }

// A null table becomes the empty table name, the same one the header's defaults pass.
const char *table_or_empty(const char *table) { return table != nullptr ? table : ""; }

} // namespace

// On any failure `schedule` keeps its old contents, because only a successful read is copied out.
int read_event_schedule(const char *db, const char *kind, int id, ScheduleRecord *schedule, const char *table)
{
    if (!safe_kind(kind) || schedule == nullptr)
        return -1;
    // Not zeroed first: a read fills every byte of it or fails.
    std::unique_ptr<StoredSchedule> row(new StoredSchedule);
    // The 26180-byte row is allocated on the heap rather than on the stack.
    if (vkdb_read(db, schedule_kind(kind), id, row.get(), table_or_empty(table)) != 0)
        return -1;
    // Only the schedule part goes out; the stored id is dropped.
    std::memcpy(schedule, &row->schedule, sizeof *schedule);
    return 0;
}

int write_event_schedule(const char *db, const char *kind, int id, const ScheduleRecord *schedule, const char *table)
{
    if (!safe_kind(kind) || schedule == nullptr)
        return -1;
    // make_unique value-initialises the row, so every byte not set below is zero.
    auto row = std::make_unique<StoredSchedule>();
    row->id = id;
    std::memcpy(&row->schedule, schedule, sizeof *schedule);
    return vkdb_write(db, schedule_kind(kind), row.get(), table_or_empty(table));
}

int copy_event_schedules(const char *db, const char *kind, const ScheduleRecord *schedule, uint64_t mask,
                         const char *table)
{
    if (!safe_kind(kind) || schedule == nullptr)
        return -1;
    // An empty mask succeeds without touching the database.
    if (mask == 0)
        return 0;
    auto row = std::make_unique<StoredSchedule>();
    // The row's id stays 0; the target channels come only from `mask`.
    std::memcpy(&row->schedule, schedule, sizeof *schedule);
    return vkdb_copy(db, schedule_kind(kind), row.get(), mask, table_or_empty(table));
}

// PTZ action lists: one row per (kind, event type, event channel).
namespace {

// The table name is an owned string, so the name built in ptz_store outlives its local buffer.
struct PtzStore {
    VkdbKind kind;
    std::string table;
};

// Motion (1) maps to ptz_params with table "event_type_1"; people counting (20) has its own kind
// and an empty table.
PtzStore ptz_store(int event_type)
{
    if (event_type == PTZ_EVENT_PEOPLE_COUNTING)
        return {k_kind_peoplecnt_ptz_params, ""};
    char table[32];
    snprintf(table, sizeof table, "event_type_%d", event_type);
    return {k_kind_ptz_params, table};
}

int ptz_read(const char *db, int event_type, int channel, StoredPtzList &row)
{
    // The row is cleared before the read, so when no list is stored, an add in ptz_change works on
    // 64 empty places.
    row = StoredPtzList{};
    row.channel = channel;
    row.event_type = event_type;
    const PtzStore store = ptz_store(event_type);
    return vkdb_read(db, store.kind, channel, &row, store.table.c_str());
}

int ptz_write(const char *db, int event_type, int channel, const PtzActionList &list)
{
    // Writes reject channels outside 0-63, but ptz_read does not check, so such a read goes to
    // vkdb as it is.
    if (!event_channel_valid(channel))
        return -1;
    StoredPtzList row{};
    row.channel = channel;
    row.event_type = event_type;
    row.list = list;
    const PtzStore store = ptz_store(event_type);
    return vkdb_write(db, store.kind, &row, store.table.c_str());
}

// Counts used places wherever they sit: PTZ channels 3 and 7 at places 0 and 5 give 2.
int ptz_used_places(const PtzActionList &list)
{
    int used = 0;
    for (const PtzActionEntry &entry : list.entries)
        used += entry.acto_ptz_channel > 0 ? 1 : 0;
    return used;
}

int ptz_read_list(const char *db, PtzActionList *list, int event_type, int channel, int *count)
{
    if (list == nullptr)
        return -1;
    // Left uninitialised here because ptz_read clears it.
    StoredPtzList row;
    const int result = ptz_read(db, event_type, channel, row);
    if (result == 0)
        *list = row.list;
    // On a failed read `*list` is left untouched and the count is 0.
    if (count != nullptr)
        *count = result == 0 ? ptz_used_places(row.list) : 0;
    return result;
}

// The read-change-write of one list, in one transaction: `change` edits the stored list (an
// empty one when none is stored) and returns 0 to store it, or -1 to leave everything as it was
// (which is then the result).
template <typename Change> int ptz_change(const char *db, int event_type, int channel, bool need_stored, Change &&change)
{
    // An out-of-range channel fails before any transaction is opened.
    if (!event_channel_valid(channel))
        return -1;
    // Stays -1 unless the write runs, so a refused change or a missing list with need_stored gives
    // -1 although the lambda returns true.
    int result = -1;
    const int committed = vkdb_atomic(db, [&] {
        StoredPtzList row;
        // With need_stored false, a failed read goes on with the cleared list; that is how an add
        // creates a list.
        if (ptz_read(db, event_type, channel, row) != 0 && need_stored)
            return true; // nothing stored: nothing to change
        if (change(row.list) != 0)
            return true;
        result = ptz_write(db, event_type, channel, row.list);
        // vkdb_atomic is told whether the write succeeded.
        return result == 0;
    });
    // Success needs both the transaction and the write.
    return committed == 0 ? result : -1;
}

int ptz_add(const char *db, const PtzActionEntry *entry, int event_type)
{
    if (entry == nullptr)
        return -1;
    // The list is chosen by the entry's own event channel.
    return ptz_change(db, event_type, entry->chn_id, false, [&](PtzActionList &list) {
        PtzActionEntry *place = nullptr;
        // The first pass looks for an existing place of the same PTZ camera. The second pass takes
        // the first empty place only if the first pass found none. With PTZ 4 and 9 at places 0
        // and 1, PTZ 9 overwrites place 1 and PTZ 5 goes to place 2.
        for (PtzActionEntry &e : list.entries)
            if (e.acto_ptz_channel > 0 && e.acto_ptz_channel == entry->acto_ptz_channel) {
                place = &e;
                break;
            }
        for (PtzActionEntry &e : list.entries)
            if (place == nullptr && e.acto_ptz_channel <= 0)
                place = &e;
        // A full list with no match stores nothing.
        if (place == nullptr)
            return -1;
        *place = *entry;
        return 0;
    });
}

int ptz_update(const char *db, const PtzActionEntry *entry, int event_type, int old_ptz_channel)
{
    if (entry == nullptr)
        return -1;
    // need_stored is true, so a list that was never stored gives -1.
    return ptz_change(db, event_type, entry->chn_id, true, [&](PtzActionList &list) {
        PtzActionEntry *place = nullptr;
        for (PtzActionEntry &e : list.entries)
            if (e.acto_ptz_channel > 0 && e.acto_ptz_channel == old_ptz_channel) {
                place = &e;
                break;
            }
        // No entry for the old PTZ channel: nothing is written.
        if (place == nullptr)
            return -1;
        // One entry per PTZ channel: another entry of the new PTZ channel gives way.
        for (PtzActionEntry &e : list.entries)
            if (&e != place && e.acto_ptz_channel > 0 && e.acto_ptz_channel == entry->acto_ptz_channel)
                e = PtzActionEntry{};
        *place = *entry;
        return 0;
    });
}

int ptz_delete(const char *db, int event_type, int channel, int ptz_channel)
{
    // A missing list gives -1.
    return ptz_change(db, event_type, channel, true, [&](PtzActionList &list) {
        // Clears every place of that PTZ channel. A ptz_channel of 0 or less also matches the
        // empty places, which are already cleared.
        for (PtzActionEntry &e : list.entries)
            if (e.acto_ptz_channel == ptz_channel)
                e = PtzActionEntry{};
        // The list is written back even when nothing matched.
        return 0;
    });
}

} // namespace

int read_ptz_params(const char *db, PtzActionList *list, int event_type, int channel, int *count)
{
    return ptz_read_list(db, list, event_type, channel, count);
}

// Adds to the list, or replaces the entry of the same PTZ camera.
int write_ptz_params(const char *db, const PtzActionEntry *entry, int event_type) { return ptz_add(db, entry, event_type); }

int write_ptz_params_all(const char *db, const PtzActionList *list, int event_type, int channel)
{
    // Overwrites the list as given, with no read and no transaction; the entries' chn_id values
    // are not rewritten.
    return list != nullptr ? ptz_write(db, event_type, channel, *list) : -1;
}

int update_ptz_params(const char *db, const PtzActionEntry *entry, int event_type, int old_ptz_channel)
{
    return ptz_update(db, entry, event_type, old_ptz_channel);
}

int delete_ptz_params(const char *db, int event_type, int channel, int ptz_channel)
{
    return ptz_delete(db, event_type, channel, ptz_channel);
}

int copy_ptz_params_all(const char *db, const PtzActionList *list, int event_type, uint64_t mask)
{
    if (list == nullptr)
        return -1;
    // An empty mask succeeds; a null list fails even then.
    if (mask == 0)
        return 0;
    // All channels of the mask in one transaction: a reader never sees half a copy.
    return vkdb_atomic(db, [&] {
        // Only bits 0-63 are looked at; mask 0x5 writes channels 0 and 2.
        for (int n = 0; n < EVENT_CHANNELS; ++n) {
            if (!(mask & (uint64_t{1} << n)))
                continue;
            // Each channel gets a fresh copy. Only used places take channel n as chn_id; empty
            // places keep what `list` had.
            PtzActionList copy = *list;
            for (PtzActionEntry &e : copy.entries)
                if (e.acto_ptz_channel > 0)
                    e.chn_id = n;
            // The first failing channel ends the lambda with false.
            if (ptz_write(db, event_type, n, copy) != 0)
                return false;
        }
        return true;
    });
}

// People counting lists use their own kind, through the same helpers as the other event types.
int read_peoplecnt_ptz_params(const char *db, PtzActionList *list, int channel, int *count)
{
    return ptz_read_list(db, list, PTZ_EVENT_PEOPLE_COUNTING, channel, count);
}

int write_peoplecnt_ptz_params(const char *db, const PtzActionEntry *entry)
{
    return ptz_add(db, entry, PTZ_EVENT_PEOPLE_COUNTING);
}

int write_peoplecnt_ptz_params_ex(const char *db, const PtzActionList *list, int channel)
{
    return write_ptz_params_all(db, list, PTZ_EVENT_PEOPLE_COUNTING, channel);
}

int update_peoplecnt_ptz_params(const char *db, const PtzActionEntry *entry, int old_ptz_channel)
{
    return ptz_update(db, entry, PTZ_EVENT_PEOPLE_COUNTING, old_ptz_channel);
}

int delete_peoplecnt_ptz_params(const char *db, int channel, int ptz_channel)
{
    return ptz_delete(db, PTZ_EVENT_PEOPLE_COUNTING, channel, ptz_channel);
}

// White-LED parameters: one row per (table, event channel).
namespace {

int wled_read(const char *db, const VkdbKind &kind, const char *table, int channel, WhiteLedBlock *block, int *count)
{
    // The row is zeroed, so a failed read copies nothing out.
    StoredWhiteLed row{};
    const int result = vkdb_read(db, kind, channel, &row, table_or_empty(table));
    if (result == 0 && block != nullptr)
        *block = row.block;
    if (count != nullptr)
        *count = result == 0 ? std::clamp(row.count, 0, WHITE_LED_ENTRIES) : 0;
    return result;
}

int wled_write(const char *db, const VkdbKind &kind, const char *table, int channel, const WhiteLedBlock *block, int count)
{
    // Validation happens here, so the copy loop also rejects null blocks and bad channels.
    if (block == nullptr || !event_channel_valid(channel))
        return -1;
    StoredWhiteLed row{};
    row.channel = channel;
    // With count 3 and channel 5, entries 0-2 are copied with chn_id 5, and entries 3-63 stay
    // zero.
    row.count = std::clamp(count, 0, WHITE_LED_ENTRIES);
    for (int i = 0; i < row.count; ++i) {
        row.block.entries[i] = block->entries[i];
        row.block.entries[i].chn_id = channel;
    }
    return vkdb_write(db, kind, &row, table_or_empty(table));
}

} // namespace

int read_whiteled_params(const char *db, WhiteLedBlock *block, const WhiteLedKey *key, int *count)
{
    if (key == nullptr)
        return -1;
    // The key's table field may lack its NUL. field_text reads at most 64 bytes, and the
    // std::string supplies a terminated copy for c_str.
    const std::string table(field_text(key->table));
    return wled_read(db, k_kind_whiteled_params, table.c_str(), key->channel, block, count);
}

int write_whiteled_params_all(const char *db, const WhiteLedBlock *block, const WhiteLedKey *key, int count)
{
    if (key == nullptr)
        return -1;
    const std::string table(field_text(key->table));
    return wled_write(db, k_kind_whiteled_params, table.c_str(), key->channel, block, count);
}

int copy_whiteled_params(const char *db, const WhiteLedBlock *block, int count, const char *table, uint64_t mask)
{
    // The mask is checked before the block, so an empty mask with a null block returns 0, unlike
    // copy_ptz_params_all.
    if (mask == 0)
        return 0;
    if (block == nullptr)
        return -1;
    return vkdb_atomic(db, [&] {
        // The && skips channels outside the mask, and a null `table` becomes "" inside wled_write.
        for (int n = 0; n < EVENT_CHANNELS; ++n)
            if ((mask & (uint64_t{1} << n)) && wled_write(db, k_kind_whiteled_params, table, n, block, count) != 0)
                return false;
        return true;
    });
}

int read_peoplecnt_wled_params(const char *db, WhiteLedBlock *list, int channel, int *count)
{
    // People counting has its own kind and always uses the empty table.
    return wled_read(db, k_kind_peoplecnt_wled_params, "", channel, list, count);
}

int write_peoplecnt_wled_params(const char *db, const WhiteLedBlock *list, int channel, int count)
{
    return wled_write(db, k_kind_peoplecnt_wled_params, "", channel, list, count);
}

// HTTP-notification parameters: one row per (table, channel).
int read_http_notification_params(const char *db, HttpNotificationParams *record, const char *table, int channel)
{
    // The read goes straight into the caller's record.
    if (record == nullptr)
        return -1;
    return vkdb_read(db, k_kind_http_notification_params, channel, record, table_or_empty(table));
}

int write_http_notification_params(const char *db, const HttpNotificationParams *record, const char *table)
{
    // The channel is taken from the record itself; one outside 0-63 gives -1.
    if (record == nullptr || !event_channel_valid(record->channel))
        return -1;
    return vkdb_write(db, k_kind_http_notification_params, record, table_or_empty(table));
}

int copy_http_notification_params(const char *db, const HttpNotificationParams *record, const char *table, uint64_t mask)
{
    if (record == nullptr)
        return -1;
    // An empty mask succeeds without touching the database.
    return mask == 0 ? 0 : vkdb_copy(db, k_kind_http_notification_params, record, mask, table_or_empty(table));
}

int read_alarm_audio_file(const char *db, AlarmAudioFileRecord *record, int id)
{
    // These take no table and do not check `id` against the 0-9 range of the record.
    return record != nullptr ? vkdb_read(db, k_kind_alarm_audio_file, id, record) : -1;
}

int write_alarm_audio_file(const char *db, const AlarmAudioFileRecord *record)
{
    return record != nullptr ? vkdb_write(db, k_kind_alarm_audio_file, record) : -1;
}
