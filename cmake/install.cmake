# Installing both programs and the client of the resident launcher with what
# a Linux desktop needs to find them (desktop entries, icon, manual pages,
# sample files, autostart entry), and the Debian package made from the same
# rules:
#   cmake --build build --target dartlaunch_install_files
#   cmake --install build --prefix /usr
#   cpack --config build/CPackConfig.cmake -G DEB -B build/package
include(GNUInstallDirs)

# Installing (and cpack, which installs) takes the tree as built and never
# builds first: the package check runs beside other tests, which must not see
# their programs relinked under them. Build, then install. The target
# dartlaunch_install_files builds everything the rules below take from the
# build tree, and only that (the package command builds it): every program
# and generated file installed here is added to it where it is installed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(dartlaunch_install_files)

set(DARTLAUNCH_PACKAGE_MAINTAINER "dartlaunch developers <dartlaunch-devel@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated_dir})

set(installed_programs dartlaunch dartlaunchopt dartlaunch-show)
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_dependencies(dartlaunch_install_files ${installed_programs})
# A stripped install (cpack, cmake --install --strip) strips as Debian's
# packaging does: no symbols, and no .comment (the compiler's name) or .note
# section either.
foreach(program IN LISTS installed_programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"strip ${program} failed (\${status})\")
      endif()
    endif()")
endforeach()
install(FILES ${packaging_dir}/dartlaunch.desktop ${packaging_dir}/dartlaunchopt.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/dartlaunch.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/samples/dartlaunch.ini ${PROJECT_SOURCE_DIR}/samples/dartlaunch.dat
        ${packaging_dir}/dartlaunch-resident.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dartlaunch)

# Manual pages and the changelog carry the project's version; they and the
# README are installed compressed, as Debian keeps them (gzip -n: no name or
# time inside, so the same sources give the same bytes).
string(TIMESTAMP DARTLAUNCH_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(manual_pages dartlaunch.1 dartlaunchopt.1 dartlaunch-show.1)
set(compressed)
foreach(page IN LISTS manual_pages)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${generated_dir}/${page} @ONLY)
  list(APPEND compressed ${page})
endforeach()
configure_file(${packaging_dir}/changelog.in ${generated_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/README.md ${generated_dir}/README.md COPYONLY)
list(APPEND compressed changelog README.md)
set(compressed_outputs)
foreach(name IN LISTS compressed)
  add_custom_command(OUTPUT ${generated_dir}/${name}.gz
    COMMAND gzip -9 -n -c ${name} > ${name}.gz
    DEPENDS ${generated_dir}/${name}
    WORKING_DIRECTORY ${generated_dir}
    VERBATIM)
  list(APPEND compressed_outputs ${generated_dir}/${name}.gz)
endforeach()
add_custom_target(dartlaunch_compressed_docs ALL DEPENDS ${compressed_outputs})
add_dependencies(dartlaunch_install_files dartlaunch_compressed_docs)
list(TRANSFORM manual_pages APPEND .gz)
list(TRANSFORM manual_pages PREPEND ${generated_dir}/)
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated_dir}/changelog.gz ${generated_dir}/README.md.gz ${packaging_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_PACKAGE_NAME dartlaunch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DARTLAUNCH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A one-line window with an auto-completing drop-down list of the names in an\n"
    "entry list file. Type the first letters of a name and press Enter: a\n"
    "command template is started with the entry's value, and the window closes.\n"
    "Meant to be bound to a hotkey. The settings editor dartlaunchopt edits the\n"
    "templates and options. Each user's files live in ~/.config/dartlaunch/,\n"
    "made with a ready entry list on the first start.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the binaries themselves (dpkg-shlibdeps);
# xdg-open is what the default editor and the seeded templates start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
include(CPack)
