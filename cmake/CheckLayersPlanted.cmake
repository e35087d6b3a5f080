# Runs scripts/check-layers over a small tree with one upward include and expects it to fail
# naming that file, line and include. Run with -DCHECK=<script> -DTREE=<scratch folder>.
file(REMOVE_RECURSE ${TREE})
file(WRITE ${TREE}/common/text.h "#pragma once\n#include \"platform/file.h\"\n")
file(WRITE ${TREE}/ppd/parser.cpp
     "#include \"common/text.h\"\n#include \"ppd/parser.h\"\n#include \"compiler/record_writer.h\"\n")
execute_process(COMMAND ${CHECK} ${TREE} RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "check-layers passed a tree with an upward include:\n${output}")
endif()
if(NOT output STREQUAL
   "ppd/parser.cpp:3: ppd includes compiler/record_writer.h of compiler, a layer above it\n")
  message(FATAL_ERROR "check-layers said:\n${output}")
endif()
