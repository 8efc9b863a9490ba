# Writes a text file as Windows programs and editors expect it, from a UTF-8
# source with Unix line ends:
#   cmake -DSOURCE=<in> -DOUTPUT=<out> -DENCODING=UTF-8|CP932 [-DBOM=ON]
#         [-DVERSION=<x.y.z>] [-DICONV=<iconv program>] -P windows_text_file.cmake
# Line ends become CRLF; with VERSION, @PROJECT_VERSION@ is replaced by it;
# CP932 is converted by iconv, which fails on any character the code page
# lacks; BOM puts the UTF-8 byte order mark in front (for Notepad).
foreach(required SOURCE OUTPUT ENCODING)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "windows_text_file.cmake: ${required} is not set")
  endif()
endforeach()

file(READ "${SOURCE}" text)
if(DEFINED VERSION)
  set(PROJECT_VERSION "${VERSION}")
  string(CONFIGURE "${text}" text @ONLY)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 bom)  # EF BB BF
  string(PREPEND text "${bom}")
endif()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
if(ENCODING STREQUAL "UTF-8")
  file(WRITE "${OUTPUT}.tmp" "${text}")
elseif(ENCODING STREQUAL "CP932")
  if(NOT ICONV)
    set(ICONV iconv)
  endif()
  file(WRITE "${OUTPUT}.utf-8.tmp" "${text}")
  execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP932
    INPUT_FILE "${OUTPUT}.utf-8.tmp" OUTPUT_FILE "${OUTPUT}.tmp"
    RESULT_VARIABLE status ERROR_VARIABLE reason)
  file(REMOVE "${OUTPUT}.utf-8.tmp")
  if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.tmp")
    message(FATAL_ERROR "${ICONV} -f UTF-8 -t CP932 ${SOURCE}: ${status} ${reason}")
  endif()
else()
  message(FATAL_ERROR "windows_text_file.cmake: unknown ENCODING ${ENCODING} (UTF-8 or CP932)")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
