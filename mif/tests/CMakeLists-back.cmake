# The compiler's back half: component model, block parsers, BIF writer and readers.
velt_test(mif_back_tests LABEL mif
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bif_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bif_format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_date_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compile_back_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bif_mutation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_parse_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compile_output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/faulty_text_test.cpp
  DEPS mif)
target_include_directories(mif_back_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR})

# Whole compile (MIF to BIF) and BIF read-back beside `wc -w`.
velt_benchmark(mif_back_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/../bench/bif_compile_bench.cpp DEPS mif)

# libFuzzer target over the BIF readers, only in a clang build with AddressSanitizer (the mif
# library is then built with fuzzer coverage). Run: bif_fuzz -max_len=4096 <corpus folder>
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VELT_SANITIZER STREQUAL "asan")
  add_executable(bif_fuzz ${CMAKE_CURRENT_LIST_DIR}/../fuzz/bif_fuzz.cpp)
  target_compile_options(bif_fuzz PRIVATE ${VELT_WARNINGS} -fsanitize=fuzzer)
  target_link_options(bif_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(bif_fuzz PRIVATE mif)
endif()
