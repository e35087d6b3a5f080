# Server round trips against a bare Unix-socket round trip, and concurrent clients.
bidi_bench(server_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp LIBS bidi_server)
target_compile_definitions(server_bench PRIVATE
  BIDISERVER_PROGRAM="$<TARGET_FILE:bidiserver>" ZQSIM_LIBRARY="$<TARGET_FILE:zqsim>"
  SAMPLE_PPD="${CMAKE_SOURCE_DIR}/sim/samples/zq-demo.ppd")
add_dependencies(server_bench bidiserver zqsim)
