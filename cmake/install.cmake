# What `cmake --install` puts where: the runner and the tools in bin/, the
# library with its soname in lib/, kavrel.h in include/, kavrel.pc for
# pkg-config and the CMake package (find_package(Kavrel), target
# Kavrel::Kavrel); and how `cpack -G DEB` packs the same files.
include(CMakePackageConfigHelpers)

set(KAVREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kavrel)

install(TARGETS kvrlkern EXPORT KavrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/kavrel.h ${PROJECT_SOURCE_DIR}/include/kavrel_export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
foreach(program kavrel kvpack kvsprite kvhot kvfra)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  endif()
endforeach()

install(EXPORT KavrelTargets NAMESPACE Kavrel:: DESTINATION ${KAVREL_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KavrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KavrelConfig.cmake INSTALL_DESTINATION ${KAVREL_CMAKE_DIR})
# Until 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KavrelConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KavrelConfig.cmake ${PROJECT_BINARY_DIR}/KavrelConfigVersion.cmake
  DESTINATION ${KAVREL_CMAKE_DIR} COMPONENT development)

# kavrel.pc finds the prefix from where it lies itself, so it stays true
# for cmake --install --prefix, a moved prefix and the package's /usr.
file(RELATIVE_PATH kavrel_pc_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" kavrel_pc_prefix "${kavrel_pc_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/kavrel.pc.in ${PROJECT_BINARY_DIR}/kavrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kavrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# cpack -G DEB: one package of everything installed, its dependencies found
# by dpkg-shlibdeps from what the programs and the library link.
set(CPACK_PACKAGE_NAME kavrel)
set(CPACK_PACKAGE_VENDOR "The Kavrel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Runtime for interactive multimedia applications written in PAR")
set(CPACK_PACKAGE_CONTACT "Kavrel developers <kavrel@localhost>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kavrel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees only what is linked; the libraries the core opens on
# first use are named here, by the packages that hold them on this machine.
find_program(KAVREL_DPKG_QUERY dpkg-query)
if(KAVREL_DPKG_QUERY)
  set(kavrel_opened_packages "")
  foreach(file ${KAVREL_OPENED_FILES})
    execute_process(COMMAND ${KAVREL_DPKG_QUERY} -S ${file} OUTPUT_VARIABLE owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(owner MATCHES "^([^:, ]+)")
      list(APPEND kavrel_opened_packages ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES kavrel_opened_packages)
  list(JOIN kavrel_opened_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
# The faces the font table maps the Windows names to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
