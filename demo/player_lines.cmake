# The player lines of a QUORVEL.CFG: one for each known player installed on this machine,
# run through quorvel-play, and the stand-in quorvel-show last. Used when the build writes
# its own QUORVEL.CFG and when cmake --install writes the installed one.
#
# A line of the configuration file is read up to its 75th character only, so a line that a
# long directory would make longer is left out, with a warning; a blank would end the
# program path, so a directory with one gives a warning too.

# Only players that play the demo's tracker modules: sox's play, for one, cannot.
set(QUORVEL_PLAYER_CANDIDATES
    "xmp|xmp"                        # tracker modules
    "openmpt123|openmpt123"          # tracker modules
    "mpv|mpv --no-video")            # nearly anything

# The comment that opens QUORVEL.CFG (lines joined with CR LF, as the template's own are
# written); the Debian package has its own.
set(QUORVEL_CONFIG_ORIGIN
    "; Quorvel player configurations, written for the players found on this machine when\r\n; Quorvel was built or installed; edit it to suit.")

# quorvel_player_lines(DIR OUT): the lines for quorvel-play and quorvel-show in the host
# directory DIR, joined with CR LF into the variable OUT.
function(quorvel_player_lines dir out)
  if(dir MATCHES "[ \t]")
    message(WARNING "QUORVEL.CFG: '${dir}' holds a blank, which ends a program path in a "
                    "player line; use a directory without blanks.")
  endif()
  set(candidate_lines "")
  foreach(candidate ${QUORVEL_PLAYER_CANDIDATES})
    string(REPLACE "|" ";" parts "${candidate}")
    list(GET parts 0 program)
    list(GET parts 1 arguments)
    find_program(QUORVEL_HAVE_${program} ${program})
    if(QUORVEL_HAVE_${program})
      list(APPEND candidate_lines "${dir}/quorvel-play ${arguments}")
    endif()
  endforeach()
  list(APPEND candidate_lines "${dir}/quorvel-show")
  set(lines "")
  foreach(line ${candidate_lines})
    string(LENGTH "${line}" length)
    if(length GREATER 75)
      message(WARNING "QUORVEL.CFG: '${line}' is longer than 75 characters and is left out; "
                      "use a directory with a shorter path, or edit the file.")
    else()
      list(APPEND lines "${line}")
    endif()
  endforeach()
  list(JOIN lines "\r\n" joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
