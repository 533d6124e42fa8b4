# Fails when a library names libasound or libjack among the libraries it needs (readelf -d):
# the plug-in and the ReWire device load inside other programs and never take the host's MIDI
# and audio drivers with them.
#   cmake -DREADELF=... -DLIBRARIES="a.so;b.so" -P NoMidiLibraries.cmake
foreach(library ${LIBRARIES})
  execute_process(COMMAND ${READELF} -d ${library} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${library}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
  if(NOT needed)
    message(FATAL_ERROR "${library} lists no needed library: not a dynamic library?")
  endif()
  foreach(entry ${needed})
    if(entry MATCHES "libasound|libjack")
      message(FATAL_ERROR "${library} links a driver library: ${entry}")
    endif()
  endforeach()
  message(STATUS "${library}: no libasound, no libjack")
endforeach()
