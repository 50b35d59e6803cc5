# Compile flags of the test programs. Tests are built for speed of building, not of running: their
# objects were three quarters of a clean build's compile time at -O2 -g, and the code they
# exercise (webcgi_core, update_core, the shipped programs they start) keeps its own flags.
#
#   nvr_test_program(TARGET [NO_PCH])  -O0 -g1 for TARGET's own sources, and (for a GoogleTest
#                              program) the shared precompiled header: GoogleTest, json-c and the
#                              standard headers every test includes
#
# NVR_TEST_PCH=OFF compiles every test file from its headers (to check that each includes what it
# uses).
option(NVR_TEST_PCH "Precompiled header for the test programs" ON)
set(NVR_TEST_COMPILE_OPTIONS -O0 -g1)

# The one precompiled header: built once by nvr_test_pch, reused by every test program. A test
# target whose flags differ from these gets a mismatch warning from GCC and compiles as usual.
function(nvr_test_pch_target)
  if(TARGET nvr_test_pch)
    return()
  endif()
  # A program, as the tests are: the header is compiled as position-independent executable code.
  file(WRITE ${CMAKE_BINARY_DIR}/nvr_test_pch.cpp "// The precompiled header's own program.\nint main() { return 0; }\n")
  add_executable(nvr_test_pch ${CMAKE_BINARY_DIR}/nvr_test_pch.cpp)
  set_target_properties(nvr_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_compile_options(nvr_test_pch PRIVATE ${NVR_TEST_COMPILE_OPTIONS})
  target_link_libraries(nvr_test_pch PRIVATE GTest::gtest nvr_jsonc)
  target_precompile_headers(nvr_test_pch PRIVATE
    <gtest/gtest.h> <json-c/json.h>
    <cstdint> <cstring> <functional> <map> <set> <string> <string_view> <utility> <vector>)
endfunction()

function(nvr_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "NO_PCH" "" "")
  target_compile_options(${target} PRIVATE ${NVR_TEST_COMPILE_OPTIONS})
  if(NVR_TEST_PCH AND NOT ARG_NO_PCH)
    nvr_test_pch_target()
    target_precompile_headers(${target} REUSE_FROM nvr_test_pch)
  endif()
endfunction()
