// A binary record, declared once. One NVR_RECORD lists a record's fields in order, as a file-format
// header states a byte layout, and everything else the program and its tests know of the record
// comes from that list:
//
//   NVR_RECORD(SnapshotSettings, 36,
//       (int32_t,    chnid,           0, "chnid"),                  // keyed: answered and taken
//       (int32_t,    reserved0,       4),                           // no key: bytes only
//       (int32_t,    quality,         8, "quality", range(0, 2)),   // taken within 0-2
//       (int32_t,    interval,       12, "interval", required),     // a request must carry it
//       (int32_t,    interval_unit,  16, "intervalUnit", answer_only), // answered, never taken
//       (int32_t[2], reserved1,      20),
//       (char[32],   name,           28, "name"));                  // a text of at most 31 characters
//
// gives
//   - the packed struct SnapshotSettings with those members (a char[N] member is a text field);
//   - static_asserts on its size and on the stated offset of every field, so the bytes are the
//     same on x86-64 and on 32-bit ARM;
//   - record_fields<SnapshotSettings>(): the keyed fields in order (RecordField), which the kit's
//     record_to_json / record_from_json read and write; an answer that lists them in another order
//     or in part takes fields_in_order<SnapshotSettings>({"quality", "chnid"}), one field alone
//     record_field<SnapshotSettings>("quality"), and a page that spells a key otherwise
//     rename_field(fields, "intervalUnit", "interval_unit");
//   - record_members<SnapshotSettings>(): the request members of the keyed fields a request takes,
//     with their ranges and whether they are required (kit.h turns them into a row's MemberSpecs
//     and lets a row take a subset or override one);
//   - record_layout<SnapshotSettings>::visit(v): every field with its C type, name and offset, for
//     the layout dump and the request case driver (tests/layout), which therefore need no row of
//     their own.
//
// Field forms: (TYPE, member, OFFSET), (TYPE, member, OFFSET, "key") and
// (TYPE, member, OFFSET, "key", SPEC), where SPEC is one of
//   range(MIN, MAX)            taken, within [MIN, MAX]
//   required                   taken, the request must carry it (the type's own range)
//   required_range(MIN, MAX)   both
//   answer_only                answered, not taken by requests
// Without SPEC a keyed field is taken, not required, within its type's range (uint8_t: 0-255).
// JSON types by C type: int32_t, int64_t, uint8_t, double and char[N] (text); a keyed field of any
// other type does not compile. Fields of other types (sub-records, arrays, masks) carry no key and
// keep a hand-written JSON part beside the declaration.
//
// The declaration must be at global scope (outside any namespace), in a header of the records
// layer, a module's *_records.h or the update program (the headers the layout table includes:
// layout_rows_cover_packed_records refuses a record declared elsewhere, and any packed struct
// written by hand). Such a header includes nothing above the records layer. This header is
// header-only and includes only the standard library, so that the update program, which shares no
// code with webcgi, declares its records with it too.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---- field descriptors ---------------------------------------------------------------------------

// How one field of a record reads and writes as a JSON member.
enum class FieldType : uint8_t {
    I32,    // signed 32-bit integer
    I64,    // signed 64-bit integer
    U8,     // unsigned byte
    Text,   // NUL-terminated text in `size` bytes (at most size - 1 characters stored)
    Double, // 64-bit floating point
};

// How a request takes a keyed field.
struct FieldMember {
    bool taken = true;
    int32_t min = INT32_MIN;
    int32_t max = INT32_MAX;
    bool required = false;
};

struct RecordField {
    const char *key;
    FieldType type;
    uint32_t offset;
    uint32_t size = 0; // Text only
    FieldMember member = {};
};

namespace record_spec {
// The SPEC column of a declaration (see above).
struct Spec {
    bool taken = true;
    bool has_range = false;
    int32_t min = 0, max = 0;
    bool required = false;
};
constexpr Spec range(int32_t min, int32_t max) { return {true, true, min, max, false}; }
constexpr Spec required_range(int32_t min, int32_t max) { return {true, true, min, max, true}; }
inline constexpr Spec required{true, false, 0, 0, true};
inline constexpr Spec answer_only{false, false, 0, 0, false};
inline constexpr Spec taken{};
} // namespace record_spec

namespace record_decl_detail {

template <typename T> struct is_text : std::false_type {};
template <size_t N> struct is_text<char[N]> : std::true_type {};

template <typename T> constexpr bool has_json_type =
    std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, uint8_t> ||
    std::is_same_v<T, double> || is_text<T>::value;

template <typename T> constexpr FieldType json_type_of()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return FieldType::I32;
    else if constexpr (std::is_same_v<T, int64_t>)
        return FieldType::I64;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return FieldType::U8;
    else if constexpr (std::is_same_v<T, double>)
        return FieldType::Double;
    else
        return FieldType::Text;
}

