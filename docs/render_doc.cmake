# cmake -DGROFF=... -DCONVERTER=... -DPAGES=a.1;b.1 -DOUTPUT=... -P render_doc.cmake
# Renders the pages one after the other as plain UTF-8 text of 78 columns (no bold or
# underline sequences, one continuous page each, no hyphenation) and hands it to the converter.
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -rcR=1 -rHY=0 -rLL=78n -P-c -P-b -P-u ${PAGES}
  COMMAND ${CONVERTER} ${OUTPUT}
  RESULTS_VARIABLE results
  ERROR_VARIABLE errors)
if(NOT results STREQUAL "0;0")
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "QUORVEL.DOC could not be made (exit statuses ${results}):\n${errors}")
elseif(errors)
  message(WARNING "QUORVEL.DOC:\n${errors}")
endif()
