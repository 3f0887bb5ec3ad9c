# The demo beside the executables: the module generator, the stand-in player and a
# QUORVEL.CFG whose player lines use the players found on this machine.

add_executable(quorvel-makemod ${CMAKE_CURRENT_LIST_DIR}/makemod.cpp)

configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvel-show ${CMAKE_BINARY_DIR}/quorvel-show COPYONLY)

# One player line per installed player, each run through quorvel-play; the stand-in last.
include(${CMAKE_CURRENT_LIST_DIR}/player_lines.cmake)
quorvel_player_lines(${CMAKE_BINARY_DIR} QUORVEL_PLAYER_LINES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/QUORVEL.CFG ${CMAKE_BINARY_DIR}/QUORVEL.CFG @ONLY
               NEWLINE_STYLE CRLF)

# Installed beside the programs: the stand-in and a QUORVEL.CFG written by cmake --install
# for the install folder's paths.
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/quorvel-show DESTINATION ${QUORVEL_INSTALL_DIR})
install(CODE "include(\"${CMAKE_CURRENT_LIST_DIR}/install_config.cmake\")
quorvel_install_config(\"${CMAKE_CURRENT_LIST_DIR}/QUORVEL.CFG\" \"${QUORVEL_INSTALL_DIR}\")"
        COMPONENT local)
