# Writes OUT, the file IN compressed as Debian wants its manual pages and changelogs: gzip at its
# best, with no file name or time stamp, so that the same file gives the same bytes.
# Run as: cmake -DIN=<file> -DOUT=<file.gz> -DGZIP=<gzip> -P compress.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${GZIP} failed on ${IN}: ${result}")
endif()
