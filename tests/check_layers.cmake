# Fails when a source file includes a header of a folder above its own. Folders, lowest first;
# a file may include its own folder and any folder of a lower rank, and no core folder includes
# a ui folder.
cmake_minimum_required(VERSION 3.25)
set(ranks
  platform 0 vault 1 catalogue 2 operations 3 library 4 viewer 5
  platform/ui 10 vault/ui 11 operations/ui 12 library/ui 13 viewer/ui 14 app 20)

function(rank_of path out)
  set(best -1)
  set(best_len 0)
  list(LENGTH ranks n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ranks ${i} folder)
    list(GET ranks ${j} rank)
    string(LENGTH "${folder}" len)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0 AND len GREATER best_len)
      set(best ${rank})
      set(best_len ${len})
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/platform/*" "${SOURCE_DIR}/vault/*" "${SOURCE_DIR}/catalogue/*"
     "${SOURCE_DIR}/operations/*" "${SOURCE_DIR}/library/*" "${SOURCE_DIR}/viewer/*"
     "${SOURCE_DIR}/app/*")
set(failures 0)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  rank_of("${source}" own)
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    rank_of("${header}" theirs)
    if(theirs GREATER own)
      message(SEND_ERROR "${source} includes ${header}, a folder above its own")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) point up")
endif()
message(STATUS "every include points down")
