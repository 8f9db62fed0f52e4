# The fuzz entries as plain executables under gcc's sanitizers, run as tests of the normal build.
function(marl_add_smoke name)
  cmake_parse_arguments(S "" "" "SOURCES;INCLUDES;LIBS;ARGS" ${ARGN})
  list(TRANSFORM S_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)  # paths are from the top of the tree
  add_executable(${name} ${S_SOURCES})
  target_include_directories(${name} PRIVATE ${S_INCLUDES})
  target_link_libraries(${name} PRIVATE ${S_LIBS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -O1 -g)
    target_link_options(${name} PRIVATE -fsanitize=address,undefined)
  endif()
  add_test(NAME ${name} COMMAND ${name} ${S_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 120)
endfunction()

# The record codec's entries.
marl_add_smoke(fuzz_smoke
  SOURCES fuzz/FuzzSmoke.cpp fuzz/FuzzSeal.cpp fuzz/FuzzDecodeRecord.cpp fuzz/FuzzStatus.cpp
          fuzz/FuzzAcknowlege.cpp fuzz/FuzzFramer.cpp fuzz/FuzzFile.cpp fuzz/FuzzTemp.cpp
          external/netutils/QvProtocol.cpp external/netutils/QvStatus.cpp external/netutils/QvAcknowlege.cpp
          external/netutils/QvCommand.cpp external/netutils/QvRecord.cpp external/netutils/QvPayloads.cpp
          external/netutils/QvFile.cpp external/netutils/QvStreamFramer.cpp
  INCLUDES ${CMAKE_SOURCE_DIR}/external ${CMAKE_SOURCE_DIR}/fuzz
  LIBS PkgConfig::LIBDEFLATE)
# The sonar description scanner's entry.
marl_add_smoke(fuzz_smoke_sonar
  SOURCES fuzz/sonar/SonarDescriptionSmoke.cpp fuzz/sonar/SonarDescriptionFuzz.cpp sonar/SonarDescription.cpp
  INCLUDES ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/external
  LIBS Qt6::Core)
# The XTF reader's entry, with the seeds of its corpus.
marl_add_smoke(fuzz_smoke_xtf
  SOURCES fuzz/playback/XtfReaderSmoke.cpp fuzz/playback/XtfReaderFuzz.cpp playback/XtfReader.cpp
          platform/AppMessage.cpp
  INCLUDES ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/fuzz
  LIBS Qt6::Core
  ARGS ${CMAKE_SOURCE_DIR}/fuzz/corpus/fuzz_xtf_reader)
# The in-process entries of the slow parts, on the normal build's own libraries (not instrumented).
add_executable(fuzz_seeds ${CMAKE_SOURCE_DIR}/fuzz/FuzzSeeds.cpp ${CMAKE_SOURCE_DIR}/fuzz/FuzzTemp.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/FuzzSeal.cpp ${CMAKE_SOURCE_DIR}/fuzz/settings/SettingsLoaderFuzz.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/remotemarl/ClientReceiveFuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/plcsim/PlcServerFuzz.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/settings/SettingsFileFuzz.cpp)
target_include_directories(fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/fuzz)
target_link_libraries(fuzz_seeds PRIVATE marl_ui plcsim_core)
add_test(NAME fuzz_seeds COMMAND fuzz_seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus)
set_tests_properties(fuzz_seeds PROPERTIES LABELS unit TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
