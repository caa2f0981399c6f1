# Checks that the source folders include one another only downward, along the floors
#   platform -> toolkit -> document -> view -> commands -> app
# and, inside the platform, along its rooms: the shared files (src/platform) below the terminal back
# end (terminal/) and the PC services (pc/), which do not see each other, and the headless back end
# (headless/) above the PC services; the floors above see only the shared files and the PC services.
# Every folder under src is one of the floors, every folder under src/platform one of the rooms.
# Run as: cmake -DSOURCE_DIR=<src> -P floors.cmake
cmake_policy(VERSION 3.25)
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
set(floors platform toolkit document view commands app)
# The rooms that each room may include, itself and the shared files ("shared") among them.
set(rooms terminal pc headless)
set(reach_shared shared)
set(reach_terminal shared terminal)
set(reach_pc shared pc)
set(reach_headless shared pc headless)
set(reach_above shared pc)  # from the floors above the platform

foreach(folder_kind "src;${SOURCE_DIR};${floors}" "src/platform;${SOURCE_DIR}/platform;${rooms}")
  list(POP_FRONT folder_kind shown_parent parent)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE ${parent} ${parent}/*)
  foreach(folder ${folders})
    if(IS_DIRECTORY ${parent}/${folder} AND NOT folder IN_LIST folder_kind)
      message(SEND_ERROR "${shown_parent}/${folder} is on no floor and in no room")
    endif()
  endforeach()
endforeach()

# The room of the platform that an include names: "platform/pc/dos.h" is in pc, "platform/keys.h"
# in the shared files.
function(included_room out path)
  if(path MATCHES "^platform/([a-z_]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} shared PARENT_SCOPE)
  endif()
endfunction()

set(faults 0)
macro(fault source line)
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
  message(SEND_ERROR "${shown} includes upward or into a room beside its own: ${line}")
  math(EXPR faults "${faults} + 1")
endmacro()

foreach(floor ${floors})
  list(FIND floors ${floor} level)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${floor}/*.h ${SOURCE_DIR}/${floor}/*.cc)
  foreach(source ${sources})
    # Tests may reach the whole program (the harness starts it as the program does).
    if(source MATCHES "_test\\.cc$")
      continue()
    endif()
    if(floor STREQUAL platform)
      file(RELATIVE_PATH inside ${SOURCE_DIR} ${source})
      included_room(room ${inside})
      set(reach ${reach_${room}})
    else()
      set(reach ${reach_above})
    endif()
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" path ${line})
      string(REGEX REPLACE "/.*" "" target ${path})
      list(FIND floors ${target} targetLevel)
      if(targetLevel GREATER level)
        fault(${source} ${line})
      elseif(target STREQUAL platform)
        included_room(targetRoom ${path})
        if(NOT targetRoom IN_LIST reach)
          fault(${source} ${line})
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes upward or sideways")
endif()
