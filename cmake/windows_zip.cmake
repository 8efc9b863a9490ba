# The portable zip for Windows users: both programs side by side with a
# settings file and an entry list ready for a Japanese system (code page
# 932), the same two files in UTF-8 in utf-8/, and README-windows.txt.
#   cmake --build build-win --target dartlaunch_windows_zip_files
#   cpack --config build-win/CPackConfig.cmake -G ZIP -B build-win/package
# (bash scripts/dev.sh windows-zip does both.) Included from the top level
# after every program's folder, so that the targets present are known.

# Installing (and cpack, which installs) takes the tree as built and never
# builds first: the zip check runs beside other tests, which must not see
# their programs relinked under them. Build, then pack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(windows_sources ${PROJECT_SOURCE_DIR}/samples/windows)
set(windows_readme ${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt)
set(windows_stage ${PROJECT_BINARY_DIR}/windows-zip)
set(windows_text_script ${PROJECT_SOURCE_DIR}/cmake/windows_text_file.cmake)
find_program(DARTLAUNCH_ICONV iconv REQUIRED)

# Every text file in the zip is made from its UTF-8 source: line ends CRLF,
# the samples in CP932 at the top and in UTF-8 in utf-8/.
set(windows_text_files)
function(dartlaunch_windows_text source output encoding)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${output} -DENCODING=${encoding}
            -DICONV=${DARTLAUNCH_ICONV} ${ARGN} -P ${windows_text_script}
    DEPENDS ${source} ${windows_text_script}
    VERBATIM)
  set(windows_text_files ${windows_text_files} ${output} PARENT_SCOPE)
endfunction()
foreach(name dartlaunch.ini dartlaunch.dat)
  dartlaunch_windows_text(${windows_sources}/${name} ${windows_stage}/${name} CP932)
  dartlaunch_windows_text(${windows_sources}/${name} ${windows_stage}/utf-8/${name} UTF-8)
endforeach()
# UTF-8 with a byte order mark, which every Notepad reads as UTF-8.
dartlaunch_windows_text(${windows_readme} ${windows_stage}/README-windows.txt UTF-8
  -DBOM=ON -DVERSION=${PROJECT_VERSION})

# Everything the zip holds, built; the CP932 samples also go beside the
# programs of the build (kept when present), for a first run from build-win/bin.
add_custom_target(dartlaunch_windows_zip_files ALL DEPENDS ${windows_text_files})
foreach(name dartlaunch.ini dartlaunch.dat)
  add_custom_command(TARGET dartlaunch_windows_zip_files POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DARTLAUNCH_BIN_DIR}
    COMMAND ${CMAKE_COMMAND} -DSRC=${windows_stage}/${name} -DDST=${DARTLAUNCH_BIN_DIR}/${name}
            -P ${PROJECT_SOURCE_DIR}/samples/install_if_missing.cmake
    VERBATIM)
endforeach()
set(windows_programs dartlaunchopt)
if(TARGET dartlaunch)
  list(PREPEND windows_programs dartlaunch)
endif()
add_dependencies(dartlaunch_windows_zip_files ${windows_programs})

# The zip's top folder holds the programs, the CP932 samples and the README.
install(TARGETS ${windows_programs} RUNTIME DESTINATION .)
install(FILES ${windows_stage}/dartlaunch.ini ${windows_stage}/dartlaunch.dat
              ${windows_stage}/README-windows.txt
        DESTINATION .)
install(FILES ${windows_stage}/utf-8/dartlaunch.ini ${windows_stage}/utf-8/dartlaunch.dat
        DESTINATION utf-8)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME dartlaunch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME dartlaunch-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
