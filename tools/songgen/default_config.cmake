# Run on every build of the content: where CONTENT_DIR holds no "MIDAS.CFG", the song generator
# makes the song again and with it the default configuration, which it writes only where there is
# none. The song's own rule cannot do this with every build tool: Make does not run a rule again
# for a byproduct that went missing.
if(NOT EXISTS "${CONTENT_DIR}/MIDAS.CFG" AND NOT IS_SYMLINK "${CONTENT_DIR}/MIDAS.CFG")
  execute_process(COMMAND "${SONG_GENERATOR}" "${CONTENT_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "songgen could not write the default MIDAS.CFG into ${CONTENT_DIR}")
  endif()
endif()