void a_json_key_needs_int32_int64_uint8_double_or_char_array(); // not constexpr: stops the compile

// One field of the declaration, before the keyless ones are dropped.
struct DeclaredField {
    const char *key; // null: not a JSON member
    RecordField field;
};

template <typename T>
constexpr DeclaredField declare(uint32_t offset, const char *key = nullptr, record_spec::Spec spec = {})
{
    if (key == nullptr)
        return {nullptr, {}};
    if constexpr (!has_json_type<T>)
        a_json_key_needs_int32_int64_uint8_double_or_char_array();
    FieldMember member{spec.taken, INT32_MIN, INT32_MAX, spec.required};
    if constexpr (std::is_same_v<T, uint8_t>)
        member.min = 0, member.max = UINT8_MAX;
    if (spec.has_range)
        member.min = spec.min, member.max = spec.max;
    return {key, {key, json_type_of<T>(), offset, is_text<T>::value ? static_cast<uint32_t>(sizeof(T)) : 0u, member}};
}

template <size_t N> constexpr size_t keyed_count(const DeclaredField (&fields)[N])
{
    size_t n = 0;
    for (const DeclaredField &f : fields)
        n += f.key != nullptr;
    return n;
}
template <size_t K, size_t N> constexpr std::array<RecordField, K> keyed_fields(const DeclaredField (&fields)[N])
{
    std::array<RecordField, K> out{};
    size_t next = 0;
    for (const DeclaredField &f : fields)
        if (f.key != nullptr)
            out[next++] = f.field;
    return out;
}

} // namespace record_decl_detail

// What a declaration states, by record type (specialised by NVR_RECORD).
template <typename Record> struct record_layout;

// The keyed fields of a declared record, in order (a std::array, usable wherever a span is).
template <typename Record> constexpr const auto &record_fields()
{
    return record_layout<Record>::json_fields;
}

namespace record_decl_detail {
constexpr bool same_key(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return false;
        if (*a == '\0')
            return true;
    }
}
void no_field_with_this_key(); // not constexpr: stops the compile
} // namespace record_decl_detail

// The keyed fields of a declared record in the order an answer lists them, where that is not the
// order of the bytes: every key must be one of the record's.
//   constexpr auto k_snapshot_answer = fields_in_order<SnapshotSettings>({"resolution", "quality"});
template <typename Record, size_t K>
constexpr std::array<RecordField, K> fields_in_order(const char *const (&keys)[K])
{
    std::array<RecordField, K> out{};
    for (size_t k = 0; k < K; ++k) {
        bool found = false;
        for (const RecordField &field : record_layout<Record>::json_fields)
            if (record_decl_detail::same_key(field.key, keys[k]))
                out[k] = field, found = true;
        if (!found)
            record_decl_detail::no_field_with_this_key();
    }
    return out;
}

// One keyed field of a declared record, by key (a code that reads or writes one field alone).
template <typename Record> constexpr RecordField record_field(const char *key)
{
    for (const RecordField &field : record_layout<Record>::json_fields)
        if (record_decl_detail::same_key(field.key, key))
            return field;
    record_decl_detail::no_field_with_this_key();
    return {};
}

// A field list with one field answered and taken under another key, where a page spells a
// record's field differently from the record's other pages:
//   constexpr auto k_area_fields = rename_field(fields_in_order<AnprArea>({..., "endY"}), "endY", "endy");
template <size_t N>
constexpr std::array<RecordField, N> rename_field(std::array<RecordField, N> fields, const char *key, const char *as)
{
    bool found = false;
    for (RecordField &field : fields)
        if (record_decl_detail::same_key(field.key, key))
            field.key = as, found = true;
    if (!found)
        record_decl_detail::no_field_with_this_key();
    return fields;
}

// ---- the declaration ------------------------------------------------------------------------------

// NVR_RECORD_FOR_EACH(M, S, a, b, c) gives M(S, a) M(S, b) M(S, c) (up to 128 fields: every
// rescan of NVR_RECORD_EXPAND costs preprocessing time in each file that includes a record header,
// so there are no more of them than that needs).
#define NVR_RECORD_PARENS ()
#define NVR_RECORD_EXPAND(...) NVR_RECORD_EXPAND4(NVR_RECORD_EXPAND4(__VA_ARGS__))
#define NVR_RECORD_EXPAND4(...) NVR_RECORD_EXPAND3(NVR_RECORD_EXPAND3(NVR_RECORD_EXPAND3(NVR_RECORD_EXPAND3(__VA_ARGS__))))
#define NVR_RECORD_EXPAND3(...) NVR_RECORD_EXPAND2(NVR_RECORD_EXPAND2(NVR_RECORD_EXPAND2(NVR_RECORD_EXPAND2(__VA_ARGS__))))
#define NVR_RECORD_EXPAND2(...) NVR_RECORD_EXPAND1(NVR_RECORD_EXPAND1(NVR_RECORD_EXPAND1(NVR_RECORD_EXPAND1(__VA_ARGS__))))
#define NVR_RECORD_EXPAND1(...) __VA_ARGS__
#define NVR_RECORD_FOR_EACH(M, S, ...) __VA_OPT__(NVR_RECORD_EXPAND(NVR_RECORD_FOR_EACH_STEP(M, S, __VA_ARGS__)))
#define NVR_RECORD_FOR_EACH_STEP(M, S, first, ...) M(S, first) __VA_OPT__(NVR_RECORD_FOR_EACH_AGAIN NVR_RECORD_PARENS(M, S, __VA_ARGS__))
#define NVR_RECORD_FOR_EACH_AGAIN() NVR_RECORD_FOR_EACH_STEP

