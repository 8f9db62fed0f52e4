# The fuzz build instruments everything it compiles, not only the targets: the libraries (netutils,
# remotemarl, marl_core, marl_ui, plcsim_core) carry coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer, so the fuzzer sees and checks the code it drives. Included from the top
# before the first library; the targets add libFuzzer's driver (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "MARL_BUILD_FUZZ needs clang: configure with CC=clang-14 CXX=clang++-14")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
