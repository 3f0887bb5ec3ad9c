# QUORVEL.DOC beside the executables, the file the help screen names: the manual pages as
# groff renders them for an 80-column screen, turned into code page 437 text with CR LF line
# ends by quorvel-doctext. The pages stay the one source; without groff the build goes on
# without the file, and says so.

set(QUORVEL_MAN_PAGES ${CMAKE_CURRENT_LIST_DIR}/quorvel.1 ${CMAKE_CURRENT_LIST_DIR}/quorvel-play.1)

add_executable(quorvel-doctext ${CMAKE_CURRENT_LIST_DIR}/doc_text.cpp)
target_link_libraries(quorvel-doctext PRIVATE quorvel_dos)

find_program(QUORVEL_GROFF groff)
if(QUORVEL_GROFF)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/QUORVEL.DOC
    COMMAND ${CMAKE_COMMAND} -DGROFF=${QUORVEL_GROFF} -DCONVERTER=$<TARGET_FILE:quorvel-doctext>
            "-DPAGES=${QUORVEL_MAN_PAGES}" -DOUTPUT=${CMAKE_BINARY_DIR}/QUORVEL.DOC
            -P ${CMAKE_CURRENT_LIST_DIR}/render_doc.cmake
    DEPENDS ${QUORVEL_MAN_PAGES} ${CMAKE_CURRENT_LIST_DIR}/render_doc.cmake quorvel-doctext
    COMMENT "Rendering the manual pages into QUORVEL.DOC"
    VERBATIM)
  add_custom_target(quorvel-doc ALL DEPENDS ${CMAKE_BINARY_DIR}/QUORVEL.DOC)
else()
  message(WARNING "groff was not found, so QUORVEL.DOC, the manual beside the program, is "
                  "not made; install groff-base (scripts/deps.sh does) and run cmake again.")
endif()
