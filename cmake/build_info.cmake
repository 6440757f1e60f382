# Writes OUTPUT from TEMPLATE with the project's version and, in a git
# checkout, the commit of SOURCE_DIR. Runs at every build; the file is only
# rewritten when its text changes, so an unchanged commit compiles nothing.
set(SNIPVIEW_COMMIT "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    set(SNIPVIEW_COMMIT "${commit}")
  endif()
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
