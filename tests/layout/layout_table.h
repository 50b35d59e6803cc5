// The table of every packed record of the system: its name, size and each field's name, offset,
// size and type (layout_fields.h). layout_dump prints and compares it between machines; the
// request case driver builds records by field name from it.
//
// Every record is declared with NVR_RECORD (webcgi/records/record_decl.h) and is in the table by
// itself: this header includes every record header (layout_record_headers.h, a list that CMake
// makes of the records layer, every module's *_records.h and the update program's headers), and
// each declaration registers its fields at start. Include this header before any record header:
// a record header included earlier, without NVR_RECORD_REGISTRY, registers nothing. A record
// header must be self-contained (this table includes headers only and links nothing of the
// system).
#pragma once
// Declared records register themselves through this.
#define NVR_RECORD_REGISTRY ::layout::register_declared
#include <algorithm>
#include <string_view>
#include <vector>

#include "layout_fields.h"
#include "layout_record_headers.h"

namespace layout {

// Every declared record, by name.
inline const std::vector<layout::Record> &all_records()
{
    static const std::vector<layout::Record> table = [] {
        std::vector<layout::Record> records = declared_records();
        std::sort(records.begin(), records.end(),
                  [](const layout::Record &a, const layout::Record &b) { return std::string_view(a.name) < b.name; });
        return records;
    }();
    return table;
}

} // namespace layout
