# The sample files the tests and the benchmarks write, as a library of its own: the benchmarks
# are built without the tests.
if(NOT TARGET varnix_sample_files)
  add_library(varnix_sample_files STATIC ${CMAKE_CURRENT_LIST_DIR}/SampleFiles.cpp)
  target_include_directories(varnix_sample_files PUBLIC ${PROJECT_SOURCE_DIR})
endif()
