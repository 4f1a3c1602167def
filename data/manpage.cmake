# Builds quorvex.1 and quorvex.1.gz from the template and the window-manager
# table. Run with cmake -P and -DTEMPLATE= -DTABLE= -DOUTPUT= -DPROJECT_VERSION=.

file(STRINGS "${TABLE}" lines ENCODING UTF-8)
# The first three columns make a table; the last, the advice, a tagged
# paragraph per window manager below it. \& keeps a cell that starts with a
# dot or quote from reading as a request.
set(rows "")
set(advice "")
set(header TRUE)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\\" "\\e" line "${line}")
  string(REPLACE "\t" ";" cells "${line}")
  list(POP_BACK cells todo)
  list(GET cells 0 manager)
  list(JOIN cells "\t\\&" row)
  string(APPEND rows "\\&${row}\n")
  if(NOT header)
    string(APPEND advice ".TP\n.B \\&${manager}\n\\&${todo}\n")
  endif()
  set(header FALSE)
endforeach()
string(REGEX REPLACE "\n$" "" WINDOW_MANAGER_TABLE "${rows}")
string(REGEX REPLACE "\n$" "" WINDOW_MANAGER_ADVICE "${advice}")

configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# -n leaves the name and time out, so the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
