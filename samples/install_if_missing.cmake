# Copies SRC to DST only when DST does not exist yet: a user's own settings
# file and entry list are never overwritten by a build.
if(NOT EXISTS "${DST}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
