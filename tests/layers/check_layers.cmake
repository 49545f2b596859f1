# Fails when a layer includes a header of a layer above it.
#   cmake -DROOT=<source tree> -P check_layers.cmake
# The layers, lowest first; each may include its own headers and those of
# the layers before it:
#   codec       the conversion core: the standard library only, no Qt
#   sms         GSM 7-bit and SMS PDUs: the standard library and the codec,
#               no Qt
#   app/box     the exact-text box
#   app/link    the boxes linked after a conversion
#   app/window  App, its sentences, the platform bits and main
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layers.cmake")
endif()

set(layers codec sms app/box app/link app/window)
set(faults 0)
set(allowed)
foreach(layer IN LISTS layers)
  list(APPEND allowed ${layer})
  file(GLOB_RECURSE files LIST_DIRECTORIES false
    "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$"
        "\\1" header "${line}")
      if((layer STREQUAL "codec" OR layer STREQUAL "sms")
          AND header MATCHES "^Q")
        message(NOTICE "${shown}: includes <${header}>: "
          "the core uses no Qt")
        math(EXPR faults "${faults} + 1")
        continue()
      endif()
      # Only the project's own headers name a folder of a layer.
      if(NOT header MATCHES "^(codec|sms|app)/")
        continue()
      endif()
      set(ok FALSE)
      foreach(below IN LISTS allowed)
        string(LENGTH "${below}/" length)
        string(SUBSTRING "${header}" 0 ${length} head)
        if(head STREQUAL "${below}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        message(NOTICE "${shown}: includes \"${header}\", "
          "a layer above ${layer}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers")
endif()
message(STATUS "layers: every include points down or sideways")
