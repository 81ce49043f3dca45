# The conversion fuzzer's checks over its seed corpus: they pass as the
# engine is, and fail when a fault of ours (a hook that throws
# std::logic_error) ends a run.
# Usage: cmake -DSEEDS=<make_seeds> -DREPLAY=<replay> -DWORK=<folder> -P check_fuzz_replay.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/instrument ${WORK}/conversion)
execute_process(COMMAND ${SEEDS} ${WORK}/instrument ${WORK}/conversion RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "the seeds were not made: ${made}")
endif()
file(GLOB inputs ${WORK}/conversion/*)
list(LENGTH inputs count)
if(count EQUAL 0)
    message(FATAL_ERROR "no seeds in ${WORK}/conversion")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QUORVEL_FUZZ_FAULT ${REPLAY} ${inputs}
                RESULT_VARIABLE plain ERROR_VARIABLE plainErrors)
if(NOT plain EQUAL 0)
    message(FATAL_ERROR "the checks fail on the seeds: ${plain}\n${plainErrors}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env QUORVEL_FUZZ_FAULT=1 ${REPLAY} ${inputs}
                RESULT_VARIABLE faulty ERROR_VARIABLE faultyErrors)
if(faulty EQUAL 0 OR NOT faultyErrors MATCHES "fuzz_conversion: internal error: fault injected")
    message(FATAL_ERROR "the checks pass a run ended by a fault of ours: ${faulty}\n${faultyErrors}")
endif()
file(REMOVE_RECURSE ${WORK})
