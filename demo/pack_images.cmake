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

# The containers are encoded a batch at a time, one process per core: the
# commands of one execute_process run at once (as a pipeline, which gux, reading
# nothing and writing nothing on success, does not use).
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
set(batch)
set(batch_size 0)
function(encode_batch)
  if(batch_size EQUAL 0)
    return()
  endif()
  execute_process(${batch} RESULTS_VARIABLE results)
  foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
      string(REPLACE ";" " " commands "${batch}")
      message(FATAL_ERROR "failed (${results}): ${commands}")
    endif()
  endforeach()
endfunction()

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
  list(APPEND batch COMMAND ${GUX} encode ${options} ${STAGE}/${archive}/${container} ${inputs})
  math(EXPR batch_size "${batch_size} + 1")
  if(batch_size GREATER_EQUAL cores)
    encode_batch()
    set(batch)
    set(batch_size 0)
  endif()
endforeach()
encode_batch()

file(MAKE_DIRECTORY ${GAME_DIR})
foreach(archive IN LISTS ARCHIVES)
  run(${ARC} pack ${GAME_DIR}/${archive} ${STAGE}/${archive})
endforeach()
