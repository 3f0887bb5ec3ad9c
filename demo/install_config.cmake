# Run by cmake --install: writes the QUORVEL.CFG of the install folder, whose player lines
# name quorvel-play and quorvel-show at their installed paths (the prefix is known only
# now, as --prefix may change it) and the players installed on this machine.
#
# A QUORVEL.CFG already there may hold the user's own player lines, so it is never
# replaced: when it differs from the new one, the new one is written beside it as
# QUORVEL.CFG.new.

include(${CMAKE_CURRENT_LIST_DIR}/player_lines.cmake)

# quorvel_install_config(TEMPLATE FOLDER): FOLDER is the install folder below the prefix.
function(quorvel_install_config template folder)
  get_filename_component(dir "${CMAKE_INSTALL_PREFIX}/${folder}" ABSOLUTE)
  quorvel_player_lines("${dir}" QUORVEL_PLAYER_LINES)
  set(target "$ENV{DESTDIR}${dir}/QUORVEL.CFG")
  configure_file("${template}" "${target}.new" @ONLY NEWLINE_STYLE CRLF)
  if(NOT EXISTS "${target}")
    file(RENAME "${target}.new" "${target}")
    message(STATUS "Installing: ${target}")
  else()
    file(READ "${target}" old_text)
    file(READ "${target}.new" new_text)
    if(old_text STREQUAL new_text)
      file(REMOVE "${target}.new")
      message(STATUS "Up-to-date: ${target}")
    else()
      message(STATUS "Installing: ${target}.new")
      message(NOTICE "QUORVEL.CFG: ${target} is kept as it is; the configuration for "
                     "this install is in ${target}.new.")
      set(target "${target}.new")
    endif()
  endif()
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${target}" PARENT_SCOPE)
endfunction()
