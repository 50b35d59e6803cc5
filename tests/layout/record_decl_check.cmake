# What a record declaration must refuse to compile (webcgi/records/record_decl.h), run as
#
#   cmake -DCXX=<compiler> -DRECORDS=<webcgi/records> -DWORK=<folder> -P record_decl_check.cmake
#
# Each case is a small translation unit with one fault; the compiler must stop on it with the
# declaration's own message. A correct declaration compiles first, so that a failure of the
# harness is not taken for a refusal.
cmake_minimum_required(VERSION 3.20)
file(MAKE_DIRECTORY ${WORK})

set(failed "")
set(n 0)
# check(WHAT EXPECTED CODE): CODE must be refused with a message matching EXPECTED ("" = compile).
function(check what expected code)
  math(EXPR n "${n} + 1")
  set(n ${n} PARENT_SCOPE)
  set(source ${WORK}/case_${n}.cpp)
  file(WRITE ${source} "#include \"record_decl.h\"\n${code}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${RECORDS} ${source}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failed "${what}: does not compile:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failed "${what}: compiles")
  elseif(NOT err MATCHES "${expected}")
    list(APPEND failed "${what}: refused, but not with \"${expected}\":\n${err}")
  endif()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

set(good [[NVR_RECORD(Good, 12, (int32_t, a, 0, "a", required), (char[4], b, 4, "b"), (int32_t, c, 8));]])
check("a correct declaration" "" "${good}")
# The most fields a declaration takes (record_decl.h: NVR_RECORD_FOR_EACH).
set(wide "NVR_RECORD(Wide, 512")
foreach(i RANGE 127)
  math(EXPR offset "${i} * 4")
  string(APPEND wide ", (int32_t, f${i}, ${offset}, \"f${i}\")")
endforeach()
check("a declaration of 128 fields" "" "${wide}); static_assert(record_fields<Wide>().size() == 128);")
check("an offset that is not the field's" [[Shifted\.b is not at offset 5]]
      [[NVR_RECORD(Shifted, 12, (int32_t, a, 0), (char[4], b, 5), (int32_t, c, 8));]])
check("a gap before a field" "Gapped is not 12 bytes" [[NVR_RECORD(Gapped, 12, (int32_t, a, 0), (int32_t, c, 8));]])
check("a size that is not the record's" "Short is not 12 bytes" [[NVR_RECORD(Short, 12, (int32_t, a, 0), (int32_t, b, 4));]])
check("a key on a field of no JSON type" a_json_key_needs_int32_int64_uint8_double_or_char_array
      [[NVR_RECORD(Masked, 4, (uint32_t, mask, 0, "mask"));]])
check("a key on an array" a_json_key_needs_int32_int64_uint8_double_or_char_array
      [[NVR_RECORD(Listed, 8, (int32_t[2], values, 0, "values"));]])
check("an answer order naming no field" no_field_with_this_key
      "${good} constexpr auto k = fields_in_order<Good>({\"a\", \"z\"});")
check("one field naming no field" no_field_with_this_key "${good} constexpr auto k = record_field<Good>(\"z\");")
check("a rename of no field" no_field_with_this_key
      "${good} constexpr auto k = rename_field(fields_in_order<Good>({\"a\"}), \"b\", \"B\");")

if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message("${n} declarations: the correct one compiles, each faulty one is refused with its message")
