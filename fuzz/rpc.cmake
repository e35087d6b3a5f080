# Client bytes through the server's message reader and dispatcher, seeded with valid calls.
bidi_fuzz(rpc_message_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/rpc_message_fuzz.cpp
          LIBS bidi_server SEEDS ${CMAKE_CURRENT_LIST_DIR}/rpc_message_seeds)
