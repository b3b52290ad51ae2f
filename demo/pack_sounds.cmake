# Makes the demo game's sounds from the list SOURCE (sounds.txt): every entry
# becomes one Ogg Vorbis file (oggtone) in the folder of its archive, and each
# folder one archive NAME.arc (arc) in GAME_DIR.
# Variables: TONE, ARC (the tools), SOURCE, STAGE (a work folder), GAME_DIR,
# and ARCHIVES (the archives the list may name, without ".arc").
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake)

# The entries: a line that begins with blanks goes on with the one above.
file(STRINGS ${SOURCE} lines ENCODING UTF-8)
set(entries)
set(entry "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(line MATCHES "^[ \t]")
    if(entry STREQUAL "")
      message(FATAL_ERROR "${SOURCE}: a continued line without an entry: ${line}")
    endif()
    string(APPEND entry " ${line}")
  else()
    if(NOT entry STREQUAL "")
      list(APPEND entries "${entry}")
    endif()
    set(entry "${line}")
  endif()
endforeach()
if(NOT entry STREQUAL "")
  list(APPEND entries "${entry}")
endif()

file(REMOVE_RECURSE ${STAGE})
foreach(archive IN LISTS ARCHIVES)
  file(MAKE_DIRECTORY ${STAGE}/${archive})
endforeach()
foreach(entry IN LISTS entries)
  separate_arguments(words UNIX_COMMAND "${entry}")
  list(POP_FRONT words archive name)
  if(NOT archive IN_LIST ARCHIVES)
    message(FATAL_ERROR "${SOURCE}: the entry ${name} names the archive ${archive}, which the build does not pack")
  endif()
  run(${TONE} ${STAGE}/${archive}/${name} ${words})
endforeach()
file(MAKE_DIRECTORY ${GAME_DIR})
foreach(archive IN LISTS ARCHIVES)
  run(${ARC} pack ${GAME_DIR}/${archive}.arc ${STAGE}/${archive})
endforeach()
