# The refusals docs/bench-json.md shows are what `quorvex --bench --compare`
# prints for the files they describe, word for word.
#   cmake -DPROGRAM=quorvex -DPAGE=bench-json.md -DWORK=<empty folder> -P bench_json_refusals.cmake

file(READ ${PAGE} page)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(faults 0)

# Compares FILE (in WORK) with a saved run and expects the one line EXPECTED
# on standard error, with status 1.
function(expect_refusal file expected)
  execute_process(COMMAND ${PROGRAM} --bench --kernels copy --repetitions 1 --compare ${file}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(NOT status EQUAL 1 OR NOT said STREQUAL "${expected}\n")
    message(SEND_ERROR "the page says:\n  ${expected}\nthe program (status ${status}) says:\n  ${said}")
    math(EXPR faults "${faults} + 1")
    set(faults ${faults} PARENT_SCOPE)
  endif()
endfunction()

# The whole file refused: not ours, cut short, of another version.
string(REGEX MATCH "not\n?[ ]*ours \\(\"([^\"]+)\"\\), cut\n?[ ]*short \\(\"([^\"]+)\"\\) or of another\n?[ ]*version \\(\"(schema version ([0-9]+) is not [0-9]+)\"\\)"
  found "${page}")
if(NOT found)
  message(FATAL_ERROR "${PAGE} no longer gives the refusals of a file not ours, cut short or of another version")
endif()
set(not_ours "${CMAKE_MATCH_1}")
set(cut_short "${CMAKE_MATCH_2}")
set(other_version "${CMAKE_MATCH_3}")
set(version "${CMAKE_MATCH_4}")
file(WRITE ${WORK}/other.json "{\"format\": \"some-other-program\", \"schema_version\": 2}\n")
expect_refusal(other.json "quorvex: cannot compare with other.json: ${not_ours}")
file(WRITE ${WORK}/short.json "{\"format\": \"quorvex-bench\", \"schema_version\": 2, \"kernels\": [{\"name\": \"copy\"")
expect_refusal(short.json "quorvex: cannot compare with short.json: ${cut_short}")
file(WRITE ${WORK}/version.json "{\"format\": \"quorvex-bench\", \"schema_version\": ${version}}\n")
expect_refusal(version.json "quorvex: cannot compare with version.json: ${other_version}")

# A field that cannot be: each example line names a field by its path and the
# value it was given; that value is put into a real saved run.
string(REGEX MATCHALL "\n    quorvex: cannot compare with base\\.json: [^\n]+" examples "${page}")
if(NOT examples)
  message(FATAL_ERROR "${PAGE} no longer shows a field refused by its path")
endif()
execute_process(COMMAND ${PROGRAM} --bench --kernels run-mmx,sse2,copy,copy-threads --repetitions 24 --save saved.json
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the run to save ended with status ${status}: ${said}")
endif()
file(READ ${WORK}/saved.json saved)
foreach(example IN LISTS examples)
  string(STRIP "${example}" line)
  if(NOT line MATCHES "^quorvex: cannot compare with base\\.json: ([a-z_.0-9]+(\\[[0-9]+\\][a-z_.0-9]*)*) is ([^ ,]+), ")
    message(SEND_ERROR "cannot tell the field and value of: ${line}")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  set(field "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_3}")
  # kernels[3].timing.samples[17] -> kernels;3;timing;samples;17
  string(REGEX REPLACE "\\[([0-9]+)\\]" ".\\1" steps "${field}")
  string(REPLACE "." ";" steps "${steps}")
  # A placeholder first: CMake's own reader takes no number out of range.
  string(JSON edited ERROR_VARIABLE error SET "${saved}" ${steps} "\"@VALUE@\"")
  if(error)
    message(SEND_ERROR "${field} is not a field of a saved run of four kernels and 24 rounds: ${error}")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  string(REPLACE "\"@VALUE@\"" "${value}" edited "${edited}")
  file(WRITE ${WORK}/base.json "${edited}")
  expect_refusal(base.json "${line}")
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} refusals of ${PAGE} are not what the program prints")
endif()
list(LENGTH examples count)
message(STATUS "the page's refusals are the program's: 3 files and ${count} fields")