#define NVR_RECORD_CALL(M, ...) M(__VA_ARGS__)
#define NVR_RECORD_UNPAREN(...) __VA_ARGS__

// Per field: the member, the offset assert, the descriptor, the layout visit.
#define NVR_RECORD_MEMBER_(S, TYPE, NAME, OFFSET, ...) std::type_identity_t<TYPE> NAME;
#define NVR_RECORD_MEMBER(S, FIELD) NVR_RECORD_CALL(NVR_RECORD_MEMBER_, S, NVR_RECORD_UNPAREN FIELD)

#define NVR_RECORD_ASSERT_(S, TYPE, NAME, OFFSET, ...) \
    static_assert(offsetof(S, NAME) == (OFFSET), #S "." #NAME " is not at offset " #OFFSET);
#define NVR_RECORD_ASSERT(S, FIELD) NVR_RECORD_CALL(NVR_RECORD_ASSERT_, S, NVR_RECORD_UNPAREN FIELD)

#define NVR_RECORD_SPEC_(SPEC) [] { using namespace record_spec; return record_spec::Spec(SPEC); }()
#define NVR_RECORD_KEY_AND_SPEC(KEY, ...) KEY __VA_OPT__(, NVR_RECORD_SPEC_(__VA_ARGS__))
#define NVR_RECORD_DESCRIBE_(S, TYPE, NAME, OFFSET, ...) \
    record_decl_detail::declare<TYPE>(OFFSET __VA_OPT__(, NVR_RECORD_KEY_AND_SPEC(__VA_ARGS__))),
#define NVR_RECORD_DESCRIBE(S, FIELD) NVR_RECORD_CALL(NVR_RECORD_DESCRIBE_, S, NVR_RECORD_UNPAREN FIELD)

#define NVR_RECORD_VISIT_(S, TYPE, NAME, OFFSET, ...) visit.template operator()<TYPE>(#NAME, offsetof(S, NAME));
#define NVR_RECORD_VISIT(S, FIELD) NVR_RECORD_CALL(NVR_RECORD_VISIT_, S, NVR_RECORD_UNPAREN FIELD)

// Programs that list every declared record (the layout dump, the request case driver) define
// NVR_RECORD_REGISTRY as the name of a function template `bool F<Record>(const char *name)`
// declared before any record header, called once per record at start.
#ifdef NVR_RECORD_REGISTRY
#define NVR_RECORD_REGISTER(S) inline const bool S##_layout_registered = NVR_RECORD_REGISTRY<S>(#S);
#else
#define NVR_RECORD_REGISTER(S)
#endif

#define NVR_RECORD(S, SIZE, ...)                                                                             \
    _Pragma("pack(push, 1)") struct S {                                                                      \
        NVR_RECORD_FOR_EACH(NVR_RECORD_MEMBER, S, __VA_ARGS__)                                               \
    };                                                                                                       \
    _Pragma("pack(pop)")                                                                                     \
    static_assert(sizeof(S) == (SIZE), #S " is not " #SIZE " bytes");                                        \
    NVR_RECORD_FOR_EACH(NVR_RECORD_ASSERT, S, __VA_ARGS__)                                                   \
    template <> struct record_layout<S> {                                                                    \
        static constexpr const char *name = #S;                                                              \
        static constexpr record_decl_detail::DeclaredField declared[] = {                                    \
            NVR_RECORD_FOR_EACH(NVR_RECORD_DESCRIBE, S, __VA_ARGS__)};                                       \
        static constexpr auto json_fields =                                                                  \
            record_decl_detail::keyed_fields<record_decl_detail::keyed_count(declared)>(declared);           \
        /* visit.template operator()<FieldType>(name, offset) for every field, in order */                  \
        template <typename Visit> static void visit(Visit &&visit)                                           \
        {                                                                                                    \
            NVR_RECORD_FOR_EACH(NVR_RECORD_VISIT, S, __VA_ARGS__)                                            \
        }                                                                                                    \
    };                                                                                                       \
    NVR_RECORD_REGISTER(S)
