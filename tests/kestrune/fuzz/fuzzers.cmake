# libFuzzer targets, built with clang straight from the library's sources
# (the main compiler is g++), and a short run of each as a ctest test.
find_program(KESTRUNE_CLANGXX NAMES clang++ clang++-14 clang++-15 clang++-16)
if(NOT KESTRUNE_CLANGXX)
  message(WARNING "clang++ not found: the Kestrune fuzzers are not built")
  return()
endif()

set(KESTRUNE_FUZZ_DIR "${CMAKE_BINARY_DIR}/fuzz")
set(KESTRUNE_FUZZ_FLAGS
    -std=c++20 -O1 -g -fno-omit-frame-pointer -pthread
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
    -I${CMAKE_SOURCE_DIR}/kestrune)

foreach(name xml_reader binary_reader round_trip openstep_reader json_reader)
  set(src "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp")
  set(exe "${KESTRUNE_FUZZ_DIR}/fuzz_${name}")
  add_custom_command(
    OUTPUT "${exe}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${KESTRUNE_FUZZ_DIR}"
    COMMAND "${KESTRUNE_CLANGXX}" ${KESTRUNE_FUZZ_FLAGS} ${KESTRUNE_SOURCES} "${src}" -o "${exe}"
    DEPENDS ${KESTRUNE_SOURCES} ${KESTRUNE_HEADERS} "${src}"
            "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_support.h"
    COMMENT "Building fuzzer fuzz_${name} with clang"
    VERBATIM)
  add_custom_target(kestrune_fuzz_${name} ALL DEPENDS "${exe}")

  # New inputs go to a corpus in the build tree; the fixtures seed it.
  set(corpus "${KESTRUNE_FUZZ_DIR}/corpus_${name}")
  set(extra "")
  if(name STREQUAL "xml_reader" OR name STREQUAL "round_trip")
    set(extra "-dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/xml.dict")
  elseif(name STREQUAL "openstep_reader")
    set(extra "-dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/openstep.dict")
  elseif(name STREQUAL "json_reader")
    set(extra "-dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/json.dict")
  endif()
  add_test(NAME kestrune_fuzz_${name}
           COMMAND sh -c "mkdir -p '${corpus}' && exec '${exe}' -max_total_time=30 -timeout=10 -rss_limit_mb=2048 -artifact_prefix='${KESTRUNE_FUZZ_DIR}/' ${extra} '${corpus}' '${KESTRUNE_FIXTURE_DIR}'")
  set_tests_properties(kestrune_fuzz_${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endforeach()
