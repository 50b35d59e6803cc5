// layout_dump: prints the layout of every packed record of the system (daemon payloads, database
// records, the log record, image headers, environment copies) and the bytes and values of a
// filled instance of each, so that the x86-64 and the 32-bit ARM builds can be compared line by
// line (tests/layout/CMakeLists.txt runs both and compares; layout_fields.h says how a row is
// turned into text).
//
//   layout_dump            the dump; exit 1 if a row does not tile its record
//   layout_dump --names    the record names, one a line
//
// The table of records is in layout_table.h.
#include "layout_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t seed_of(const char *name)
{
    uint32_t h = 2166136261u; // FNV-1a
    for (const char *p = name; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    return h;
}

// The fields must follow each other without gap or overlap and end with the record.
bool tiles(const layout::Record &r)
{
    size_t expected = 0;
    for (const auto &f : r.fields) {
        if (f.offset != expected) {
            std::fprintf(stderr, "%s: field %s at offset %zu, expected %zu (a field missing from the row, "
                                 "out of order, or padding)\n", r.name, f.name, f.offset, expected);
            return false;
        }
        expected = f.offset + f.size;
    }
    if (expected != r.size) {
        std::fprintf(stderr, "%s: fields end at %zu but the record has %zu bytes\n", r.name, expected, r.size);
        return false;
    }
    return true;
}

void dump(const layout::Record &r)
{
    std::vector<unsigned char> encoded(r.size, 0), pattern(r.size);
    uint32_t seed = seed_of(r.name);
    for (const auto &f : r.fields)
        f.encode(encoded.data() + f.offset, seed);
    for (size_t i = 0; i < r.size; ++i)
        pattern[i] = layout::pattern_byte(i);

    std::printf("record %s size %zu fields %zu\n", r.name, r.size, r.fields.size());
    std::string line;
    for (const auto &f : r.fields) {
        line.assign("  ");
        line.append(f.name).append(" @").append(std::to_string(f.offset));
        line.append(" +").append(std::to_string(f.size)).append(" ").append(f.type).append(" encoded ");
        layout::append_hex(line, encoded.data() + f.offset, f.size);
        line += " decoded ";
        f.decode(pattern.data() + f.offset, line);
        std::puts(line.c_str());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--names") == 0) {
        for (const auto &r : layout::all_records())
            std::puts(r.name);
        return 0;
    }
    if (argc != 1) {
        std::fputs("usage: layout_dump [--names]\n", stderr);
        return 2;
    }
    bool all_tile = true;
    for (const auto &r : layout::all_records()) {
        all_tile = tiles(r) && all_tile;
        dump(r);
    }
    std::printf("records %zu\n", layout::all_records().size());
    return all_tile ? 0 : 1;
}
