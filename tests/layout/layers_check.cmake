# The records layer points one way: run as
#
#   cmake -DREPO=<source tree> -P layers_check.cmake
#
# Records (webcgi/records/, every module's *_records.h and *_records.cpp), coresim and the sandbox
# seeds share the records with webcgi but must not reach into its web layer: no header of
# webcgi/common/, webcgi/cgi/ or webcgi/dispatch/, no module header other than a *_records.h,
# and no json-c in records and seeds (the records layer does not link it; coresim reads webcgi's
# catalogue of request rows, which is JSON). Their include paths already refuse a bare
# "web_utils.h"; this check also catches "common/web_utils.h", which the tree's root would resolve.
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

set(broken "")
foreach(file ${checked})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  get_filename_component(own_dir ${file} DIRECTORY)
  file(RELATIVE_PATH where ${REPO} ${file})
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" name "${line}")
    get_filename_component(base ${name} NAME)
    set(bad FALSE)
    if(name MATCHES "^json-c/" AND NOT where MATCHES "^tools/coresim/")
      set(bad TRUE)
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<")
      # a system header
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

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "the records layer, coresim or a seed includes the web layer:\n  ${text}\n"
                      "Move what they need into webcgi/records/ (or the module's *_records.h).")
endif()
message("${count} files of the records layer, coresim and the seeds include nothing of the web layer")
