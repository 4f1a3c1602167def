# Builds quorvex.1 and quorvex.1.gz from the template and the window-manager
# table. Run with cmake -P and -DTEMPLATE= -DTABLE= -DOUTPUT= -DPROJECT_VERSION=.

file(STRINGS "${TABLE}" lines ENCODING UTF-8)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  # Each cell is a text block, so long advice wraps; \& keeps a cell that
  # starts with a dot or quote from reading as a request.
  string(REPLACE "\\" "\\e" line "${line}")
  string(REPLACE "\t" "\nT}\tT{\n\\&" row "${line}")
  string(APPEND rows "T{\n\\&${row}\nT}\n")
endforeach()
string(REGEX REPLACE "\n$" "" WINDOW_MANAGER_TABLE "${rows}")

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# -n leaves the name and time out, so the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
