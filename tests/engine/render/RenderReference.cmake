# The render kernel's scalar reference as a library of its own: the render tests compare the
# kernel with it, and the render benchmark (built without the tests) times the two side by side.
if(NOT TARGET varnix_render_reference)
  add_library(varnix_render_reference STATIC ${CMAKE_CURRENT_LIST_DIR}/RenderReference.cpp)
  target_include_directories(varnix_render_reference PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(varnix_render_reference PUBLIC varnix_render)
  # Exact float results, as in the kernel it is compared with.
  target_compile_options(varnix_render_reference PRIVATE -ffp-contract=off)
endif()
