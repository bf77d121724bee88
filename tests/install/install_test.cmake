# Installs the build into a fresh prefix, then builds the small host program
# of examples/embed against the installed files both ways a project would -
# pkg-config and find_package(Kavrel) - and runs each, and runs the installed
# runner, which must find the installed library through its own run path.
#   BUILD   the build tree      SOURCE  the source tree     OUT  a scratch folder
#   CC      the C compiler      GENERATOR  CMake's generator
#   FLAGS   compiler and linker flags the build uses (the sanitizers)
#   VERSION the project's version
file(REMOVE_RECURSE ${OUT})
set(prefix ${OUT}/prefix)
set(host ${SOURCE}/examples/embed/host.c)
set(script ${SOURCE}/examples/embed/greet.par)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

function(run what)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status})\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_greeting what)
  set(expected "Kavrel ${VERSION}\nHello from the embedded script: 20 + 22 = 42\n")
  if(NOT last_output STREQUAL expected)
    message(FATAL_ERROR "${what} printed\n${last_output}\nexpected\n${expected}")
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(f bin/kavrel bin/kvpack bin/kvsprite bin/kvhot bin/kvfra include/kavrel.h include/kavrel_export.h
          lib/libkvrlkern.so lib/pkgconfig/kavrel.pc lib/cmake/Kavrel/KavrelConfig.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()
# The library is reached through its soname, which names the major version.
file(GLOB sonames ${prefix}/lib/libkvrlkern.so.*)
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
if(NOT EXISTS ${prefix}/lib/libkvrlkern.so.${major} OR NOT EXISTS ${prefix}/lib/libkvrlkern.so.${VERSION})
  message(FATAL_ERROR "the library's soname files are missing: ${sonames}")
endif()

# The installed runner, with no library path set: only its run path leads
# to the library.
run("the installed runner" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/kavrel --version)
if(NOT last_output MATCHES "^kavrel ${VERSION}")
  message(FATAL_ERROR "kavrel --version printed '${last_output}'")
endif()
run("the installed runner" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/kavrel exec ${script})

# pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" pkg-config --modversion kavrel)
string(STRIP "${last_output}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  message(FATAL_ERROR "kavrel.pc says version ${pc_version}, the project is ${VERSION}")
endif()
run("pkg-config" pkg-config --cflags --libs kavrel)
separate_arguments(pc_flags UNIX_COMMAND "${last_output}")
run("compiling against kavrel.pc" ${CC} ${flags} ${host} ${pc_flags} -o ${OUT}/host_pkgconfig)
run("the pkg-config host" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${OUT}/host_pkgconfig ${script})
expect_greeting("the pkg-config host")

# find_package(Kavrel).
run("configuring the CMake consumer" ${CMAKE_COMMAND} -S ${SOURCE}/tests/install/consumer -B ${OUT}/consumer
    -G ${GENERATOR} -DCMAKE_C_COMPILER=${CC} -DCMAKE_PREFIX_PATH=${prefix} -DHOST_SOURCE=${host}
    "-DCMAKE_C_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("building the CMake consumer" ${CMAKE_COMMAND} --build ${OUT}/consumer)
run("the find_package host" ${OUT}/consumer/host ${script})
expect_greeting("the find_package host")
