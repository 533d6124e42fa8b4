# The VST 2.4 instrument deliverable: only its entry points are exported, and
# -Bsymbolic keeps its framework copy from binding to a host's.
# It is also the DXi soft synth's COM server, whose exports live with the wrapper in dxi/; that
# library comes first, so the libraries below it follow it once. The application classes above the
# editing framework come along for the key command editor that the options' "Key Commands..." opens.
add_library(VarnixPlayer SHARED ${CMAKE_CURRENT_LIST_DIR}/VarnixPlayerExports.cpp
            ${PROJECT_SOURCE_DIR}/dxi/exports/DxiExports.cpp)
set_target_properties(VarnixPlayer PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
varnix_link_whole(VarnixPlayer varnix_dxi varnix_platform_dshow varnix_browser varnix_editor varnix_player varnix_plugin varnix_render varnix_voice varnix_effects varnix_model varnix_stream varnix_audiofile varnix_dsp varnix_support varnix_workbench varnix_editing varnix_desk_plugin varnix_desk_windows varnix_app varnix_skin varnix_widgets varnix_windows varnix_views varnix_graphics varnix_persistence varnix_runtime varnix_core varnix_platform_ui varnix_platform)
target_link_options(VarnixPlayer PRIVATE
  -Wl,-Bsymbolic -Wl,--exclude-libs,ALL
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/VarnixPlayer.map)
set_property(TARGET VarnixPlayer APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/VarnixPlayer.map)

# The edition file beside the library (resources/vstpluginfo.xml, copied by plugin/CMakeLists.txt)
# holds the names it has without one and the two COM class ids of the DXi soft synth and its
# property page, fixed for this product (the library has the same ids built in).
