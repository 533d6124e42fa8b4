# The ReWire device deliverable: exactly the device protocol's exports and the registration pair.
# It links support and below only: no UI, no audio or MIDI system library.
add_library(VarnixReWire SHARED ${CMAKE_CURRENT_LIST_DIR}/VarnixReWireExports.cpp)
set_target_properties(VarnixReWire PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# A plain link: the device needs none of the framework's load-time class registrations.
target_link_libraries(VarnixReWire PRIVATE varnix_rewire varnix_rewire_bridge varnix_support varnix_runtime varnix_core varnix_platform)
target_link_options(VarnixReWire PRIVATE
  -Wl,-Bsymbolic -Wl,--exclude-libs,ALL
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/VarnixReWire.map)
set_property(TARGET VarnixReWire APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/VarnixReWire.map)

# One description for both sides: beside the device under its own name, and as the host's
# "PendrelReWire.rwdef" for the host's folder.
file(READ ${CMAKE_CURRENT_LIST_DIR}/VarnixReWire.rwdef.in varnix_rewire_description)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/VarnixReWire.rwdef.in)
file(GENERATE OUTPUT $<TARGET_FILE_DIR:VarnixReWire>/VarnixReWire.rwdef CONTENT "${varnix_rewire_description}")
file(GENERATE OUTPUT $<TARGET_FILE_DIR:VarnixReWire>/PendrelReWire.rwdef CONTENT "${varnix_rewire_description}")
