# Draws the demo game's pictures and packs them: every line of the list that
# demo-images writes becomes one container (gux), each in the folder of its
# archive, and each folder one archive (arc) in GAME_DIR.
# Variables: DRAW, GUX, ARC (the tools), STAGE (a work folder), GAME_DIR, and
# ARCHIVES (the archives the list may name).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake)

file(REMOVE_RECURSE ${STAGE})
run(${DRAW} ${STAGE})
file(STRINGS ${STAGE}/containers.txt lines ENCODING UTF-8)
foreach(line IN LISTS lines)
  separate_arguments(words UNIX_COMMAND "${line}")
  list(POP_FRONT words archive container kind)
  if(NOT archive IN_LIST ARCHIVES)
    message(FATAL_ERROR "the picture list names the archive ${archive}, which the build does not pack")
  endif()
  set(inputs)
  foreach(image IN LISTS words)
    list(APPEND inputs ${STAGE}/png/${image})
  endforeach()
  set(options)
  if(kind STREQUAL "mask")
    set(options --bits 8)
  endif()
  file(MAKE_DIRECTORY ${STAGE}/${archive})
  run(${GUX} encode ${options} ${STAGE}/${archive}/${container} ${inputs})
endforeach()
file(MAKE_DIRECTORY ${GAME_DIR})
foreach(archive IN LISTS ARCHIVES)
  run(${ARC} pack ${GAME_DIR}/${archive} ${STAGE}/${archive})
endforeach()
