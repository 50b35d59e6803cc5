// The plate lists of "/mnt/nand/app/anpr.db" (see anpr_records.h): one record per plate, keyed by
// the plate text.
#include "anpr_records.h"

#include <string>

#include "bounded_text.h"

namespace {

// Every plate-list row uses id 0, so the plate text passed as the table name is the only key.
constexpr int k_plate_id = 0;

std::string plate_of(const PlateListEntry &entry) { return std::string(field_text(entry.plate)); }

// Writing under the same plate key overwrites that plate's entry, so write_anpr_list and
// update_anpr_list both use this one path.
int store_entry(const char *db, const PlateListEntry *entry)
{
    if (entry == nullptr)
        return -1;
    return vkdb_write_id(db, k_kind_anpr_list, k_plate_id, entry, plate_of(*entry).c_str());
}

} // namespace

int write_anpr_list(const char *db, const PlateListEntry *entry) { return store_entry(db, entry); }

int update_anpr_list(const char *db, const PlateListEntry *entry) { return store_entry(db, entry); }

int delete_anpr_list(const char *db, const char *plate)
{
    return plate == nullptr ? -1 : vkdb_delete(db, k_kind_anpr_list, k_plate_id, plate);
}

int read_anpr_list_plate(const char *db, PlateListEntry *entry, const char *plate)
{
    if (entry == nullptr || plate == nullptr)
        return -1;
    return vkdb_read(db, k_kind_anpr_list, k_plate_id, entry, plate);
}

int write_anpr_list_replace_batch(const char *db, const PlateListEntry *entries, int count)
{
    if (entries == nullptr || count < 0)
        return -1;
    // All entries go into one transaction; the loop stops at the first entry that fails to store
    // and returns false to vkdb_atomic.
    return vkdb_atomic(db, [&] {
        for (int i = 0; i < count; ++i)
            if (store_entry(db, &entries[i]) != 0)
                return false;
        return true;
    });
}

int delete_anpr_lists(const char *db, const PlateListEntry *entries, int count)
{
    if (entries == nullptr || count < 0)
        return -1;
    return vkdb_atomic(db, [&] {
        // Each delete's result is ignored, so a plate that is not listed does not stop the rest of
        // the batch.
        for (int i = 0; i < count; ++i)
            vkdb_delete(db, k_kind_anpr_list, k_plate_id, plate_of(entries[i]).c_str());
        return true;
    });
}
