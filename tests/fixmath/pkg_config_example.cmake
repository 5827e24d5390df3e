# Installs the fixed-point library from the build tree into a scratch
# prefix, takes the C program between the README's "fixmath-example"
# markers, builds it with the flags pkg-config gives and runs it.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                        --component fixmath
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the fixmath component failed")
endif()

file(READ ${README} readme)
string(REGEX MATCH "<!-- fixmath-example -->[^`]*```c\n([^`]*)```" found "${readme}")
if(NOT found)
  message(FATAL_ERROR "no fixmath-example C block in ${README}")
endif()
file(WRITE ${WORK_DIR}/example.c "${CMAKE_MATCH_1}")

file(GLOB_RECURSE pc_files ${WORK_DIR}/prefix/*/ham4q-fixmath.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ham4q-fixmath
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know ham4q-fixmath")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
string(REGEX MATCH "-L([^ ;]+)" libdir "${flags}")
# A library built with sanitizers needs their runtime in the program too.
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Werror ${WORK_DIR}/example.c ${flags} ${link_flags}
                        -Wl,-rpath,${CMAKE_MATCH_1} -o ${WORK_DIR}/example
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README's example does not build")
endif()
execute_process(COMMAND ${WORK_DIR}/example OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output STREQUAL "FIXMUL(1.5, 2.25) = 3.375\nLONGSQRT(1000000) = 1000\n")
  message(FATAL_ERROR "the README's example printed:\n${output}")
endif()
