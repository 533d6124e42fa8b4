# Helpers that keep every folder's CMakeLists to a couple of lines.

# Unity builds: the sanitizer build spends most of its time generating the same inline and
# template code (GoogleTest, GoogleMock, the framework's headers) once per translation unit, so
# the libraries and the test programs compile their sources in batches. Source files therefore
# keep their file-local helpers' names distinct within a library or test folder, or share them
# from a header (tests/common for the tests). A file-by-file build (-DVARNIX_UNITY_BUILD=OFF)
# still shows a file that leans on another one's includes.
# A batch of 64 holds every library and test folder of today whole: each batch past the first
# parses the shared headers again, which cost a tenth of a sanitized library's compile and a sixth
# of a test program's against batches of 16 (the longest batch stays well under the build's
# length on two cores). A smaller batch (-DVARNIX_UNITY_LIBRARY_BATCH=16) recompiles less after
# an edit of one file.
option(VARNIX_UNITY_BUILD "Compile the libraries and test programs in batches" ON)
set(VARNIX_UNITY_TEST_BATCH 64 CACHE STRING "Sources per batch in a test program")
set(VARNIX_UNITY_LIBRARY_BATCH 64 CACHE STRING "Sources per batch in a library")

# varnix_unity(<target> <batch size>): compiles the target's sources in batches.
# A source that cannot share a translation unit says so with SKIP_UNITY_BUILD_INCLUSION.
# GCC's subobject-linkage warning is for headers; a batch includes the test files like headers,
# so their fixtures in anonymous namespaces would set it off.
function(varnix_unity target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VARNIX_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${batch})
  if(VARNIX_UNITY_BUILD)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# varnix_unoptimised(<libs...>): compiles these libraries at -O0 (after the build type's flags, so
# it wins), for a build whose tests or fuzz targets do not need their speed. A library that is
# not built, or has no sources, is passed over.
function(varnix_unoptimised)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      get_target_property(kind ${lib} TYPE)
      if(NOT kind STREQUAL "INTERFACE_LIBRARY")
        target_compile_options(${lib} PRIVATE -O0)
      endif()
    endif()
  endforeach()
endfunction()

