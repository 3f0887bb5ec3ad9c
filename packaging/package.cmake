# The Debian package, made by `cpack -G DEB` in the build directory after a build:
# quorvel_1.3-1_<arch>.deb. It holds the "programs" component and the "deb" one below:
#   /usr/lib/quorvel              the programs, quorvel-show and QUORVEL.DOC
#   /usr/lib/quorvel/QUORVEL.CFG  a link to the conffile /etc/quorvel/QUORVEL.CFG, so the
#                                 shell finds it beside itself and an upgrade keeps the
#                                 user's edits
#   /usr/bin/quorvel, quorvel-play             links into /usr/lib/quorvel
#   /usr/share/man/man1/quorvel.1.gz, quorvel-play.1.gz
#   /usr/share/doc/quorvel/copyright, changelog.Debian.gz
#   /usr/share/lintian/overrides/quorvel      each override with its reason

set(package_dir ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_dir})

# The package's configuration: xmp, which the package recommends, and the stand-in. Which
# players the build machine has says nothing about the machines the package goes to.
function(quorvel_package_config)
  set(dir /usr/${QUORVEL_INSTALL_DIR})
  set(QUORVEL_CONFIG_ORIGIN
      "; Quorvel player configurations as the Debian package installs them: xmp, which the\r\n; package recommends, and the stand-in quorvel-show. Edit it to suit: an upgrade keeps\r\n; your edits. More players: see quorvel-play(1).")
  set(QUORVEL_PLAYER_LINES "${dir}/quorvel-play xmp\r\n${dir}/quorvel-show")
  configure_file(${CMAKE_SOURCE_DIR}/demo/QUORVEL.CFG ${package_dir}/QUORVEL.CFG @ONLY
                 NEWLINE_STYLE CRLF)
endfunction()
quorvel_package_config()
install(FILES ${package_dir}/QUORVEL.CFG DESTINATION /etc/quorvel COMPONENT deb EXCLUDE_FROM_ALL)
file(CREATE_LINK /etc/quorvel/QUORVEL.CFG ${package_dir}/QUORVEL.CFG.link SYMBOLIC)
install(FILES ${package_dir}/QUORVEL.CFG.link DESTINATION ${QUORVEL_INSTALL_DIR}
        RENAME QUORVEL.CFG COMPONENT deb EXCLUDE_FROM_ALL)

# Debian compresses manual pages and changelogs with gzip -9n (no name, no time stamp).
set(gzipped "")
foreach(source docs/quorvel.1 docs/quorvel-play.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  if(name STREQUAL "changelog")
    set(name changelog.Debian)
  endif()
  add_custom_command(
    OUTPUT ${package_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${package_dir}/${name}
    COMMAND gzip -9nf ${package_dir}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND gzipped ${package_dir}/${name}.gz)
endforeach()
add_custom_target(quorvel-package-files ALL DEPENDS ${gzipped})
install(FILES ${package_dir}/quorvel.1.gz ${package_dir}/quorvel-play.1.gz
        DESTINATION share/man/man1 COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${package_dir}/changelog.Debian.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION share/doc/quorvel COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION share/lintian/overrides
        RENAME quorvel COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION 1.3)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT
    "Seed 37aa5df5 maintainers <maintainers@users.noreply.c-seed-37aa5df5.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xmp)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openmpt123, mpv, sox")
# CPack puts the blank in front of each line after the first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "keyboard-driven file shell with the look of a DOS text console
Quorvel shows one directory at a time in a three-column panel of 80 x 25
cells, with drive letters, 8.3 names and code page 437 glyphs. It tags files,
hands them to an external player program (one file, a list of all tagged
files, or a ring of runs until Esc), and copies, moves, renames and deletes
files.
.
quorvel-play lets any Linux player, such as xmp, stand behind the shell's
player interface.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
# The compilers' version notes (.comment) are of no use in the package's programs.
configure_file(${CMAKE_SOURCE_DIR}/packaging/drop_comments.cmake.in ${package_dir}/drop_comments.cmake
               @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${package_dir}/drop_comments.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};quorvel;programs;/"
                                 "${CMAKE_BINARY_DIR};quorvel;deb;/")
# cpack builds only what the package holds, not every target of the build (the tests): the
# install step it runs first builds nothing (nor does the install target: cmake --install
# never builds either), and the script below builds the package's targets.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(package_targets quorvel quorvel-play quorvel-package-files)
if(TARGET quorvel-doc)
  list(APPEND package_targets quorvel-doc)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/build_package_targets.cmake.in
               ${package_dir}/build_package_targets.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${package_dir}/build_package_targets.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
