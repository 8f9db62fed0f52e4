# The fuzz entries as one plain executable under gcc's sanitizers, run as a test of the normal build.
set(MARL_FUZZ_NETUTILS
  ${CMAKE_SOURCE_DIR}/external/netutils/QvProtocol.cpp ${CMAKE_SOURCE_DIR}/external/netutils/QvStatus.cpp
  ${CMAKE_SOURCE_DIR}/external/netutils/QvAcknowlege.cpp ${CMAKE_SOURCE_DIR}/external/netutils/QvCommand.cpp
  ${CMAKE_SOURCE_DIR}/external/netutils/QvRecord.cpp ${CMAKE_SOURCE_DIR}/external/netutils/QvPayloads.cpp
  ${CMAKE_SOURCE_DIR}/external/netutils/QvFile.cpp
  ${CMAKE_SOURCE_DIR}/external/netutils/QvStreamFramer.cpp)
set(MARL_FUZZ_ENTRIES
  ${CMAKE_SOURCE_DIR}/fuzz/FuzzSeal.cpp ${CMAKE_SOURCE_DIR}/fuzz/FuzzDecodeRecord.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/FuzzStatus.cpp ${CMAKE_SOURCE_DIR}/fuzz/FuzzAcknowlege.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/FuzzFramer.cpp ${CMAKE_SOURCE_DIR}/fuzz/FuzzFile.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/FuzzTemp.cpp)
add_executable(fuzz_smoke ${CMAKE_SOURCE_DIR}/fuzz/FuzzSmoke.cpp ${MARL_FUZZ_ENTRIES} ${MARL_FUZZ_NETUTILS})
target_include_directories(fuzz_smoke PRIVATE ${CMAKE_SOURCE_DIR}/external ${CMAKE_SOURCE_DIR}/fuzz)
target_link_libraries(fuzz_smoke PRIVATE PkgConfig::LIBDEFLATE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(fuzz_smoke PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -O1 -g)
  target_link_options(fuzz_smoke PRIVATE -fsanitize=address,undefined)
endif()
add_test(NAME fuzz_smoke COMMAND fuzz_smoke)
set_tests_properties(fuzz_smoke PROPERTIES LABELS unit TIMEOUT 120)
# The sonar description scanner's entry, the same way.
add_executable(fuzz_smoke_sonar ${CMAKE_SOURCE_DIR}/fuzz/sonar/SonarDescriptionSmoke.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/sonar/SonarDescriptionFuzz.cpp ${CMAKE_SOURCE_DIR}/sonar/SonarDescription.cpp)
target_include_directories(fuzz_smoke_sonar PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/external)
target_link_libraries(fuzz_smoke_sonar PRIVATE Qt6::Core)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(fuzz_smoke_sonar PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -O1 -g)
  target_link_options(fuzz_smoke_sonar PRIVATE -fsanitize=address,undefined)
endif()
add_test(NAME fuzz_smoke_sonar COMMAND fuzz_smoke_sonar)
set_tests_properties(fuzz_smoke_sonar PROPERTIES LABELS unit TIMEOUT 120)
