# The demo beside the executables: the module generator, the stand-in player and a
# QUORVEL.CFG whose player lines use the players found on this machine.

add_executable(quorvel-makemod ${CMAKE_CURRENT_LIST_DIR}/makemod.cpp)

configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvel-show ${CMAKE_BINARY_DIR}/quorvel-show COPYONLY)

# One player line per installed player, each run through quorvel-play; the stand-in comes
# last. A line of the configuration file is read up to its 75th character only, so a line
# that a long build directory would make longer is left out, with a warning.
set(QUORVEL_PLAY ${CMAKE_BINARY_DIR}/quorvel-play)
set(QUORVEL_PLAYER_CANDIDATES
    "xmp|xmp"                        # tracker modules
    "openmpt123|openmpt123"          # tracker modules
    "mpv|mpv --no-video"             # nearly anything
    "play|play")                     # sox: wav, flac, ogg, ...
set(player_lines "")
if(CMAKE_BINARY_DIR MATCHES "[ \t]")
  message(WARNING "QUORVEL.CFG: the build directory's path holds a blank, which ends a "
                  "program path in a player line; build in a directory without blanks.")
endif()
set(candidate_lines "")
foreach(candidate ${QUORVEL_PLAYER_CANDIDATES})
  string(REPLACE "|" ";" parts "${candidate}")
  list(GET parts 0 program)
  list(GET parts 1 arguments)
  find_program(QUORVEL_HAVE_${program} ${program})
  if(QUORVEL_HAVE_${program})
    list(APPEND candidate_lines "${QUORVEL_PLAY} ${arguments}")
  endif()
endforeach()
list(APPEND candidate_lines "${CMAKE_BINARY_DIR}/quorvel-show")
foreach(line ${candidate_lines})
  string(LENGTH "${line}" length)
  if(length GREATER 75)
    message(WARNING "QUORVEL.CFG: '${line}' is longer than 75 characters and is left out; "
                    "use a build directory with a shorter path, or edit the file.")
  else()
    list(APPEND player_lines "${line}")
  endif()
endforeach()
list(JOIN player_lines "\r\n" QUORVEL_PLAYER_LINES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/QUORVEL.CFG ${CMAKE_BINARY_DIR}/QUORVEL.CFG @ONLY
               NEWLINE_STYLE CRLF)