# varnix_library(<target> DEPS <libs...>)
# One static library per layout folder, from every .cpp in the folder.
# Libraries are linked whole (see varnix_link_whole) because class-info records
# register themselves from static initializers that nothing else references.
# A folder of headers only (stand-ins so far) becomes an interface library, so
# the folders above it can still say that they use it.
# The sources compile in batches (varnix_unity); a library whose files need translation units of
# their own (their own flags, or code that must not be merged) turns UNITY_BUILD off after this.
function(varnix_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources AND NOT ARG_EXTRA_SOURCES)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT headers)
      message(STATUS "${target}: no sources yet, not built")
      return()
    endif()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(${target} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  varnix_unity(${target} ${VARNIX_UNITY_LIBRARY_BATCH})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# varnix_link_whole(<target> <libs...>): links static libraries whole, so their
# load-time registrations are kept by the linker.
# A library may also arrive transitively (as a dependency of another one); the
# override makes every appearance whole, so the two never conflict.
function(varnix_link_whole target)
  if(NOT ARGN)
    return()
  endif()
  target_link_libraries(${target} PRIVATE ${ARGN})
  # A header-only (interface) library has no archive to take whole, but naming it here
  # keeps the libraries it brings in the one whole-archive run.
  set(archives)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      get_target_property(kind ${lib} TYPE)
      if(kind STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
    endif()
    list(APPEND archives ${lib})
  endforeach()
  list(JOIN archives "," libs)
  set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${libs}")
endfunction()

# varnix_concurrency_sources(<out> <sources...>): the sources that hold a Concurrent* suite.
# The ThreadSanitizer build runs only those suites, so it compiles only those files; the
# configuration is redone when any test source changes, so a suite added to a file is seen.
function(varnix_concurrency_sources out)
  set(found)
  foreach(source ${ARGN})
    file(STRINGS ${source} suites REGEX "^TEST(_F|_P)?\\(Concurrent" LIMIT_COUNT 1)
    if(suites)
      list(APPEND found ${source})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# varnix_test(<name> LIBS <libs...> [SOURCES ...] [LABELS ...])
# One GoogleTest executable per library folder, from every *Test.cpp in the
# calling folder.
# LABELS marks its tests (jack: they need the JACK server tools/with-jackd starts). LOCK names a
# resource its tests share with other programs' tests, so ctest never runs two of them at once.
# SHARDS n registers a long program, one test a program, as n tests that each run every n-th of
# its cases (GoogleTest's sharding), started before the others: a single long program would
# otherwise be the tail of a run on two cores.
# In the ThreadSanitizer build an executable holds only the files with a Concurrent* suite and
# is built by the target varnix_concurrency_tests; one with no such file is left out of every
# build (it still exists, so the folder's own settings on it keep working).
function(varnix_test name)
  cmake_parse_arguments(ARG "" "LOCK;SHARDS" "LIBS;SOURCES;DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  # A test folder whose library is missing would drop its tests without a word.
  foreach(lib ${ARG_LIBS})
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "${name}: links ${lib}, which is no target of this build")
    endif()
  endforeach()
  if(NOT sources AND NOT ARG_SOURCES)
    message(STATUS "${name}: no tests yet")
    return()
  endif()
  set(excluded)
  if(VARNIX_SANITIZE STREQUAL "thread")
    varnix_concurrency_sources(concurrency_sources ${sources})
    if(concurrency_sources)
      set(sources ${concurrency_sources})
    else()
      set(excluded EXCLUDE_FROM_ALL)
    endif()
  endif()
  add_executable(${name} ${excluded} ${sources} ${ARG_SOURCES})
  varnix_unity(${name} ${VARNIX_UNITY_TEST_BATCH})
  # ctest starts the program once per test, thousands of times a run. A position-independent
  # program has the loader patch every pointer in its data at each start (the sanitizers' records
  # make that over a million), which takes about a third of a start's time; a fixed-address one
  # has them patched once, by the linker. ThreadSanitizer keeps its position-independent layout.
  if(NOT VARNIX_SANITIZE STREQUAL "thread")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  target_link_libraries(${name} PRIVATE varnix_test_main GTest::gtest GTest::gmock ${ARG_DEPS})
  varnix_link_whole(${name} ${ARG_LIBS})
  if(excluded)
    return()
  endif()
  set(labels)
  if(ARG_LABELS)
    set(labels LABELS ${ARG_LABELS})
  endif()
  if(ARG_LOCK)
    list(APPEND labels RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # A program with a display shows its windows there; a test without the x11 label runs on the
  # headless layer even where DISPLAY is set (a developer's desktop), or its dialogs would wait
  # for a user.
  if(NOT "x11" IN_LIST ARG_LABELS)
    list(APPEND labels ENVIRONMENT VARNIX_UI=headless)
  endif()
  # Each case a test of its own lets `ctest -R Suite` pick cases, but starts the program once per
  # case (a start with the sanitizers costs a quarter of a second; a case mostly far less), so CI
  # registers each program once and runs its cases in one process, which also shows state that
  # one case leaves to the next. Cases are listed when ctest runs, so switching between the two
  # rebuilds nothing.
  if(VARNIX_CTEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${labels})
  elseif(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.${shard} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 900 COST 1000 ${labels})
      set_property(TEST ${name}.${shard} APPEND PROPERTY ENVIRONMENT
                   GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ${labels})
  endif()
  if(VARNIX_SANITIZE STREQUAL "thread")
    if(NOT TARGET varnix_concurrency_tests)
      add_custom_target(varnix_concurrency_tests)
    endif()
    add_dependencies(varnix_concurrency_tests ${name})
  endif()
endfunction()

# varnix_embed_resources(<target> <type,name=file>...): builds the files into the target's table of
# built-in resources (cmake/EmbedResources.cmake), regenerated when a file changes. A type or name
# is a number (10 for raw data) or a text ("VSTXML"). ANCHOR <name> also defines
# plat::ui::<name>() answering the table, for a static library whose code must keep it linked.
function(varnix_embed_resources target)
  cmake_parse_arguments(ARG "" "ANCHOR" "" ${ARGN})
  set(inputs)
  set(depends)
  foreach(entry ${ARG_UNPARSED_ARGUMENTS})
    string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
    list(APPEND depends ${file})
    list(APPEND inputs "${entry}")
  endforeach()
  list(JOIN inputs "|" joined)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.cpp)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} "-DINPUTS=${joined}" -DOUTPUT=${output} "-DANCHOR=${ARG_ANCHOR}"
                             -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
                     DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# The instrument's skin (its XML and images) into FOLDER/Skins/Varnix, where the editor looks for it
# beside the module that loads it, with the art VarnixSkinArt draws at build time (tools/skinart;
# no picture of the skin is committed). The TARGETS that load the skin from there build after the art.
# NAME, SOURCE and SET copy another skin: the XML of the folder SOURCE into FOLDER/Skins/NAME, with
# VarnixSkinArt's art set SET (the tools' skin of tests/data/skins/toolbox).
function(varnix_copy_skin folder)
  cmake_parse_arguments(ARG "" "NAME;SOURCE;SET" "TARGETS" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME Varnix)
  endif()
  if(NOT ARG_SOURCE)
    set(ARG_SOURCE ${PROJECT_SOURCE_DIR}/resources/Skins/Varnix)
  endif()
  set(art_set)
  if(ARG_SET)
    set(art_set --set ${ARG_SET})
  endif()
  file(GLOB skin_files CONFIGURE_DEPENDS ${ARG_SOURCE}/*.xml)
  foreach(skin_file ${skin_files})
    get_filename_component(skin_name ${skin_file} NAME)
    configure_file(${skin_file} ${folder}/Skins/${ARG_NAME}/${skin_name} COPYONLY)
  endforeach()
  # The stamp stays out of the skin's folder, which is installed whole.
  string(MD5 id "${folder}/${ARG_NAME}")
  string(SUBSTRING ${id} 0 10 id)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/skinart-${id}.stamp)
  add_custom_command(OUTPUT ${stamp}
                     COMMAND VarnixSkinArt --out ${folder}/Skins/${ARG_NAME} ${art_set}
                     COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                     DEPENDS VarnixSkinArt
                     COMMENT "Drawing the skin's art into ${folder}/Skins/${ARG_NAME}" VERBATIM)
  add_custom_target(varnix_skin_art_${id} ALL DEPENDS ${stamp})
  foreach(target ${ARG_TARGETS})
    add_dependencies(${target} varnix_skin_art_${id})
  endforeach()
endfunction()
