# The layers point one way (platform <- records <- web layer <- modules): run as
#
#   cmake -DREPO=<source tree> -P layers_check.cmake
#
# Platform (webcgi/platform/): the stand-ins of the recorder's libraries include nothing of the
# records layer or above: no header of webcgi/records/, common/, cgi/, dispatch/ or a module.
#
# Records (webcgi/records/, every module's *_records.h and *_records.cpp), coresim and the sandbox
# seeds share the records with webcgi but must not reach into its web layer: no header of
# webcgi/common/, webcgi/cgi/ or webcgi/dispatch/, no module header other than a *_records.h,
# and no json-c in records and seeds (the records layer does not link it; coresim reads webcgi's
# catalogue of request rows, which is JSON). Their include paths already refuse a bare
# "web_utils.h"; this check also catches "common/web_utils.h", which the tree's root would resolve.
#
# update/ shares no code with webcgi: it includes its own headers, the sandbox path helper
# (nvr_path.h) and the header-only record declaration form (record_decl.h), nothing else of webcgi.
#
# A failure names each file and the include that breaks the rule.
cmake_minimum_required(VERSION 3.20)

set(web_dirs common cgi dispatch)
set(web_headers "")
foreach(dir ${web_dirs})
  file(GLOB found RELATIVE ${REPO}/webcgi/${dir} ${REPO}/webcgi/${dir}/*.h)
  list(APPEND web_headers ${found})
endforeach()

file(GLOB_RECURSE checked
  ${REPO}/webcgi/records/*.h ${REPO}/webcgi/records/*.cpp
  ${REPO}/webcgi/modules/*_records.h ${REPO}/webcgi/modules/*_records.cpp
  ${REPO}/tools/coresim/*.h ${REPO}/tools/coresim/*.cpp
  ${REPO}/tools/sandbox/seed/*.h ${REPO}/tools/sandbox/seed/*.cpp)
list(LENGTH checked count)
if(count LESS 5)
  message(FATAL_ERROR "found only ${count} files of the records layer, coresim and the seeds under ${REPO}")
endif()

file(GLOB_RECURSE platform_files ${REPO}/webcgi/platform/*.h ${REPO}/webcgi/platform/*.cpp)
file(GLOB record_headers RELATIVE ${REPO}/webcgi/records ${REPO}/webcgi/records/*.h)
list(LENGTH platform_files platform_count)
if(platform_count LESS 3)
  message(FATAL_ERROR "found only ${platform_count} files of the platform under ${REPO}/webcgi/platform")
endif()
file(GLOB_RECURSE update_files ${REPO}/update/*.h ${REPO}/update/*.cpp)

# check_layer(LAYER FILES...): adds to `broken` each include of FILES that LAYER (records,
# platform or update) may not have.
set(broken "")
function(check_layer layer)
  foreach(file ${ARGN})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    get_filename_component(own_dir ${file} DIRECTORY)
    file(RELATIVE_PATH where ${REPO} ${file})
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" name "${line}")
      get_filename_component(base ${name} NAME)
      set(bad FALSE)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<")
        # a system header: json-c only where the records are read as JSON (coresim reads the catalogue)
        if(name MATCHES "^json-c/" AND layer STREQUAL "records" AND NOT where MATCHES "^tools/coresim/")
          set(bad TRUE)
        endif()
      elseif(layer STREQUAL "platform")
        if(name MATCHES "^(webcgi/)?(records|common|cgi|dispatch|modules)/" OR base MATCHES "_records?\\.h$"
           OR (NOT name MATCHES "/" AND NOT EXISTS ${own_dir}/${name} AND (base IN_LIST web_headers OR base IN_LIST record_headers)))
          set(bad TRUE)
        endif()
      elseif(layer STREQUAL "update")
        if(NOT EXISTS ${own_dir}/${name} AND NOT EXISTS ${REPO}/update/${name} AND NOT name MATCHES "^(nvr_path|record_decl)\\.h$")
          set(bad TRUE)
        endif()
      elseif(name MATCHES "^(webcgi/)?(common|cgi|dispatch)/")
        set(bad TRUE)
      elseif(name MATCHES "^(webcgi/)?(modules/)?[a-z_]+/[^/]+\\.h$" AND NOT name MATCHES "^(webcgi/)?(platform/|records/)"
             AND NOT name MATCHES "^(vkdb|vksocket|lib|sandbox)/" AND NOT base MATCHES "_records\\.h$")
        # a module header named by its folder ("system/users.h", "modules/video/video.h")
        set(bad TRUE)
      elseif(NOT name MATCHES "/" AND base IN_LIST web_headers AND NOT EXISTS ${own_dir}/${name})
        set(bad TRUE)
      elseif(NOT name MATCHES "/" AND own_dir MATCHES "/webcgi/modules/" AND EXISTS ${own_dir}/${name}
             AND NOT base MATCHES "_records\\.h$")
        # a header of the record's own module that is not a record header
        set(bad TRUE)
      endif()
      if(bad)
        list(APPEND broken "${where}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(broken "${broken}" PARENT_SCOPE)
endfunction()
check_layer(records ${checked})
check_layer(platform ${platform_files})
check_layer(update ${update_files})

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "a layer includes one above it:\n  ${text}\n"
                      "Move what the records layer, coresim or a seed needs into webcgi/records/ (or the module's "
                      "*_records.h), and what the platform needs into webcgi/platform/; update takes nothing of "
                      "webcgi but nvr_path.h and record_decl.h.")
endif()
message("${count} files of the records layer, coresim and the seeds include nothing of the web layer, "
        "${platform_count} of the platform nothing of the records or above, update nothing of webcgi but "
        "nvr_path.h and record_decl.h")
