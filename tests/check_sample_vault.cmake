# Runs the sample vault maker of scripts/screenshots.sh on a temporary home, so that the script
# keeps working: the password is stored, every photo imported, nothing fails.
# Arguments: SAMPLE_VAULT (the executable), WORK_DIR (emptied first).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/home ${WORK_DIR}/run)
file(CHMOD ${WORK_DIR}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(home ${WORK_DIR}/home)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${home} XDG_DATA_HOME=${home}/.local/share
          XDG_CONFIG_HOME=${home}/.config XDG_CACHE_HOME=${home}/.cache
          XDG_STATE_HOME=${home}/.local/state XDG_RUNTIME_DIR=${WORK_DIR}/run
          QT_QPA_PLATFORM=offscreen ${SAMPLE_VAULT} sample-password
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "ISSampleVault: 17 photos in ")
  message(FATAL_ERROR "The sample vault was not made (exit ${rc}):\n${out}")
endif()
foreach(file IN ITEMS .config/org.hollowfern.Hollowfern/Hollowfern.USD
                      .local/share/org.hollowfern.Hollowfern/Hollowfern3.storedata)
  if(NOT EXISTS ${home}/${file})
    message(FATAL_ERROR "The sample vault has no ${file}")
  endif()
endforeach()
file(GLOB payloads ${home}/.local/share/org.hollowfern.Hollowfern/ISF.package/*)
list(LENGTH payloads count)
if(NOT count EQUAL 17)
  message(FATAL_ERROR "The sample vault holds ${count} photo files, not 17")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${out}")
